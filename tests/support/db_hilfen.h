// Test helpers for the database: a fresh database (a file in a temporary folder, or one on the
// test server), and statement results built in code.
#pragma once

#include <kelvaro/db.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <pruefen.h>
#include <speicher.h>

#include <algorithm>

namespace kelvaro::test {

// One statement line with the fields that matter for assignment and payout.
inline Position pos(std::string anbieter, std::string kennung, Cent betrag,
                    std::string provisionsart = "Aktivierung", std::string name = "Kunde",
                    std::string rufnummer = "") {
    Position p;
    p.anbieter = std::move(anbieter);
    p.kennung = std::move(kennung);
    p.betrag_cent = betrag;
    p.provisionsart = std::move(provisionsart);
    p.name = std::move(name);
    p.rufnummer = std::move(rufnummer);
    p.zeitraum = "2026.10.01-2026.10.07";
    p.quelle = "liste.csv";
    p.roh = "{\"Betrag\": 1}";
    return p;
}

inline ImportErgebnis erg(std::vector<Position> positionen, std::string datei = "liste.csv",
                          std::string sha = std::string(64, 'a')) {
    ImportErgebnis e;
    e.datei = std::move(datei);
    e.sha256 = std::move(sha);
    e.format = "freenet";
    e.positionen = std::move(positionen);
    return e;
}

// A fresh database of the given kind. A server store that cannot be made here (no test server)
// becomes a file: the test is skipped (or failed under CI) in SetUp before it runs.
template <class Basis>
class DbGrundlage : public Basis {
  protected:
    explicit DbGrundlage(Speicher art)
        : speicher(speicher_fehlt(art) ? Speicher::datei : art, ordner), db{pfad} {}

    TempOrdner ordner;
    FrischerSpeicher speicher;  // before the database, which it must outlive
    std::filesystem::path pfad = speicher.pfad();
    Datenbank db;

    // Runs statements straight on the store, beside the program (to age or damage data).
    void sql(const std::string& text) {
#ifdef KELVARO_MIT_POSTGRES
        if (speicher.art() == Speicher::server) return speicher.sql(text);
#endif
        SQLite::Database d(pfad.string(), SQLite::OPEN_READWRITE);
        d.exec(text);
    }
    // The whole number a query gives.
    std::int64_t zahl(const std::string& text) {
#ifdef KELVARO_MIT_POSTGRES
        if (speicher.art() == Speicher::server) return std::stoll(speicher.wert(text));
#endif
        SQLite::Database d(pfad.string());
        SQLite::Statement q(d, text);
        q.executeStep();
        return q.getColumn(0).getInt64();
    }

    std::int64_t haendler(const std::string& name, std::vector<Kennung> kennungen = {},
                          double prozent = 100, bool aktiv = true) {
        Haendler h;
        h.name = name;
        h.standard_prozent = prozent;
        h.aktiv = aktiv;
        return db.haendler_speichern(h, kennungen);
    }

    const PositionZeile& zeile(const std::vector<PositionZeile>& liste, std::int64_t id) {
        auto it = std::find_if(liste.begin(), liste.end(), [&](auto& p) { return p.id == id; });
        EXPECT_NE(it, liste.end()) << id;
        return *it;
    }

    std::vector<std::int64_t> ids(std::int64_t aid) {
        std::vector<std::int64_t> out;
        for (auto& p : db.positionen(aid)) out.push_back(p.id);
        return out;
    }
};

// A database file.
class DbTest : public DbGrundlage<::testing::Test> {
  protected:
    DbTest() : DbGrundlage(Speicher::datei) {}
};

// Each store in turn: TEST_P, with
// INSTANTIATE_TEST_SUITE_P(, Name, ::testing::ValuesIn(alle_speicher()), speicher_testname).
class SpeicherTest : public DbGrundlage<::testing::TestWithParam<Speicher>> {
  protected:
    SpeicherTest() : DbGrundlage(GetParam()) {}
    void SetUp() override { SPEICHER_ODER_UEBERSPRINGEN(GetParam()); }
};

}  // namespace kelvaro::test
