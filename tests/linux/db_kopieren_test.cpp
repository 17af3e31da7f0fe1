// `kelvaro --db-kopieren QUELLE ZIEL` as a user runs it: the built program, started without any
// display, copies a database file onto a fresh server database and back into a new file, copies a
// file of the first version without changing it, refuses a target that holds data and a source
// that is not there or holds no Kelvaro data (creating neither), and refuses a call with the
// wrong number of names. The contents of source and target are compared through the database
// itself.
#include <kelvaro/db.h>
#include <kelvaro/text.h>

#include <db_hilfen.h>
#include <gtest/gtest.h>
#include <pruefen.h>
#include <speicher.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace kelvaro;
using namespace kelvaro::test;
namespace fs = std::filesystem;

namespace {

struct Lauf {
    int code = -1;
    std::string aus;
    std::string fehler;
};

std::ostream& operator<<(std::ostream& o, const Lauf& l) {
    return o << "Exit-Code " << l.code << "\nstdout:\n" << l.aus << "stderr:\n" << l.fehler;
}

// Runs the program with the arguments, as from a script: no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM, standard input from /dev/null, the data folder in `ordner`.
Lauf kelvaro_starten(const std::vector<std::string>& argumente, const fs::path& ordner) {
    std::vector<std::string> umgebung;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        const auto name = v.substr(0, v.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
            name != "KELVARO_HOME")
            umgebung.emplace_back(v);
    }
    umgebung.push_back("KELVARO_HOME=" + (ordner / "daten").string());
    std::vector<std::string> aufruf{KELVARO_PROGRAMM};
    aufruf.insert(aufruf.end(), argumente.begin(), argumente.end());
    auto zeiger = [](std::vector<std::string>& v) {
        std::vector<char*> z;
        for (auto& s : v) z.push_back(s.data());
        z.push_back(nullptr);
        return z;
    };
    auto argv = zeiger(aufruf);
    auto envp = zeiger(umgebung);

    const fs::path aus = ordner / "stdout.txt", fehler = ordner / "stderr.txt";
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&aktionen, 2, fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&aktionen);
    Lauf l;
    if (rc != 0) {
        l.fehler = std::string("nicht gestartet: ") + std::strerror(rc);
        return l;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    l.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    l.aus = datei_inhalt(aus);
    l.fehler = datei_inhalt(fehler);
    return l;
}

// A shop with a bit of everything: two dealers with identifiers and a rule, a fixed commission
// type, an own identifier, a scale of its own, a settlement with one file whose positions are
// partly settled.
void befuellen(const fs::path& pfad) {
    Datenbank db(pfad);
    Haendler a;
    a.name = "Jürgen Łukasz";
    a.standard_prozent = 80.0;
    const auto hid = db.haendler_speichern(a, {{"freenet", "4711"}, {"freenet", "4712"}});
    Haendler b;
    b.name = "Zweiter";
    b.aktiv = false;
    db.haendler_speichern(b, {{"vodafone", "V-1"}});
    db.regel_setzen(hid, "Aktivierung", 50.0);
    db.art_typ_setzen("Bonus Q3", std::string(JAHRESBONUS));
    db.eigene_setzen("freenet", "9999");
    db.standard_staffel_setzen({{1, 1000}, {10, std::nullopt}});
    const auto aid = db.abrechnung_neu("Oktober 2026");
    db.importieren(aid, erg({pos("freenet", "4711", 2000, "Aktivierung", "Müller"),
                             pos("freenet", "4712", 1500, "Verlängerung", "Öztürk"),
                             pos("freenet", "1234", 999, "Aktivierung", "Niemand")}));
    db.neu_berechnen(aid);
    const auto positionen = db.positionen(aid);
    db.abrechnen({positionen.at(0).id, positionen.at(1).id}, "2026-11-02 10:00:00");
}

