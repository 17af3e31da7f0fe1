#include <db_hilfen.h>

#include <sqlite3.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#include <fstream>
#include <thread>

using namespace kelvaro;
using namespace kelvaro::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> spalten(SQLite::Database& d, const std::string& tabelle) {
    std::vector<std::string> out;
    SQLite::Statement q(d, "SELECT name FROM pragma_table_info('" + tabelle + "')");
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
}

std::string einzelwert(SQLite::Database& d, const std::string& sql) {
    SQLite::Statement q(d, sql);
    return q.executeStep() ? q.getColumn(0).getString() : std::string("<keine Zeile>");
}

}  // namespace

TEST(DbSchema, neueDateiInNeuemOrdner) {
    TempOrdner ordner;
    fs::path pfad = ordner.pfad() / "tief" / "unten" / "provisionen.db";
    {
        Datenbank db(pfad);
        EXPECT_EQ(db.path(), pfad);
    }
    SQLite::Database d(pfad.string());
    EXPECT_EQ(einzelwert(d, "SELECT wert FROM meta WHERE schluessel = 'schema_version'"), "6");
    EXPECT_EQ(spalten(d, "haendler"),
              (std::vector<std::string>{"id", "name", "ansprechpartner", "email", "notiz",
                                        "standard_prozent", "aktiv", "airtime_prozent", "staffel",
                                        "name_schluessel"}));
    EXPECT_EQ(
        spalten(d, "abrechnung"),
        (std::vector<std::string>{"id", "titel", "erstellt", "geaendert", "notiz", "erledigt"}));
    auto p = spalten(d, "position");
    ASSERT_EQ(p.size(), 28u);
    EXPECT_EQ(std::vector<std::string>(p.begin() + 19, p.end()),
              (std::vector<std::string>{"betrag_orig", "betrag", "prozent", "manuell", "roh",
                                        "haendler_fest", "abgerechnet", "abgerechnet_hid", "fp"}));
    for (const char* t :
         {"art_typ", "kennung", "regel", "eigen", "abrechnung_datei", "abgerechnet_fp"})
        EXPECT_FALSE(spalten(d, t).empty()) << t;
    for (const char* index : {"ix_position_abr", "ux_haendler_name"})
        EXPECT_EQ(einzelwert(d, std::string("SELECT name FROM sqlite_master WHERE type = 'index' "
                                            "AND name = '") +
                                    index + "'"),
                  index);
}

TEST(DbSchema, alteDateiWirdMitDatenMigriert) {
    TempOrdner ordner;
    fs::path pfad = ordner.pfad() / "alt.db";
    {
        SQLite::Database d(pfad.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        d.exec(ERSTE_VERSION);
    }

    std::vector<std::string> fp_migriert;
    {
        Datenbank db(pfad);
        auto h = db.haendler(1);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->airtime_prozent, 0.0);
        EXPECT_FALSE(h->staffel);
        EXPECT_EQ(h->standard_prozent, 80.0);
        EXPECT_EQ(db.staffel_fuer(1), STANDARD_STAFFEL);
        auto liste = db.positionen(1);
        ASSERT_EQ(liste.size(), 3u);
        EXPECT_EQ(liste[0].betrag, 800);
        EXPECT_EQ(liste[2].manuell, 1);
        EXPECT_EQ(liste[0].haendler_id, 1);
        for (auto& p : liste) fp_migriert.push_back(p.fp.value_or(""));
        EXPECT_FALSE(db.erledigt(1));
    }
    SQLite::Database d(pfad.string());
    EXPECT_EQ(einzelwert(d, "SELECT wert FROM meta WHERE schluessel = 'schema_version'"), "6");
    auto p = spalten(d, "position");
    EXPECT_EQ(std::vector<std::string>(p.end() - 4, p.end()),
              (std::vector<std::string>{"haendler_fest", "abgerechnet", "abgerechnet_hid", "fp"}));
    EXPECT_EQ(spalten(d, "abrechnung").back(), "erledigt");

    // The backfilled fingerprints equal those of a fresh import of the same lines.
    TempOrdner neu;
    Datenbank frisch(neu.pfad() / "neu.db");
    auto aid = frisch.abrechnung_neu("Oktober");
    auto a = pos("freenet", "4711", 1000, "Aktivierung", "Kunde", "0151");
    a.datum = std::chrono::year{2026} / 10 / 2;
    auto g = pos("freenet", "", -500, "Gutschrift", "Kunde", " ");
    frisch.importieren(aid, erg({a, a, g}));
    std::vector<std::string> fp_frisch;
    for (auto& z : frisch.positionen(aid)) fp_frisch.push_back(z.fp.value_or(""));
    EXPECT_EQ(fp_migriert, fp_frisch);
    EXPECT_EQ(fp_frisch[0].substr(0, 24), fp_frisch[1].substr(0, 24));
    EXPECT_EQ(fp_frisch[0].substr(24), "#1");
    EXPECT_EQ(fp_frisch[1].substr(24), "#2");
}

