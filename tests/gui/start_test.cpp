// The program's start: a data folder or database that cannot be used is shown in a message box
// (a program started by a double click has no console), dealers whose names differ only in case
// are named in one, and a data folder and statement files whose names hold umlauts, "ß", an en
// dash and a letter outside Windows-1252 work through the import from the command line.
#include <kelvaro/config.h>
#include <kelvaro/db.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/start.h>
#include <kelvaro/text.h>

#include <db_hilfen.h>
#include <gui_hilfen.h>
#include <pruefen.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QtTest>

#include <fstream>
#include <optional>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::Boxen;
using kelvaro::test::TempOrdner;
using kelvaro::test::Umgebung;
namespace fs = std::filesystem;

using kelvaro::test::qs;

namespace {

// Names as a German shop's Windows PC has them: a user name with umlauts, "ß", an en dash, and
// "Łódź", which the Windows-1252 code page cannot hold.
const fs::path ORDNER = text::pfad_aus_utf8("Jürgen Müller – Łódź");
const fs::path LISTEN = text::pfad_aus_utf8("Provisionslisten Straße");
const fs::path LISTE = text::pfad_aus_utf8("freenet Woche Łódź – Größe.csv");

void schreiben(const fs::path& p, const std::string& inhalt) {
    std::ofstream(p, std::ios::binary) << inhalt;
}

// A data folder for one start: KELVARO_HOME points to `ordner` while it lives.
struct Start {
    TempOrdner tmp;
    fs::path ordner = tmp.pfad() / ORDNER;
    std::optional<Umgebung> home;
    Start() {
        App::start_hilfen = false;
        home.emplace("KELVARO_HOME", text::utf8_aus_pfad(ordner).c_str());
    }
    fs::path db() const { return ordner / config::DB_DATEI; }
};

}  // namespace

class StartTest : public QObject {
    Q_OBJECT

  private slots:
    // A window closed in one test marks the program as shutting down.
    void init() { schliesst_setzen(false); }

