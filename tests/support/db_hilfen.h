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

// A database file as the first version of the program left it, before dealers had airtime and
// scales, before rules, own identifiers and fixed types, and before positions had fixed dealers,
// settling and fingerprints: one dealer, one settlement with a file of three positions.
inline constexpr const char* ERSTE_VERSION = R"sql(
CREATE TABLE meta (schluessel TEXT PRIMARY KEY, wert TEXT);
CREATE TABLE haendler (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    ansprechpartner TEXT DEFAULT '', email TEXT DEFAULT '', notiz TEXT DEFAULT '',
    standard_prozent REAL NOT NULL DEFAULT 100, aktiv INTEGER NOT NULL DEFAULT 1);
CREATE TABLE kennung (id INTEGER PRIMARY KEY, haendler_id INTEGER NOT NULL REFERENCES
    haendler(id) ON DELETE CASCADE, anbieter TEXT NOT NULL, wert TEXT NOT NULL,
    UNIQUE (anbieter, wert));
CREATE TABLE abrechnung (id INTEGER PRIMARY KEY, titel TEXT NOT NULL, erstellt TEXT NOT NULL,
    geaendert TEXT NOT NULL, notiz TEXT DEFAULT '');
CREATE TABLE abrechnung_datei (id INTEGER PRIMARY KEY, abrechnung_id INTEGER NOT NULL
    REFERENCES abrechnung(id) ON DELETE CASCADE, dateiname TEXT NOT NULL, sha256 TEXT NOT NULL,
    format TEXT NOT NULL, importiert TEXT NOT NULL, anzahl INTEGER NOT NULL);
CREATE TABLE position (id INTEGER PRIMARY KEY, abrechnung_id INTEGER NOT NULL REFERENCES
    abrechnung(id) ON DELETE CASCADE, datei_id INTEGER REFERENCES abrechnung_datei(id) ON DELETE
    CASCADE, reihenfolge INTEGER NOT NULL, anbieter TEXT NOT NULL, zeitraum TEXT, provisionsart
    TEXT, kennung TEXT, datum TEXT, rufnummer TEXT, imei TEXT, geraet TEXT, vorname TEXT, name
    TEXT, tarif TEXT, netz TEXT, dienst TEXT, aktionscode TEXT, quelle TEXT, betrag_orig INTEGER
    NOT NULL, betrag INTEGER NOT NULL, prozent REAL, manuell INTEGER NOT NULL DEFAULT 0, roh TEXT);
INSERT INTO meta VALUES ('schema_version', '1');
INSERT INTO haendler (id, name, standard_prozent) VALUES (1, 'Händler A', 80);
INSERT INTO kennung (haendler_id, anbieter, wert) VALUES (1, 'freenet', '4711');
INSERT INTO abrechnung VALUES (1, 'Oktober', '2026-10-01 10:00:00', '2026-10-02 10:00:00', '');
INSERT INTO abrechnung_datei VALUES (1, 1, 'liste.csv', 'aa', 'freenet', '2026-10-01 10:00:00', 3);
INSERT INTO position VALUES (1, 1, 1, 1, 'freenet', '2026.10.01-2026.10.07', 'Aktivierung',
    '4711', '2026-10-02', '0151', '', '', '', 'Kunde', '', '', '', '', 'liste.csv', 1000, 800, 80,
    0, '{}');
INSERT INTO position VALUES (2, 1, 1, 2, 'freenet', '2026.10.01-2026.10.07', 'Aktivierung',
    '4711', '2026-10-02', '0151', '', '', '', 'Kunde', '', '', '', '', 'liste.csv', 1000, 800, 80,
    0, '{}');
INSERT INTO position VALUES (3, 1, 1, 3, 'freenet', '2026.10.01-2026.10.07', 'Gutschrift',
    '', NULL, ' ', '', '', '', 'Kunde', '', '', '', '', 'liste.csv', -500, -500, 100, 1, '{}');
)sql";

// Turns a database of this version back into one as version 5 left it (without the dealers'
// folded names and their index), with a second dealer "MÜLLER" beside a "Müller" already there,
// which that version's rule let through. On a server the caller adds that version's index.
inline constexpr const char* ALS_VERSION_5_MIT_NAMENSGLEICHEN = R"sql(
DROP INDEX ux_haendler_name;
ALTER TABLE haendler DROP COLUMN name_schluessel;
UPDATE meta SET wert = '5' WHERE schluessel = 'schema_version';
INSERT INTO haendler (id, name) VALUES ((SELECT MAX(id) + 1 FROM haendler), 'MÜLLER');
)sql";

// A database file as version 5 left it with the dealers "Müller" and "MÜLLER".
inline void namensgleiche_alte_datei(const std::filesystem::path& pfad) {
    {
        Datenbank db(pfad);
        Haendler h;
        h.name = "Müller";
        db.haendler_speichern(h, {});
    }
    SQLite::Database d(text::utf8_aus_pfad(pfad), SQLite::OPEN_READWRITE);
    d.exec(ALS_VERSION_5_MIT_NAMENSGLEICHEN);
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