// Version 4 stored a percentage given to chosen positions like a rule result. Opening such a file
// turns every open position whose percentage is not its rule percentage into a decision by hand;
// rule results, typed amounts, settled positions and closed settlements stay as they are.
TEST(DbSchema, version4ProzenteVonHandWerdenEntscheidungen) {
    TempOrdner ordner;
    fs::path pfad = ordner.pfad() / "v4.db";
    std::int64_t offen = 0, zu = 0;
    {
        Datenbank db(pfad);
        Haendler h;
        h.name = "A";
        h.standard_prozent = 70;
        db.haendler_speichern(h, {{"freenet", "1"}});
        offen = db.abrechnung_neu("Oktober");
        zu = db.abrechnung_neu("September");
        std::vector<Position> liste;
        for (Cent b : {1000, 2000, 3000, 4000, 5000})
            liste.push_back(pos("freenet", "1", b, "Aktivierung", "K" + std::to_string(b)));
        db.importieren(offen, erg(liste));
        db.importieren(zu, erg({pos("freenet", "1", 1000)}, "s.csv", std::string(64, 's')));
    }
    {
        // The file as version 4 left it: "nicht auszahlen" and a 50 % as plain percentages.
        SQLite::Database d(pfad.string(), SQLite::OPEN_READWRITE);
        d.exec(
            "UPDATE position SET betrag = 0, prozent = 0 WHERE reihenfolge IN (1, 4) OR "
            "abrechnung_id = " +
            std::to_string(zu));
        d.exec(
            "UPDATE position SET betrag = 1000, prozent = 50 WHERE reihenfolge = 2 AND "
            "abrechnung_id = " +
            std::to_string(offen));
        d.exec(
            "UPDATE position SET betrag = 77, prozent = NULL, manuell = 1 WHERE reihenfolge = "
            "3 AND abrechnung_id = " +
            std::to_string(offen));
        d.exec(
            "UPDATE position SET abgerechnet = '2026-10-31 12:00:00', abgerechnet_hid = 1 "
            "WHERE reihenfolge = 4");
        d.exec("UPDATE abrechnung SET erledigt = '2026-10-31 12:00:00' WHERE id = " +
               std::to_string(zu));
        d.exec("UPDATE meta SET wert = '4' WHERE schluessel = 'schema_version'");
    }
    Datenbank db(pfad);
    auto l = db.positionen(offen);
    ASSERT_EQ(l.size(), 5u);
    struct Erwartet {
        Cent betrag;
        std::optional<double> prozent;
        std::int64_t manuell;
    };
    const Erwartet erwartet[] = {
        {0, 0.0, 1}, {1000, 50.0, 1}, {77, std::nullopt, 1}, {0, 0.0, 0}, {3500, 70.0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(l[i].betrag, erwartet[i].betrag) << i;
        EXPECT_EQ(l[i].prozent, erwartet[i].prozent) << i;
        EXPECT_EQ(l[i].manuell, erwartet[i].manuell) << i;
    }
    EXPECT_EQ(db.positionen(zu)[0].manuell, 0);
    // The decisions now survive the recomputation.
    EXPECT_EQ(db.neu_berechnen(offen), 0);
    SQLite::Database d(pfad.string());
    EXPECT_EQ(einzelwert(d, "SELECT wert FROM meta WHERE schluessel = 'schema_version'"), "6");
}

class MigrationTest : public SpeicherTest {};
INSTANTIATE_TEST_SUITE_P(, MigrationTest, ::testing::ValuesIn(alle_speicher()), speicher_testname);

// Version 4 recomputed only the settlement on screen after a change of a dealer: the other open
// settlements kept the old rules' amounts, which in the file look just like a percentage given to
// chosen lines. Opening such a database recomputes what the rules can have given and keeps as
// decisions only percentages no rule gives. The database is made as version 4 left it: every
// change followed by a recomputation of "Oktober" alone, percentages for chosen lines stored like
// rule results.
TEST_P(MigrationTest, version4AlteRegelergebnisseFolgenDenRegeln) {
    Haendler h;
    h.name = "Nord";
    h.standard_prozent = 80;
    h.airtime_prozent = 20;
    const auto nord = db.haendler_speichern(h, {});
    h.name = "Süd";
    h.standard_prozent = 90;
    db.haendler_speichern(h, {{"freenet", "200"}});
    const auto west = haendler("West", {{"freenet", "300"}}, 70);
    const auto ost = haendler("Ost", {{"freenet", "400"}}, 60);
    const auto august = db.abrechnung_neu("August");
    const auto september = db.abrechnung_neu("September");
    const auto oktober = db.abrechnung_neu("Oktober");
    db.importieren(august, erg({pos("freenet", "4711", 10000, "Aktivierung", "August")}, "a.csv",
                               std::string(64, 'a')));
    db.erledigt_setzen(august, true);
    db.importieren(
        september,
        erg({pos("freenet", "4711", 10000), pos("freenet", "200", 5000, "Sonderprämie"),
             pos("freenet", "300", 4000), pos("freenet", "400", 3000), pos("freenet", "200", 2000),
             pos("freenet", "200", 6000), pos("freenet", "300", 1000)},
            "s.csv", std::string(64, 's')));
    db.importieren(oktober, erg({pos("freenet", "4711", 10000, "Aktivierung", "Oktober")}, "o.csv",
                                std::string(64, 'o')));
    const auto s = ids(september);
    db.abrechnen({s[6]});

    db.haendler_speichern(*db.haendler(nord), {{"freenet", "4711"}});
    db.neu_berechnen(oktober);
    db.art_typ_setzen("Sonderprämie", std::string(AIRTIME));
    db.neu_berechnen(oktober);
    auto w = *db.haendler(west);
    w.aktiv = false;
    db.haendler_speichern(w, db.kennungen(west));
    db.neu_berechnen(oktober);
    db.haendler_loeschen(ost);
    db.neu_berechnen(oktober);
    db.prozent_anwenden({s[4]}, 50, true, false);
    db.prozent_anwenden({s[5]}, 0, true, false);
    sql("UPDATE meta SET wert = '4' WHERE schluessel = 'schema_version'");
    ASSERT_EQ(db.positionen(september)[0].betrag, 10000);

    Datenbank migriert(pfad);
    struct Erwartet {
        const char* was;
        Cent betrag;
        std::optional<double> prozent;
        std::int64_t manuell;
    };
    const Erwartet erwartet[] = {
        {"Kennung 4711 an Nord gegeben", 8000, 80.0, 0},
        {"Provisionsart zu Airtime: Süds 20 %", 1000, 20.0, 0},
        {"West inaktiv: niemandes", 4000, 100.0, 0},
        {"Ost gelöscht: niemandes", 3000, 100.0, 0},
        {"50 % von Hand", 1000, 50.0, 1},
        {"nicht auszahlen", 0, 0.0, 1},
        {"abgerechnet", 700, 70.0, 0},
    };
    const auto l = migriert.positionen(september);
    ASSERT_EQ(l.size(), std::size(erwartet));
    for (std::size_t i = 0; i < l.size(); ++i) {
        SCOPED_TRACE(erwartet[i].was);
        EXPECT_EQ(l[i].betrag, erwartet[i].betrag);
        EXPECT_EQ(l[i].prozent, erwartet[i].prozent);
        EXPECT_EQ(l[i].manuell, erwartet[i].manuell);
    }
    EXPECT_EQ(l[0].haendler_id, nord);
    EXPECT_TRUE(l[6].abgerechnet);
    // The closed settlement keeps what it had.
    EXPECT_EQ(migriert.positionen(august).at(0).betrag, 10000);
    // Nothing is left over for a recomputation, and the decisions stay.
    EXPECT_EQ(migriert.offene_neu_berechnen(), 0);
    EXPECT_EQ(migriert.neu_berechnen(september), 0);
    EXPECT_EQ(zahl("SELECT COUNT(*) FROM meta WHERE schluessel = 'schema_version' AND wert = '" +
                   std::to_string(SCHEMA_VERSION) + "'"),
              1);
}

// A file of a newer program version is neither opened nor restored, and stays as it was.
TEST(DbSchema, neuereVersionWirdAbgelehnt) {
    TempOrdner ordner;
    fs::path neuer = ordner.pfad() / "neuer.db";
    fs::path pfad = ordner.pfad() / "p.db";
    {
        Datenbank db(neuer);
        db.abrechnung_neu("Oktober");
        Datenbank(pfad).abrechnung_neu("Eigene");
    }
    {
        SQLite::Database d(neuer.string(), SQLite::OPEN_READWRITE);
        d.exec("UPDATE meta SET wert = '7' WHERE schluessel = 'schema_version'");
    }
    const std::string vorher = datei_inhalt(neuer);
    const std::string meldung =
        "Die Datenbank „" + neuer.string() +
        "“ stammt von einer neueren Kelvaro-Version (Datenbankversion 7, dieses Programm kennt "
        "Version 6). Bitte die neuere Kelvaro-Version verwenden; an der Datei wurde nichts "
        "geändert.";
    EXPECT_THROW_MSG(Datenbank{neuer}, DatenbankFehler, meldung);
    EXPECT_EQ(datei_inhalt(neuer), vorher);
    EXPECT_THROW_MSG(Datenbank::restore(neuer, pfad), DatenbankFehler, meldung);
    EXPECT_EQ(Datenbank(pfad).abrechnungen().at(0).titel, "Eigene");
}

TEST(DbSchema, fingerabdruecke) {
    std::array<FpWert, 13> zeile{std::string("freenet"), std::string(" W "), std::string("A"),
                                 std::string("4711"),    std::monostate{},   std::string("0151"),
                                 std::string(""),        std::string(""),    std::string("Kranz"),
                                 std::string(""),        std::string(""),    std::string(""),
                                 std::int64_t{-500}};
    auto leer = zeile;
    leer[6] = std::string("   ");  // a field of blanks counts as empty
    leer[1] = std::string("W");
    auto fps = fingerabdruecke({zeile, zeile, leer, zeile});
    ASSERT_EQ(fps.size(), 4u);
    EXPECT_EQ(fps[0].size(), 26u);
    EXPECT_EQ(fps[0].substr(24), "#1");
    EXPECT_EQ(fps[1], fps[0].substr(0, 24) + "#2");
    EXPECT_EQ(fps[2], fps[0].substr(0, 24) + "#3");
    EXPECT_EQ(fps[3], fps[0].substr(0, 24) + "#4");
    // SHA-1 of the joined text "freenet␟W␟A␟4711␟␟0151␟␟␟Kranz␟␟␟␟-500".
    EXPECT_EQ(fingerabdruecke({zeile})[0], "d2588715a563f8c17d404f97#1");
    EXPECT_TRUE(fingerabdruecke(std::vector<std::array<FpWert, 13>>{}).empty());
}

// The way from a statement line to its fingerprint: every field of one line has its own value, so
// two fields swapped, a field left out or one not meant to count (device, network, source) would
// change the digest. The digest is SHA-1 of
// "vodafone␟2026.11.01-2026.11.30␟Neuaktivierung Red␟VO4711␟2026-11-05␟01511234567␟
// 356789012345678␟Jürgen␟Müller␟Red M␟Sprache␟AC-42␟-12345", computed with Python's hashlib.
TEST(DbSchema, fingerabdruckEinerStatementzeile) {
    Position p;
    p.anbieter = "vodafone";
    p.zeitraum = "2026.11.01-2026.11.30";
    p.provisionsart = "Neuaktivierung Red";
    p.kennung = "VO4711";
    p.datum = std::chrono::year{2026} / 11 / 5;
    p.rufnummer = "01511234567";
    p.imei = "356789012345678";
    p.geraet = "Telefon X";
    p.vorname = "Jürgen";
    p.name = "Müller";
    p.tarif = "Red M";
    p.betrag_cent = -12345;
    p.netz = "D2";
    p.dienst = "Sprache";
    p.aktionscode = "AC-42";
    p.quelle = "clearing.xlsx";
    const std::string erwartet = "68505f3849a66d003a97b792#1";
    EXPECT_EQ(fingerabdruecke(std::vector<Position>{p}).at(0), erwartet);

    // Stored and listed again, the position carries the same fingerprint.
    TempOrdner ordner;
    Datenbank db(ordner.pfad() / "p.db");
    auto aid = db.abrechnung_neu("November");
    db.importieren(aid, erg({p}));
    auto liste = db.positionen(aid);
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].fp, erwartet);
    EXPECT_EQ(fingerabdruecke(liste).at(0), erwartet);
}