    // What keeps the program from starting is said in a box with the reason and the path; no
    // window stays open.
    void start_scheitert_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("grund");
        QTest::newRow("Datenordner unter einer Datei") << "ordner"
                                                       << "kann nicht angelegt werden";
        QTest::newRow("keine Datenbank") << "fremd"
                                         << "keine Kelvaro-Datenbank";
        QTest::newRow("Datenbank beschädigt") << "kaputt"
                                              << "beschädigt";
        QTest::newRow("Datenbank gesperrt") << "gesperrt"
                                            << "gesperrt";
    }
    void start_scheitert() {
        QFETCH(QString, fall);
        QFETCH(QString, grund);
        Start s;
        fs::path genannt = s.db();
        std::optional<SQLite::Database> sperre;
        if (fall == QLatin1String("ordner")) {
            // A file stands where the data folder's parent should be.
            schreiben(s.tmp.pfad() / "datei", "x");
            s.home.reset();
            s.ordner = s.tmp.pfad() / "datei" / ORDNER;
            s.home.emplace("KELVARO_HOME", text::utf8_aus_pfad(s.ordner).c_str());
            genannt = s.ordner;
        } else if (fall == QLatin1String("fremd")) {
            fs::create_directories(s.ordner);
            schreiben(s.db(), std::string(8192, 'x'));
        } else if (fall == QLatin1String("kaputt")) {
            // The file header stays, the pages behind it are overwritten.
            Datenbank(s.db()).close();
            std::fstream f(s.db(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(100);
            f << std::string(static_cast<std::size_t>(fs::file_size(s.db())) - 100, 'x');
        } else {
            Datenbank(s.db()).close();
            sperre.emplace(text::utf8_aus_pfad(s.db()), SQLite::OPEN_READWRITE);
            sperre->exec("BEGIN EXCLUSIVE");
        }

        std::unique_ptr<App> app;
        Boxen boxen;
        boxen.antwort(QString::fromUtf8(START_FEHLER_TITEL), QStringLiteral("OK"));
        test::bis_fertig(boxen, [&] { app = hauptfenster_starten({}); });
        QVERIFY(!app);
        QCOMPARE(boxen.gesehen.size(), 1);
        const QString box = boxen.gesehen.front();
        QVERIFY2(box.contains(qs(genannt)), qPrintable(box));
        QVERIFY2(box.contains(grund), qPrintable(box));
        QVERIFY2(box.endsWith(QStringLiteral("Kelvaro wird beendet.")), qPrintable(box));
        QVERIFY(!App::laufend());
    }

    // A database of an older version whose dealers' names differ only in case opens all the
    // same; once the window stands, a box names them and says what to do.
    void namensgleiche_haendler() {
        Start s;
        fs::create_directories(s.ordner);
        test::namensgleiche_alte_datei(s.db());
        std::unique_ptr<App> app;
        Boxen boxen;
        boxen.antwort(QStringLiteral("Händlernamen"), QStringLiteral("OK"));
        test::bis_fertig(boxen, [&] { app = hauptfenster_starten({}); });
        QVERIFY(app);
        QCOMPARE(boxen.gesehen,
                 QStringList{QStringLiteral(
                     "Händlernamen: Die Händler „Müller“ und „MÜLLER“ unterscheiden sich nur in "
                     "der Groß- und Kleinschreibung.\n\nFrühere Kelvaro-Versionen hielten solche "
                     "Namen auseinander; jetzt gelten sie als derselbe Name. So lässt sich die "
                     "Datenbank nicht auf einen Datenbankserver kopieren oder dort als Sicherung "
                     "einspielen.\n\nBitte einen der Händler umbenennen (Händler > Händler "
                     "verwalten).")});
        QCOMPARE(app->db().haendler_liste().size(), std::size_t{2});
    }

    // A configured database file that has gone: "Beenden" (also Escape) ends the start without a
    // window and without creating anything; "Standardort" works on the standard file and says so
    // in the title bar; "Neu anlegen" creates the configured file.
    void datenbank_fehlt_data() {
        QTest::addColumn<QString>("antwort");
        QTest::addColumn<QString>("ergebnis");
        QTest::newRow("Escape") << QString() << "beendet";
        QTest::newRow("Beenden") << "Beenden"
                                 << "beendet";
        QTest::newRow("Standardort") << "Standardort"
                                     << "standard";
        QTest::newRow("Neu anlegen") << "Neu anlegen"
                                     << "neu";
    }
    void datenbank_fehlt() {
        QFETCH(QString, antwort);
        QFETCH(QString, ergebnis);
        Start s;
        fs::create_directories(s.ordner);
        const fs::path weg = s.tmp.pfad() / "Netzlaufwerk" / "provisionen.db";
        const std::string einstellungen =
            "{\"db_pfad\": \"" + text::utf8_aus_pfad(weg) + "\", \"design\": \"win95\"}";
        schreiben(s.ordner / "einstellungen.json", einstellungen);

        std::unique_ptr<App> app;
        bool beendet = false;
        Boxen boxen;
        boxen.dann(QStringLiteral("Datenbank nicht gefunden"), [&](QWidget* b) {
            if (antwort.isEmpty())
                QTest::keyClick(b, Qt::Key_Escape);
            else
                QVERIFY(test::klicken(b, antwort));
        });
        test::bis_fertig(boxen, [&] { app = hauptfenster_starten({}, &beendet); });
        QCOMPARE(boxen.gesehen.size(), 1);
        QVERIFY2(boxen.gesehen.front().contains(qs(weg)), qPrintable(boxen.gesehen.front()));
        QCOMPARE(beendet, ergebnis == QLatin1String("beendet"));
        if (ergebnis == QLatin1String("beendet")) {
            QVERIFY(!app);
            QVERIFY(!App::laufend());
            QVERIFY(!fs::exists(weg));
            QVERIFY(!fs::exists(s.db()));
            std::ifstream gelesen(s.ordner / "einstellungen.json");
            QCOMPARE(std::string(std::istreambuf_iterator<char>(gelesen), {}), einstellungen);
            return;
        }
        QVERIFY(app);
        const QString titel = app->windowTitle();
        if (ergebnis == QLatin1String("standard")) {
            QCOMPARE(app->db().path(), s.db());
            QCOMPARE(titel, QStringLiteral("Kelvaro – Datenbank: ") + qs(s.db()) +
                                QStringLiteral(" (statt der eingestellten)"));
        } else {
            QCOMPARE(app->db().path(), weg);
            QCOMPARE(titel, QStringLiteral("Kelvaro"));
        }
        // The setting stays as it was: the file may be there again at the next start.
        QCOMPARE(config::lies_text(app->settings(), "db_pfad").value_or(""),
                 text::utf8_aus_pfad(weg));
        app->close();
    }

    // Files named on the command line (as Explorer's "Öffnen mit" passes them) reach the import
    // whole, into a database in a data folder with such a name; a file that is not there is named
    // in the report.
    void befehlszeile_mit_umlauten() {
        Start s;
        const fs::path listen = s.tmp.pfad() / LISTEN;
        fs::create_directories(listen);
        fs::copy_file(fs::path(KELVARO_FIXTURES) / "freenet_cp1252.csv", listen / LISTE);
        const fs::path fehlt = listen / text::pfad_aus_utf8("Łódź fehlt.csv");

        std::unique_ptr<App> app;
        Boxen boxen;
        QString bericht;
        boxen.antwort(QStringLiteral("Neue Abrechnung"), QStringLiteral("OK"))
            .dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
                bericht = test::texte(b);
                QTest::keyClick(b, Qt::Key_Escape);
            });
        test::bis_fertig(boxen, [&] {
            app = hauptfenster_starten({qs(listen / LISTE), qs(fehlt)});
        });
        QVERIFY(app);
        QVERIFY(fs::is_regular_file(s.db()));

        const auto abrechnungen = app->db().abrechnungen();
        QCOMPARE(abrechnungen.size(), std::size_t{1});
        const auto dateien = app->db().dateien(abrechnungen.front().id);
        QCOMPARE(dateien.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(dateien.front().dateiname), qs(LISTE));
        QVERIFY(!app->db().positionen(abrechnungen.front().id).empty());
        // The folder of the files is remembered for the next import, and read back whole.
        QCOMPARE(text::pfad_aus_utf8(config::lies_text(app->settings(), "import_ordner").value()),
                 listen);
        app->close();
    }
};

QTEST_MAIN(StartTest)
#include "start_test.moc"