// Everything a user sees of a database, as text, to compare two of them.
std::string inhalt(const fs::path& pfad) {
    Datenbank db(pfad);
    std::ostringstream o;
    for (const auto& h : db.haendler_liste()) {
        o << "H " << h.id << " " << h.name << " " << h.standard_prozent << " " << h.aktiv << "\n";
        for (const auto& [anbieter, wert] : db.kennungen(h.id))
            o << "  K " << anbieter << "=" << wert << "\n";
        for (const auto& [art, prozent] : db.regeln(h.id))
            o << "  R " << art << " " << prozent << "\n";
    }
    for (const auto& [art, typ] : db.art_typen()) o << "T " << art << " " << typ << "\n";
    for (const auto& [anbieter, wert] : db.eigene_kennungen())
        o << "E " << anbieter << "=" << wert << "\n";
    for (const auto& s : db.standard_staffel())
        o << "S " << s.ab << " " << (s.cent ? std::to_string(*s.cent) : "-") << "\n";
    for (const auto& a : db.abrechnungen()) {
        o << "A " << a.id << " " << a.titel << " " << a.erstellt << " " << a.anzahl << " "
          << a.abgerechnet << "\n";
        for (const auto& d : db.dateien(a.id))
            o << "  D " << d.id << " " << d.dateiname << " " << d.sha256 << " " << d.anzahl << "\n";
        for (const auto& p : db.positionen(a.id))
            o << "  P " << p.id << " " << p.kennung.value_or("-") << " " << p.betrag << " "
              << p.haendler_id << " " << p.abgerechnet.value_or("-") << " " << p.fp.value_or("-")
              << " " << p.roh.value_or("-") << "\n";
    }
    return o.str();
}

// The report for the shop of befuellen.
std::string bericht(const std::string& quelle, const std::string& ziel) {
    return "Kelvaro: kopiert von „" + quelle + "“ nach „" + ziel +
           "“.\n"
           "  Eigene Vorgaben (Standard-Staffel): 1\n"
           "  Händler: 2\n"
           "  Feste Provisionsarten: 1\n"
           "  Kennungen: 3\n"
           "  Regeln: 1\n"
           "  Eigene Kennungen: 1\n"
           "  Abrechnungen: 1\n"
           "  Dateien: 1\n"
           "  Positionen: 3\n"
           "  Abgerechnete Zeilen (Fingerabdrücke): 2\n"
           "Die Anzahlen in Quelle und Ziel stimmen überein.\n";
}

class DbKopierenTest : public ::testing::TestWithParam<Speicher> {
  protected:
    void SetUp() override {
        SPEICHER_ODER_UEBERSPRINGEN(GetParam());
        ziel_.emplace(GetParam(), ziel_ordner_);
        quelle_ = ordner_.pfad() / "Laden Łódź.db";
        befuellen(quelle_);
    }

    TempOrdner ordner_;
    TempOrdner ziel_ordner_;
    std::optional<FrischerSpeicher> ziel_;
    fs::path quelle_;
};

INSTANTIATE_TEST_SUITE_P(, DbKopierenTest, ::testing::ValuesIn(alle_speicher()), speicher_testname);

}  // namespace

// File → the empty target (a new file, or a fresh server database), then the target → a new file
// in a folder not yet there: every row arrives, the report names every table.
TEST_P(DbKopierenTest, inLeeresZielUndZurueckInNeueDatei) {
    const std::string quelle = text::utf8_aus_pfad(quelle_);
    const Lauf hin = kelvaro_starten({"--db-kopieren", quelle, ziel_->uri()}, ordner_.pfad());
    ASSERT_EQ(hin.code, 0) << hin;
    EXPECT_EQ(hin.aus, bericht(quelle, ziel_->uri()));
    EXPECT_EQ(hin.fehler, "");
    const std::string erwartet = inhalt(quelle_);
    EXPECT_EQ(inhalt(ziel_->pfad()), erwartet);

    const fs::path zurueck = ordner_.pfad() / "zurück" / "Größe.db";
    const Lauf her =
        kelvaro_starten({"--db-kopieren", ziel_->uri(), zurueck.string()}, ordner_.pfad());
    ASSERT_EQ(her.code, 0) << her;
    EXPECT_EQ(her.aus, bericht(ziel_->uri(), zurueck.string()));
    EXPECT_EQ(inhalt(zurueck), erwartet);
}