TEST(DbSchema, keineDatenbankDateiUndGesperrteDatenbank) {
    TempOrdner ordner;
    fs::path kaputt = ordner.pfad() / "kaputt.db";
    std::ofstream(kaputt) << std::string(4096, 'x');
    EXPECT_THROW(Datenbank{kaputt}, DatenbankFehler);

    fs::path pfad = ordner.pfad() / "p.db";
    Datenbank db(pfad);
    auto aid = db.abrechnung_neu("Oktober");
    SQLite::Database andere(pfad.string(), SQLite::OPEN_READWRITE);
    andere.exec("BEGIN IMMEDIATE");
    EXPECT_THROW(db.importieren(aid, erg({pos("freenet", "1", 100)})), DatenbankFehler);
    andere.exec("ROLLBACK");
    EXPECT_TRUE(db.positionen(aid).empty());
    EXPECT_TRUE(db.dateien(aid).empty());
    EXPECT_EQ(db.importieren(aid, erg({pos("freenet", "1", 100)})), 1);
}

TEST(DbSchema, sicherungUndWiederherstellung) {
    TempOrdner ordner;
    fs::path pfad = ordner.pfad() / "p.db";
    fs::path sicherung = ordner.pfad() / "Sicherung.db";
    {
        Datenbank db(pfad);
        Haendler h;
        h.name = "Händler A";
        db.haendler_speichern(h, {{"freenet", "4711"}});
        db.backup(sicherung);
        EXPECT_THROW_MSG(db.backup(pfad), DatenbankFehler,
                         "Die Sicherung kann nicht in die geöffnete Datenbankdatei selbst "
                         "geschrieben werden. Bitte einen anderen Dateinamen wählen.");
        EXPECT_THROW(db.backup(ordner.pfad() / "." / "p.db"), DatenbankFehler);
        h.name = "Händler B";
        db.haendler_speichern(h, {});
    }
    EXPECT_EQ(Datenbank(sicherung).haendler_liste().size(), 1u);

    // A file without a dealer table, or no database at all, changes nothing.
    fs::path fremd = ordner.pfad() / "fremd.db";
    {
        SQLite::Database d(fremd.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        d.exec("CREATE TABLE x (a)");
    }
    fs::path text = ordner.pfad() / "text.db";
    std::ofstream(text) << "kein SQLite";
    for (const auto& quelle : {fremd, text, ordner.pfad() / "fehlt.db"})
        EXPECT_THROW(Datenbank::restore(quelle, pfad), DatenbankFehler) << quelle;
    // What the user reads is German first; SQLite's own words only follow in brackets.
    struct Fall {
        fs::path quelle;
        std::string meldung;
    };
    const Fall meldungen[] = {
        {text, "„text.db“ ist keine Kelvaro-Datenbank."},
        {fremd, "„fremd.db“ ist keine Kelvaro-Datenbank."},
        {ordner.pfad() / "fehlt.db",
         "„fehlt.db“ kann nicht gelesen werden: Die Datei lässt sich nicht öffnen (fehlt der "
         "Ordner oder das Leserecht?) (unable to open database file)."},
    };
    for (const auto& f : meldungen)
        EXPECT_THROW_MSG(Datenbank::restore(f.quelle, pfad), DatenbankFehler, f.meldung);
    EXPECT_THROW_MSG(Datenbank{text}, DatenbankFehler,
                     "Die Datenbank „" + text.string() +
                         "“ kann nicht geöffnet werden: Die Datei ist keine Kelvaro-Datenbank.");
    EXPECT_THROW(Datenbank::restore(pfad, pfad), DatenbankFehler);
    EXPECT_EQ(Datenbank(pfad).haendler_liste().size(), 2u);

    // A stale journal beside the target is not played back into the restored file.
    fs::path journal = pfad;
    journal += "-journal";
    std::ofstream(journal) << "alt";
    Datenbank::restore(sicherung, pfad);
    EXPECT_FALSE(fs::exists(journal));
    Datenbank db(pfad);
    ASSERT_EQ(db.haendler_liste().size(), 1u);
    EXPECT_EQ(db.haendler_liste()[0].name, "Händler A");
    SQLite::Database d(pfad.string());
    EXPECT_EQ(einzelwert(d, "PRAGMA integrity_check"), "ok");
}

// Every restore keeps the copy made before it: each copy has its own name, and restoring a copy
// does not destroy it.
TEST(DbSchema, sicherheitskopienUeberschreibenNichts) {
    TempOrdner ordner;
    fs::path pfad = ordner.pfad() / "provisionen.db";
    Datenbank db(pfad);
    Haendler h;
    h.name = "Händler A";
    db.haendler_speichern(h, {});
    const fs::path erste = db.sicherheitskopie();
    h.name = "Händler B";
    db.haendler_speichern(h, {});
    const fs::path zweite = db.sicherheitskopie();
    EXPECT_NE(erste, zweite);
    EXPECT_EQ(erste.parent_path(), ordner.pfad());
    EXPECT_EQ(erste.filename().string().rfind("provisionen.vor-wiederherstellung-", 0), 0u);
    EXPECT_EQ(erste.extension(), ".db");
    EXPECT_EQ(Datenbank(erste).haendler_liste().size(), 1u);
    EXPECT_EQ(Datenbank(zweite).haendler_liste().size(), 2u);

    // Restoring the first copy: a new safety copy first, then the copy itself is still there.
    const fs::path dritte = db.sicherheitskopie();
    db.close();
    Datenbank::restore(erste, pfad);
    EXPECT_TRUE(fs::exists(erste));
    EXPECT_EQ(Datenbank(pfad).haendler_liste().size(), 1u);
    EXPECT_EQ(Datenbank(dritte).haendler_liste().size(), 2u);
}

TEST(DbSchema, sicherungAufVorhandeneDatei) {
    TempOrdner ordner;
    Datenbank db(ordner.pfad() / "p.db");
    Haendler h;
    h.name = "Händler A";
    db.haendler_speichern(h, {});

    // An older backup and a database of another program are replaced.
    fs::path alt = ordner.pfad() / "alt.db";
    Datenbank(alt).close();
    fs::path fremd = ordner.pfad() / "fremd.db";
    SQLite::Database(fremd.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE x (a)");
    for (const auto& ziel : {alt, fremd}) {
        db.backup(ziel);
        EXPECT_EQ(Datenbank(ziel).haendler_liste().size(), 1u) << ziel;
    }

    // A file that holds no database stays as it is, and the message names it, not the open file.
    const std::string inhalte[] = {"kein SQLite", std::string(4096, 'x')};
    for (const auto& inhalt : inhalte) {
        fs::path text = ordner.pfad() / "Notizen.db";
        std::ofstream(text, std::ios::binary) << inhalt;
        EXPECT_THROW_MSG(db.backup(text), DatenbankFehler,
                         "Die Sicherung „" + text.string() +
                             "“ kann nicht geschrieben werden: Die Datei ist keine Datenbank und "
                             "wird nicht überschrieben.");
        std::ifstream lesen(text, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lesen), {}), inhalt);
    }

    // A target that cannot be created is named as well.
    std::ofstream(ordner.pfad() / "datei") << "x";
    fs::path darunter = ordner.pfad() / "datei" / "s.db";
    try {
        db.backup(darunter);
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const DatenbankFehler& f) {
        EXPECT_EQ(
            std::string(f.what()).rfind(
                "Die Sicherung „" + darunter.string() + "“ kann nicht geschrieben werden: ", 0),
            0u)
            << f.what();
    }
    EXPECT_EQ(db.haendler_liste().size(), 1u);
}

