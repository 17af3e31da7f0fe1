// Test helpers for the database: a fresh database file in a temporary folder, and statement
// results built in code.
#pragma once

#include <kelvaro/db.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <pruefen.h>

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

class DbTest : public ::testing::Test {
  protected:
    TempOrdner ordner;
    std::filesystem::path pfad = ordner.pfad() / "provisionen.db";
    Datenbank db{pfad};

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

}  // namespace kelvaro::test