// A target that holds data is refused and stays exactly as it was; the source too.
TEST_P(DbKopierenTest, zielMitDatenBleibtUnveraendert) {
    {
        Datenbank z(ziel_->pfad());
        Haendler h;
        h.name = "Schon da";
        z.haendler_speichern(h, {{"freenet", "1"}});
    }
    const std::string vorher = inhalt(ziel_->pfad());
    const std::string quelle_vorher = inhalt(quelle_);
    const Lauf l = kelvaro_starten({"--db-kopieren", text::utf8_aus_pfad(quelle_), ziel_->uri()},
                                   ordner_.pfad());
    EXPECT_EQ(l.code, 1) << l;
    EXPECT_EQ(l.aus, "");
    EXPECT_EQ(l.fehler, "Kelvaro: Die Zieldatenbank „" + ziel_->uri() +
                            "“ enthält bereits Daten. Kelvaro kopiert nur in eine leere "
                            "Datenbank; an ihr wurde nichts geändert.\n");
    EXPECT_EQ(inhalt(ziel_->pfad()), vorher);
    EXPECT_EQ(inhalt(quelle_), quelle_vorher);
}

// A source file that is not there, a folder, or a file that is no database: exit 1 with the
// reason; nothing is created, neither in the source's place nor as the target, and a file that is
// no database keeps its bytes.
TEST(DbKopieren, quelleFehltOderIstKeineDatenbank) {
    TempOrdner ordner;
    const fs::path ordner_quelle = ordner.pfad() / "ein Ordner";
    fs::create_directories(ordner_quelle);
    const fs::path text_quelle = ordner.pfad() / "notiz.db";
    std::ofstream(text_quelle) << "Das ist keine Datenbank, nur eine Notiz mit genug Text darin.\n";
    const fs::path fehlt = ordner.pfad() / "gibt es nicht.db";
    const fs::path ziel = ordner.pfad() / "neu.db";
    struct Fall {
        fs::path quelle;
        std::string meldung;
    } faelle[] = {
        {fehlt, "Kelvaro: Die Quelldatenbank „" + fehlt.string() +
                    "“ gibt es nicht (weder eine Datei noch eine Adresse postgresql://…). Es "
                    "wurde nichts kopiert.\n"},
        {ordner_quelle, "Kelvaro: Die Quelldatenbank „" + ordner_quelle.string() +
                            "“ ist keine Datei. Es wurde nichts kopiert.\n"},
        {text_quelle,
         "Kelvaro: Die Datenbank „" + text_quelle.string() + "“ kann nicht geöffnet werden: "},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.quelle.string());
        const Lauf l =
            kelvaro_starten({"--db-kopieren", f.quelle.string(), ziel.string()}, ordner.pfad());
        EXPECT_EQ(l.code, 1) << l;
        EXPECT_EQ(l.aus, "");
        EXPECT_EQ(l.fehler.substr(0, f.meldung.size()), f.meldung) << l;
        EXPECT_FALSE(fs::exists(ziel));
    }
    EXPECT_FALSE(fs::exists(fehlt));
    EXPECT_EQ(datei_inhalt(text_quelle),
              "Das ist keine Datenbank, nur eine Notiz mit genug Text darin.\n");
}

