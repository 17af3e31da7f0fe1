// The command line: which arguments are options, files, the self-test with its result file, the
// help, the version and a database copy with its two names, and which are refused; the folder
// beside the self-test's result file that keeps its exported statement; the report of a copy and
// the password asked for on a terminal with echo off.
#include <kelvaro/gui/befehlszeile.h>
#include <kelvaro/gui/selbsttest.h>
#include <kelvaro/text.h>

#include <QtTest>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace kelvaro;
using namespace kelvaro::gui;
using Art = Befehlszeile::Art;

// Registers the enum with Qt's meta-type system, so the data tables can hold an `Art` column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Art)

namespace {

// Converts the parser's string lists for QCOMPARE, which prints both lists when they differ;
// fromStdString reads the bytes as UTF-8, so names such as "Łódź" compare as text.
QStringList qliste(const std::vector<std::string>& v) {
    QStringList l;
    for (const auto& s : v) l.append(QString::fromStdString(s));
    return l;
}

// Builds the argument list handed to befehlszeile_lesen; toStdString yields UTF-8 bytes, as a
// program would receive them.
std::vector<std::string> sliste(const QStringList& l) {
    std::vector<std::string> v;
    for (const auto& s : l) v.push_back(s.toStdString());
    return v;
}

// A pseudo-terminal: the program's side (`ein`, `aus`) and the user's side (`nutzer`).
struct Terminal {
    // openpty's first descriptor is the master, where the test plays the user; -1 means not
    // opened, and the destructor then skips closing it.
    int nutzer = -1;
    int programm = -1;
    std::FILE* ein = nullptr;
    std::FILE* aus = nullptr;
    Terminal() {
        // If openpty fails, `ein` and `aus` stay null, and every test checks for that before using
        // the terminal.
        if (openpty(&nutzer, &programm, nullptr, nullptr, nullptr) != 0) return;
        // Each stream gets its own duplicate, so fclose closes only that copy; `programm` stays
        // open for echo() and is closed once, at the end of the destructor.
        ein = fdopen(dup(programm), "r");
        aus = fdopen(dup(programm), "w");
    }
    ~Terminal() {
        if (ein) std::fclose(ein);
        if (aus) std::fclose(aus);
        if (programm >= 0) close(programm);
        if (nutzer >= 0) close(nutzer);
    }
    // Asks the program's side for its current flags; the result of tcgetattr is not checked, so on
    // failure the zeroed `t` makes this report no echo.
    bool echo() const {
        termios t{};
        tcgetattr(programm, &t);
        return (t.c_lflag & ECHO) != 0;
    }
};

// The user at the terminal: waits until the screen shows `bis` (the prompt), then types
// `eingabe`; returns everything the screen showed until the program stops writing. Gives up
// after a while without output, so that a missing prompt fails the test instead of hanging it.
std::string tippen_nach(int nutzer, const std::string& bis, const std::string& eingabe) {
    // Collects every byte the program writes, so the tests can check what was shown before and
    // after typing.
    std::string bildschirm;
    bool getippt = false;
    for (;;) {
        pollfd p{nutzer, POLLIN, 0};
        // Waits up to 10 s for the prompt, but only 500 ms once the input is typed. A program that
        // prints its prompt and then stays silent half a second after the answer ends the loop
        // normally.
        if (poll(&p, 1, getippt ? 500 : 10000) <= 0) break;
        char puffer[256];
        const ssize_t n = read(nutzer, puffer, sizeof puffer);
        if (n <= 0) break;
        bildschirm.append(puffer, static_cast<std::size_t>(n));
        // Searches the whole collected screen rather than the last read, so a prompt split across
        // two reads is still found. `getippt` ensures the input is typed only once.
        if (!getippt && bildschirm.find(bis) != std::string::npos) {
            // A short or failed write stops collecting; the caller then sees only what was shown
            // so far.
            if (write(nutzer, eingabe.data(), eingabe.size()) !=
                static_cast<ssize_t>(eingabe.size()))
                break;
            getippt = true;
        }
    }
    return bildschirm;
}

}  // namespace

class BefehlszeileTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the arguments and the expected kind, files, result file and error text. Every
    // error text ends with the same hint to the help.
    void lesen_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<Art>("art");
        QTest::addColumn<QStringList>("dateien");
        QTest::addColumn<QString>("ergebnis");
        QTest::addColumn<QString>("fehler");
        const QString hilfe = QStringLiteral(" (Hilfe: kelvaro --help)");
        const QStringList keine;

        // No arguments open the window with no files.
        QTest::newRow("nichts") << keine << Art::fenster << keine << ""
                                << "";
        QTest::newRow("Dateien in Reihenfolge")
            << QStringList{"b.csv", "Łódź – Größe.xlsx", "a.xls"} << Art::fenster
            << QStringList{"b.csv", "Łódź – Größe.xlsx", "a.xls"} << ""
            << "";
        // After the first "--", everything is a file, even "--help" and a second "--".
        QTest::newRow("-- beendet die Optionen")
            << QStringList{"a.csv", "--", "-x.csv", "--help", "--"} << Art::fenster
            << QStringList{"a.csv", "-x.csv", "--help", "--"} << ""
            << "";
        QTest::newRow("--version") << QStringList{"--version"} << Art::version << keine << ""
                                   << "";
        // "--help" wins even after files, and then no files are kept.
        QTest::newRow("--help nach Dateien")
            << QStringList{"a.csv", "--help"} << Art::hilfe << keine << ""
            << "";
        QTest::newRow("-h") << QStringList{"-h"} << Art::hilfe << keine << ""
                            << "";
        // The first option decides, so the unknown option behind it is never reported. In the next
        // row the unknown option comes first and wins over "--help".
        QTest::newRow("die erste Option entscheidet")
            << QStringList{"--version", "--gibtsnicht"} << Art::version << keine << ""
            << "";
        QTest::newRow("unbekannte Option")
            << QStringList{"a.csv", "--gibtsnicht", "--help"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „--gibtsnicht“." + hilfe;
        // Before "--", every argument that starts with a minus is an option, even a lone "-".
        QTest::newRow("Datei mit Minus ohne --")
            << QStringList{"-x.csv"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „-x.csv“." + hilfe;
        QTest::newRow("einzelnes Minus") << QStringList{"-"} << Art::fehler << keine << ""
                                         << "Kelvaro: Unbekannte Option „-“." + hilfe;
        QTest::newRow("--version mit Wert")
            << QStringList{"--version=2"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „--version=2“." + hilfe;
        // Qt's own options are refused too, not passed on.
        QTest::newRow("Qt-Option")
            << QStringList{"-platform", "offscreen"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „-platform“." + hilfe;
        // Without a name, the self-test writes to "selbsttest.txt".
        QTest::newRow("Selbsttest ohne Datei")
            << QStringList{"--selbsttest"} << Art::selbsttest << keine << "selbsttest.txt"
            << "";
        QTest::newRow("Selbsttest mit Datei") << QStringList{"--selbsttest", "Jürgen Łódź.txt"}
                                              << Art::selbsttest << keine << "Jürgen Łódź.txt"
                                              << "";
        // An option after "--selbsttest" is not taken as its result file, so "--version" decides.
        QTest::newRow("Selbsttest, dann Option")
            << QStringList{"--selbsttest", "--version"} << Art::version << keine << ""
            << "";
        // After "--", "-e.txt" is an ordinary file, and the self-test refuses any file of that
        // kind.
        QTest::newRow("Selbsttest, Datei nach --")
            << QStringList{"--selbsttest", "--", "-e.txt"} << Art::fehler << keine << ""
            << "Kelvaro: --selbsttest nimmt keine Abrechnungsdateien („-e.txt“)." + hilfe;
        // "e.txt" becomes the result file, while "a.csv" before the option is the file named in
        // the error.
        QTest::newRow("Selbsttest mit Abrechnungsdatei")
            << QStringList{"a.csv", "--selbsttest", "e.txt"} << Art::fehler << keine << ""
            << "Kelvaro: --selbsttest nimmt keine Abrechnungsdateien („a.csv“)." + hilfe;
        // Behind "--", even "--db-kopieren" is just a file name.
        QTest::newRow("--db-kopieren nach --")
            << QStringList{"--", "--db-kopieren", "a.db", "b.db"} << Art::fenster
            << QStringList{"--db-kopieren", "a.db", "b.db"} << ""
            << "";
        QTest::newRow("--db-kopieren mit Wert")
            << QStringList{"--db-kopieren=a.db", "b.db"} << Art::fehler << keine << ""
            << "Kelvaro: Unbekannte Option „--db-kopieren=a.db“." + hilfe;
        QTest::newRow("Selbsttest zweimal")
            << QStringList{"--selbsttest", "e.txt", "--selbsttest"} << Art::fehler << keine << ""
            << "Kelvaro: --selbsttest steht zweimal im Aufruf." + hilfe;
    }
    // Runs once for each row of lesen_data.
    void lesen() {
        QFETCH(QStringList, argumente);
        QFETCH(Art, art);
        QFETCH(QStringList, dateien);
        QFETCH(QString, ergebnis);
        QFETCH(QString, fehler);
        const Befehlszeile b = befehlszeile_lesen(sliste(argumente));
        QCOMPARE(b.art, art);
        QCOMPARE(qliste(b.dateien), dateien);
        QCOMPARE(QString::fromStdString(b.ergebnisdatei), ergebnis);
        QCOMPARE(QString::fromStdString(b.fehler), fehler);
    }

    // Rows for "--db-kopieren": which arguments become source and target, and how the wrong number
    // of names is reported.
    void kopieren_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<Art>("art");
        QTest::addColumn<QString>("quelle");
        QTest::addColumn<QString>("ziel");
        QTest::addColumn<QString>("fehler");
        const QString hilfe = QStringLiteral(" (Hilfe: kelvaro --help)");
        const QString zwei = QStringLiteral(
            "Kelvaro: --db-kopieren erwartet genau zwei Datenbanken, QUELLE und ZIEL");
        // A server address with user, host and port is a single argument and must come through
        // unchanged.
        const QString server = QStringLiteral("postgresql://kasse@laden.local:5432/provisionen");

        QTest::newRow("Datei auf Server") << QStringList{"--db-kopieren", "provisionen.db", server}
                                          << Art::kopieren << "provisionen.db" << server << "";
        QTest::newRow("Server in Datei mit Umlauten")
            << QStringList{"--db-kopieren", server, "Łódź – Größe.db"} << Art::kopieren << server
            << "Łódź – Größe.db"
            << "";
        QTest::newRow("Namen mit Minus nach --")
            << QStringList{"--db-kopieren", "--", "-alt.db", "-neu.db"} << Art::kopieren
            << "-alt.db"
            << "-neu.db"
            << "";
        // A "--" between the names lets the target begin with "--".
        QTest::newRow("-- zwischen den Namen")
            << QStringList{"--db-kopieren", "alt.db", "--", "--neu.db"} << Art::kopieren << "alt.db"
            << "--neu.db"
            << "";
        // "--help" comes first and decides, so the single name after the copy option is never
        // counted.
        QTest::newRow("--help davor entscheidet")
            << QStringList{"--help", "--db-kopieren", "a.db"} << Art::hilfe << ""
            << ""
            << "";
        QTest::newRow("ohne Namen") << QStringList{"--db-kopieren"} << Art::fehler << ""
                                    << "" << zwei + "; angegeben: 0." + hilfe;
        QTest::newRow("ein Name") << QStringList{"--db-kopieren", "a.db"} << Art::fehler << ""
                                  << "" << zwei + "; angegeben: 1." + hilfe;
        QTest::newRow("drei Namen")
            << QStringList{"--db-kopieren", "a.db", "b.db", "c.db"} << Art::fehler << ""
            << "" << zwei + "; angegeben: 3." + hilfe;
        // The first "--" ends the options; the second counts as a name, giving three.
        QTest::newRow("zweimal --")
            << QStringList{"--db-kopieren", "--", "a.db", "--", "b.db"} << Art::fehler << ""
            << "" << zwei + "; angegeben: 3." + hilfe;
        // An option after the names is refused with its own reason instead of a count.
        QTest::newRow("Option danach")
            << QStringList{"--db-kopieren", "a.db", "--version"} << Art::fehler << ""
            << ""
            << zwei +
                   "; „--version“ ist eine Option (ein Name, der mit - beginnt, steht nach --)." +
                   hilfe;
        QTest::newRow("Abrechnungsdatei davor")
            << QStringList{"liste.csv", "--db-kopieren", "a.db", "b.db"} << Art::fehler << ""
            << ""
            << "Kelvaro: --db-kopieren nimmt keine Abrechnungsdateien („liste.csv“)." + hilfe;
        // Self-test and copy together are refused, whichever comes first.
        QTest::newRow("Selbsttest davor")
            << QStringList{"--selbsttest", "e.txt", "--db-kopieren", "a.db", "b.db"} << Art::fehler
            << ""
            << ""
            << "Kelvaro: --db-kopieren und --selbsttest gehen nicht in einem Aufruf." + hilfe;
    }
    void kopieren() {
        QFETCH(QStringList, argumente);
        QFETCH(Art, art);
        QFETCH(QString, quelle);
        QFETCH(QString, ziel);
        QFETCH(QString, fehler);
        const Befehlszeile b = befehlszeile_lesen(sliste(argumente));
        QCOMPARE(b.art, art);
        QCOMPARE(QString::fromStdString(b.quelle), quelle);
        QCOMPARE(QString::fromStdString(b.ziel), ziel);
        QCOMPARE(QString::fromStdString(b.fehler), fehler);
        // A copy never fills the list of files to open, not even when it fails.
        QVERIFY(b.dateien.empty());
    }

    // Every table by its German name, in the order the copy gives them; a table this version
    // does not know by its own name.
    void kopierbericht_text() {
        // Pairs of table name and row count as the copy delivers them. The large count shows that
        // numbers are printed without grouping.
        const Anzahlen anzahlen{{"meta", 4},           {"haendler", 3},
                                {"art_typ", 2},        {"kennung", 5},
                                {"regel", 7},          {"eigen", 1},
                                {"abrechnung", 2},     {"abrechnung_datei", 6},
                                {"position", 1234567}, {"abgerechnet_fp", 120},
                                {"neu_tabelle", 0}};
        QCOMPARE(
            QString::fromStdString(
                kopierbericht("Łódź.db", "postgresql://k@h:5432/laden", anzahlen)),
            QStringLiteral("Kelvaro: kopiert von „Łódź.db“ nach „postgresql://k@h:5432/laden“.\n"
                           "  Eigene Vorgaben (Standard-Staffel): 4\n"
                           "  Händler: 3\n"
                           "  Feste Provisionsarten: 2\n"
                           "  Kennungen: 5\n"
                           "  Regeln: 7\n"
                           "  Eigene Kennungen: 1\n"
                           "  Abrechnungen: 2\n"
                           "  Dateien: 6\n"
                           "  Positionen: 1234567\n"
                           "  Abgerechnete Zeilen (Fingerabdrücke): 120\n"
                           "  neu_tabelle: 0\n"
                           "Die Anzahlen in Quelle und Ziel stimmen überein.\n"));
    }

    // On a terminal: echo is off from the prompt until Enter, so the typed password never shows,
    // and on again afterwards.
    void kennwort_am_terminal() {
        // The program reads and writes its own side of this terminal, while the thread below types
        // on the user's side.
        Terminal t;
        QVERIFY(t.ein && t.aus);
        const std::string prompt =
            "Kennwort für die Datenbank „laden“ auf dem Server „kasse.local:5432“: ";
        std::string bildschirm;
        // Runs at the same time as the prompt, because kennwort_vom_terminal blocks until a line
        // arrives; join must come before `bildschirm` is read.
        std::thread nutzer([&] { bildschirm = tippen_nach(t.nutzer, prompt, "gëheim 1\n"); });
        // The last argument is false for a first try; with true, the next test expects a notice
        // ahead of the prompt.
        const auto kennwort =
            kennwort_vom_terminal(t.ein, t.aus, "kasse.local:5432", "laden", false);
        nutzer.join();
        QCOMPARE(kennwort, std::optional<std::string>("gëheim 1"));
        // Position 0 means the screen begins with the prompt, with nothing shown before it.
        QVERIFY2(bildschirm.find(prompt) == 0, bildschirm.c_str());
        // Looks for "heim" rather than the whole password, so the check does not depend on how "ë"
        // is encoded; any echo of the input would contain it.
        QVERIFY2(bildschirm.find("heim") == std::string::npos, bildschirm.c_str());
        // Checked after the answer: echo must be on again once the password has been read.
        QVERIFY(t.echo());
    }

    // A second try says why; Ctrl+D and an empty line cancel.
    void kennwort_erneut_und_abgebrochen() {
        // "\x04" is Ctrl+D, which in line mode ends the input; "\n" is an empty line. Each case
        // gets a fresh terminal, so echo from the first cannot leak into the second.
        for (const std::string eingabe : {"\x04", "\n"}) {
            Terminal t;
            QVERIFY(t.ein && t.aus);
            std::string bildschirm;
            // Waits only for the closing quote and colon that end the prompt, as the host and
            // database differ from the previous test.
            std::thread nutzer([&] { bildschirm = tippen_nach(t.nutzer, "“: ", eingabe); });
            const auto kennwort = kennwort_vom_terminal(t.ein, t.aus, "h:1", "db", true);
            nutzer.join();
            QCOMPARE(kennwort, std::optional<std::string>());
            QVERIFY2(bildschirm.find("Das Kennwort wurde nicht angenommen.") == 0,
                     bildschirm.c_str());
            QVERIFY(t.echo());
        }
    }

    // Standard input that is no terminal (a pipe, a file): nobody could answer, nothing is
    // asked and nothing read.
    void kennwort_ohne_terminal() {
        // Temporary files are not terminals, so no answer can be asked for.
        std::FILE* ein = std::tmpfile();
        std::FILE* aus = std::tmpfile();
        std::fputs("geheim\n", ein);
        std::rewind(ein);
        QCOMPARE(kennwort_vom_terminal(ein, aus, "h:1", "db", false), std::optional<std::string>());
        // Position 0 means nothing, not even the prompt, was written.
        QCOMPARE(std::ftell(aus), 0L);
        // The first character is still unread, so the password line stays available to whoever
        // reads the input next.
        QCOMPARE(std::fgetc(ein), int('g'));
        std::fclose(ein);
        std::fclose(aus);
    }

    void texte() {
        QCOMPARE(QString::fromStdString(versionstext()), QStringLiteral("Kelvaro 1.4.0\n"));
        const QString hilfe = QString::fromStdString(hilfetext());
        // Checks only that these parts appear in the help, not its full wording or order.
        for (const char* teil :
             {"kelvaro [DATEI …]", "--selbsttest [DATEI]", "KELVARO_HOME", "Datenordner",
              "--version", "--help", "kelvaro --db-kopieren QUELLE ZIEL",
              "kopiert alle Daten aus einer Datenbank (Datei oder Server)"})
            QVERIFY2(hilfe.contains(QString::fromUtf8(teil)), teil);
    }

    void export_ordner_neben_dem_ergebnis() {
        namespace fs = std::filesystem;
        // Only the last extension is replaced by "-export": "selbsttest.txt" becomes
        // "selbsttest-export", "ergebnis.größe.txt" becomes "ergebnis.größe-export", and a name
        // without one just gets the suffix.
        QCOMPARE(selbsttest::export_ordner("selbsttest.txt"), fs::path("selbsttest-export"));
        const fs::path ordner = text::pfad_aus_utf8("/tmp/Jürgen – Łódź");
        QCOMPARE(selbsttest::export_ordner(ordner / text::pfad_aus_utf8("ergebnis.größe.txt")),
                 ordner / text::pfad_aus_utf8("ergebnis.größe-export"));
        QCOMPARE(selbsttest::export_ordner(ordner / "ohne_endung"), ordner / "ohne_endung-export");
    }
};

// Provides main; the moc file included below generates the code needed for the Q_OBJECT class
// defined in this source file.
QTEST_MAIN(BefehlszeileTest)
#include "befehlszeile_test.moc"