// A process killed in the middle of an import. These start the import in a child made by fork and
// end it with SIGKILL, which Windows does not have; what they check, SQLite's rollback journal,
// is the same code on Windows, so they run on Linux only.
#ifndef _WIN32

namespace {

// A statement of 60,000 lines.
const ImportErgebnis& grosser_import() {
    static const ImportErgebnis gross = [] {
        std::vector<Position> viele;
        for (int i = 0; i < 60000; ++i)
            viele.push_back(pos("freenet", std::to_string(i % 50), 100 + i));
        return erg(std::move(viele));
    }();
    return gross;
}

// Every file record of the settlement has all its positions with fingerprints, no position is
// without its file, and the file is sound: the import happened wholly or not at all.
void ganz_oder_gar_nicht(const fs::path& pfad, std::int64_t aid,
                         std::optional<std::size_t> erwartete_dateien = std::nullopt) {
    Datenbank db(pfad);
    SQLite::Database d(pfad.string());
    EXPECT_EQ(einzelwert(d, "PRAGMA integrity_check"), "ok");
    const auto dateien = db.dateien(aid);
    if (erwartete_dateien) {
        EXPECT_EQ(dateien.size(), *erwartete_dateien);
    }
    for (const auto& datei : dateien) {
        SQLite::Statement q(d, "SELECT COUNT(*), SUM(fp IS NULL) FROM position WHERE datei_id = ?");
        q.bind(1, datei.id);
        q.executeStep();
        EXPECT_EQ(q.getColumn(0).getInt64(), 60000);
        EXPECT_EQ(q.getColumn(1).getInt64(), 0);
    }
    EXPECT_EQ(einzelwert(d,
                         "SELECT COUNT(*) FROM position WHERE datei_id NOT IN (SELECT id FROM "
                         "abrechnung_datei)"),
              "0");
}

// Registered in the child process for every connection it opens: the SQL function abbrechen()
// ends the process on the spot, as a power cut would.
int abbruch_registrieren(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(
        db, "abbrechen", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context*, int, sqlite3_value**) { kill(getpid(), SIGKILL); }, nullptr, nullptr);
}

}  // namespace