// A file of the first version is read as it is: its bytes stay the same, and the target holds
// what this version makes of the file when it opens it (new columns, fingerprints, decisions by
// hand); the tables the old file lacks are counted as empty.
TEST_P(DbKopierenTest, alteDateiBleibtUnveraendert) {
    const fs::path alt = ordner_.pfad() / "alt.db";
    {
        SQLite::Database d(alt.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        d.exec(ERSTE_VERSION);
    }
    const std::string bytes = datei_inhalt(alt);
    const Lauf l = kelvaro_starten({"--db-kopieren", alt.string(), ziel_->uri()}, ordner_.pfad());
    ASSERT_EQ(l.code, 0) << l;
    EXPECT_EQ(l.aus, "Kelvaro: kopiert von „" + alt.string() + "“ nach „" + ziel_->uri() +
                         "“.\n"
                         "  Eigene Vorgaben (Standard-Staffel): 0\n"
                         "  Händler: 1\n"
                         "  Feste Provisionsarten: 0\n"
                         "  Kennungen: 1\n"
                         "  Regeln: 0\n"
                         "  Eigene Kennungen: 0\n"
                         "  Abrechnungen: 1\n"
                         "  Dateien: 1\n"
                         "  Positionen: 3\n"
                         "  Abgerechnete Zeilen (Fingerabdrücke): 0\n"
                         "Die Anzahlen in Quelle und Ziel stimmen überein.\n");
    EXPECT_EQ(datei_inhalt(alt), bytes);
    const fs::path geoeffnet = ordner_.pfad() / "geöffnet.db";
    fs::copy_file(alt, geoeffnet);
    EXPECT_EQ(inhalt(ziel_->pfad()), inhalt(geoeffnet));
}

#ifdef KELVARO_MIT_POSTGRES
// A server database nobody has used yet (no tables) is no source: refused, and the copy neither
// creates tables there nor the target file.
TEST(DbKopieren, leereServerdatenbankIstKeineQuelle) {
    SPEICHER_ODER_UEBERSPRINGEN(Speicher::server);
    TempOrdner ordner;
    FrischerSpeicher server(Speicher::server, ordner);
    const fs::path ziel = ordner.pfad() / "neu.db";
    const Lauf l = kelvaro_starten({"--db-kopieren", server.uri(), ziel.string()}, ordner.pfad());
    EXPECT_EQ(l.code, 1) << l;
    EXPECT_EQ(l.aus, "");
    EXPECT_EQ(l.fehler, "Kelvaro: Die Datenbank „" + server.uri() +
                            "“, aus der kopiert werden soll, enthält keine Kelvaro-Daten. Es "
                            "wurde nichts kopiert.\n");
    EXPECT_FALSE(fs::exists(ziel));
    EXPECT_EQ(server.wert("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                          "current_schema()"),
              "0");
}
#endif

// Not exactly two names after --db-kopieren: refused as a wrong call (exit 2) before anything is
// opened or created.
TEST(DbKopieren, falscheAnzahlIstFalscherAufruf) {
    TempOrdner ordner;
    const std::string a = (ordner.pfad() / "a.db").string();
    const std::string b = (ordner.pfad() / "b.db").string();
    befuellen(a);
    const std::string erwartet =
        "Kelvaro: --db-kopieren erwartet genau zwei Datenbanken, QUELLE und ZIEL";
    const std::vector<std::vector<std::string>> aufrufe{
        {"--db-kopieren"},
        {"--db-kopieren", a},
        {"--db-kopieren", a, b, b + "2"},
        {"--db-kopieren", a, "--version"},
    };
    for (const auto& aufruf : aufrufe) {
        SCOPED_TRACE(aufruf.size());
        const Lauf l = kelvaro_starten(aufruf, ordner.pfad());
        EXPECT_EQ(l.code, 2) << l;
        EXPECT_EQ(l.aus, "");
        EXPECT_EQ(l.fehler.substr(0, erwartet.size()), erwartet) << l;
        EXPECT_NE(l.fehler.find("(Hilfe: kelvaro --help)\n"), std::string::npos) << l;
        EXPECT_FALSE(fs::exists(b));
        EXPECT_FALSE(fs::exists(b + "2"));
    }
}