// The process dies inside the import at line 30,000 (a trigger calls a function that kills it):
// after that nothing of the import is in the file.
TEST(DbSchema, abbruchBeiZeile30000LaesstNichtsZurueck) {
    TempOrdner ordner;
    fs::path pfad = ordner.pfad() / "p.db";
    const std::int64_t aid = Datenbank(pfad).abrechnung_neu("Oktober");
    {
        SQLite::Database d(pfad.string(), SQLite::OPEN_READWRITE);
        d.exec(
            "CREATE TRIGGER abbruch AFTER INSERT ON position WHEN NEW.reihenfolge = 30000 "
            "BEGIN SELECT abbrechen(); END");
    }
    const auto& gross = grosser_import();
    pid_t kind = fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(abbruch_registrieren));
        Datenbank db(pfad);
        db.importieren(aid, gross);
        _exit(0);  // not reached: the trigger ends the process first
    }
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFSIGNALED(status)) << "Das Kind endete ohne Abbruch: " << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    {
        SQLite::Database d(pfad.string(), SQLite::OPEN_READWRITE);
        d.exec("DROP TRIGGER abbruch");
    }
    ganz_oder_gar_nicht(pfad, aid, 0);
}

// The same with a kill from outside at several moments: whether it lands before, inside or after
// the import, the file holds the import wholly or not at all. The child waits after the import,
// so every kill lands.
TEST(DbSchema, abbruchVonAussenLaesstAllesOderNichts) {
    TempOrdner ordner;
    fs::path pfad = ordner.pfad() / "p.db";
    const std::int64_t aid = Datenbank(pfad).abrechnung_neu("Oktober");
    const auto& gross = grosser_import();
    for (int wartezeit_ms : {0, 20, 80, 250}) {
        int rohr[2];
        ASSERT_EQ(pipe(rohr), 0);
        pid_t kind = fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            Datenbank db(pfad);
            char c = 1;
            if (write(rohr[1], &c, 1) != 1) _exit(2);
            db.importieren(aid, gross);
            for (;;) pause();
        }
        char c = 0;
        ASSERT_EQ(read(rohr[0], &c, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(wartezeit_ms));
        kill(kind, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(kind, &status, 0), kind);
        close(rohr[0]);
        close(rohr[1]);
        ASSERT_TRUE(WIFSIGNALED(status)) << wartezeit_ms;
        EXPECT_EQ(WTERMSIG(status), SIGKILL) << wartezeit_ms;

        SCOPED_TRACE(wartezeit_ms);
        ganz_oder_gar_nicht(pfad, aid);
    }
}

#endif  // _WIN32
