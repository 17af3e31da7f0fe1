// What the user is told when something goes wrong: an export file that cannot be written, a
// backup that fails, a database file that is not there, a settlement title already in use, files
// named at start that do not exist; and what fehler.log and the self-test record when an error
// escapes a command or the error handler itself fails.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/fortschritt.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/selbsttest.h>
#include <kelvaro/importer.h>

#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>
#include <ohne_root.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::bis_fertig;
using kelvaro::test::Boxen;
using kelvaro::test::Daten;
namespace fs = std::filesystem;

using kelvaro::test::qs;

namespace {

// The rows of the import report: file name and note.
QStringList bericht(QWidget* b) {
    auto* liste = b->findChild<QTreeView*>(QStringLiteral("dateien"));
    QStringList zeilen;
    for (int i = 0; i < liste->model()->rowCount(); ++i)
        zeilen << liste->model()->index(i, 0).data().toString() + QStringLiteral(" | ") +
                      liste->model()->index(i, 4).data().toString();
    return zeilen;
}

std::set<std::int64_t> abgerechnet(App& app) {
    std::set<std::int64_t> ids;
    for (const auto& p : app.positionen())
        if (p.abgerechnet) ids.insert(p.id);
    return ids;
}

}  // namespace

class FehlerfaelleTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        schliesst_setzen(false);
        Fortschritt::verzoegerung_ms = 1000;
    }

    // A statement that cannot be written: the export's own box names the file and the reason in
    // German, says which dealers' files were written, and nothing is marked settled.
    // - The second dealer's file has a folder of its name: the first dealer's file is written.
    // - The folder takes no new files: it is named as not writable, not a file that is not there
    //   as open in Excel. As root the export runs as user nobody, for whom the folder's mode
    //   holds; the settings saved during the export stay writable.
    void export_schreibfehler_data() {
        QTest::addColumn<bool>("schreibgeschuetzt");
        QTest::newRow("Ordner mit dem Namen der Datei") << false;
        QTest::newRow("Ordner schreibgeschützt") << true;
    }
    void export_schreibfehler() {
        QFETCH(bool, schreibgeschuetzt);
        Daten d;
        {
            Datenbank db(d.db());
            test::kleiner_monat(db);
        }
        const fs::path ziel = d.ordner.pfad() / "export";
        const fs::path nord = ziel / "Handy Shop Nord - Oktober 2026.xlsx";
        const fs::path sued = ziel / "Mobilfunk Süd - Oktober 2026.xlsx";
        QString erwartet = QStringLiteral("Die Datei konnte nicht geschrieben werden:\n");
        if (schreibgeschuetzt) {
            fs::create_directories(ziel);
            fs::permissions(d.ordner.pfad(), fs::perms::all);
            fs::permissions(ziel, fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
            erwartet += qs(nord) + QStringLiteral("\n\nIn den Ordner „") + qs(ziel) +
                        QStringLiteral(
                            "“ darf nicht geschrieben werden (Zugriff verweigert).\n\n"
                            "Es wurde keine Position als abgerechnet gekennzeichnet.");
        } else {
            fs::create_directories(sued);
            erwartet += qs(sued) + QStringLiteral(
                                       "\n\nUnter diesem Namen gibt es bereits einen Ordner.\n\n"
                                       "Die Dateien dieser Händler wurden gespeichert, ihre "
                                       "Positionen aber NICHT als abgerechnet gekennzeichnet:\n"
                                       "Handy Shop Nord");
        }
        test::FakeSystemdialoge system;
        App app;
        app.settings()["export_ordner"] = ziel.string();
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const auto vorher = abgerechnet(app);
        QString meldung;
        Boxen boxen;
        boxen.taste(QStringLiteral("Abrechnungen exportieren"), Qt::Key_Return)
            .dann(QStringLiteral("Export"), [&](QWidget* b) {
                meldung = test::texte(b);
                QTest::keyClick(b, Qt::Key_Return);
            });
        {
            std::optional<test::OhneRootRechte> als_nutzer;
            if (schreibgeschuetzt) {
                als_nutzer.emplace();
                if (!als_nutzer->wirksam()) QSKIP("als root ohne Wechsel zu einem Nutzer");
            }
            bis_fertig(boxen,
                       [&] { QTest::keyClick(app.ptree(), Qt::Key_E, Qt::ControlModifier); });
        }
        QCOMPARE(meldung, erwartet);
        QCOMPARE(fs::exists(nord), !schreibgeschuetzt);
        QCOMPARE(abgerechnet(app), vorher);
        QVERIFY(!fs::exists(d.ordner.pfad() / "fehler.log"));
        QVERIFY(system.geoeffnete_ordner.isEmpty());
    }

    // A backup that cannot be written is reported in the backup's own box, not as a program
    // error.
    void sicherung_fehler() {
        Daten d;
        test::FakeSystemdialoge system;
        App app;
        app.show();
        const fs::path ordner = d.ordner.pfad() / "Sicherung.db";
        fs::create_directories(ordner);
        system.antworten = {{qs(ordner)}};
        Boxen boxen;
        boxen.antwort(QStringLiteral("Datensicherung"), QStringLiteral("OK"));
        bis_fertig(boxen, [&] { app.sicherung(); });
        QVERIFY2(boxen.gesehen.value(0).startsWith(
                     QStringLiteral("Datensicherung: Die Sicherung konnte nicht gespeichert "
                                    "werden:\nDie Sicherung „") +
                     qs(ordner) + QStringLiteral("“ kann nicht geschrieben werden: Die Datei")),
                 qPrintable(boxen.gesehen.join(u'|')));
        QVERIFY(!fs::exists(d.ordner.pfad() / "fehler.log"));
    }

    // A database path typed in the settings that does not exist is created only on "Neu
    // anlegen"; a relative path is stored absolute.
    void datenbank_wechseln_fragt() {
        Daten d;
        {
            Datenbank db(d.db());
            db.abrechnung_neu("Oktober 2026");
        }
        const QString vorher = QDir::currentPath();
        QDir::setCurrent(qs(d.ordner.pfad()));
        test::FakeSystemdialoge system;
        App app;
        app.show();
        auto einstellen = [&](const QString& antwort) {
            Boxen boxen;
            boxen
                .dann(QStringLiteral("Einstellungen"),
                      [&](QWidget* b) {
                          auto* feld = b->findChild<QLineEdit*>(QStringLiteral("pfad"));
                          feld->selectAll();
                          QTest::keyClicks(feld, QStringLiteral("filiale/neu.db"));
                          QTest::keyClick(b, Qt::Key_Return);
                      })
                .antwort(QStringLiteral("Datenbank nicht gefunden"), antwort);
            bis_fertig(boxen, [&] { app.einstellungen(); });
            return boxen.gesehen;
        };
        const fs::path neu = d.ordner.pfad() / "filiale" / "neu.db";
        const auto gesehen = einstellen(QStringLiteral("Abbrechen"));
        QCOMPARE(gesehen.value(1), QStringLiteral("Datenbank nicht gefunden: Die Datenbank „") +
                                       qs(neu) +
                                       QStringLiteral("“ gibt es nicht.\n\nSoll dort eine neue, "
                                                      "leere Datenbank angelegt werden?"));
        QCOMPARE(app.db().path(), d.db());
        QVERIFY(!fs::exists(neu));

        einstellen(QStringLiteral("Neu anlegen"));
        QCOMPARE(app.db().path(), neu);
        QVERIFY(fs::exists(neu));
        QCOMPARE(config::load()["db_pfad"].get<std::string>(), neu.string());
        QDir::setCurrent(vorher);
    }

    // "Neue Abrechnung" refuses a title another settlement has (trimmed, any case) and asks
    // again with the typed title; renaming in "Abrechnung öffnen" likewise.
    void titel_doppelt() {
        Daten d;
        {
            Datenbank db(d.db());
            db.abrechnung_neu("Oktober 2026");
            db.abrechnung_neu("September 2026");
        }
        test::FakeSystemdialoge system;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const QString vergeben = QStringLiteral(
            "Eine Abrechnung mit der Bezeichnung „Oktober 2026“ gibt es bereits. Bitte eine andere "
            "Bezeichnung wählen.");
        auto tippen = [](const QString& text) {
            return [text](QWidget* b) {
                auto* feld = b->findChild<QLineEdit*>();
                feld->selectAll();
                QTest::keyClicks(feld, text);
                QTest::keyClick(feld, Qt::Key_Return);
            };
        };
        QString zweiter_vorschlag;
        {
            Boxen boxen;
            boxen.dann(QStringLiteral("Neue Abrechnung"), tippen(QStringLiteral(" oktober 2026 ")))
                .antwort(QStringLiteral("Neue Abrechnung"), QStringLiteral("OK"))
                .dann(QStringLiteral("Neue Abrechnung"), [&](QWidget* b) {
                    zweiter_vorschlag = b->findChild<QLineEdit*>()->text();
                    QTest::keyClick(b, Qt::Key_Escape);
                });
            bis_fertig(boxen,
                       [&] { QTest::keyClick(app.ptree(), Qt::Key_N, Qt::ControlModifier); });
            QCOMPARE(boxen.gesehen.value(1), QStringLiteral("Neue Abrechnung: ") + vergeben);
        }
        QCOMPARE(zweiter_vorschlag, QStringLiteral("oktober 2026"));
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{2});

        // The list dialog stays open across the questions of its rename; the step below closes
        // it once they are answered.
        Boxen boxen(
            [](QWidget* b) { return b->windowTitle() == QStringLiteral("Abrechnung öffnen"); });
        boxen.dann(QStringLiteral("Umbenennen"), tippen(QStringLiteral("OKTOBER 2026")))
            .antwort(QStringLiteral("Umbenennen"), QStringLiteral("OK"))
            .dann(QStringLiteral("Umbenennen"), tippen(QStringLiteral("September 2026 (alt)")));
        test::im_dialog([&] {
            QWidget* b = test::aktiver_dialog();
            QVERIFY(b);
            QCOMPARE(b->windowTitle(), QStringLiteral("Abrechnung öffnen"));
            auto* liste = b->findChild<QTreeView*>(QStringLiteral("abrechnungen"));
            for (int i = 0; i < liste->model()->rowCount(); ++i) {
                const QModelIndex zeile = liste->model()->index(i, 0);
                if (zeile.data().toString() == QStringLiteral("September 2026"))
                    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {},
                                      liste->visualRect(zeile).center());
            }
            QTest::mouseClick(b->findChild<QPushButton*>(QStringLiteral("umbenennen")),
                              Qt::LeftButton);
            QTest::keyClick(b, Qt::Key_Escape);
        });
        bis_fertig(boxen, [&] { app.abrechnung_waehlen(); });
        QVERIFY2(boxen.gesehen.contains(QStringLiteral("Umbenennen: ") + vergeben),
                 qPrintable(boxen.gesehen.join(u'|')));
        std::set<std::string> titel;
        for (const auto& a : app.db().abrechnungen()) titel.insert(a.titel);
        QCOMPARE(titel, (std::set<std::string>{"Oktober 2026", "September 2026 (alt)"}));
    }

    // Files named at start that do not exist are listed in the report as not found; when none
    // exists, no settlement is asked for and no file dialog opens.
    void fehlende_dateien_beim_start() {
        Daten d;
        test::FakeSystemdialoge system;
        App app;
        app.show();
        const fs::path fehlt = d.ordner.pfad() / "KW40.csv";
        QStringList zeilen;
        {
            Boxen boxen;
            boxen.dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
                zeilen = bericht(b);
                QTest::keyClick(b, Qt::Key_Escape);
            });
            bis_fertig(boxen, [&] { app.importieren({qs(fehlt)}); });
            QCOMPARE(boxen.gesehen.size(), 1);
        }
        QCOMPARE(zeilen, QStringList{QStringLiteral("KW40.csv | nicht gefunden: ") + qs(fehlt)});
        QVERIFY(system.aufrufe.isEmpty());
        QVERIFY(app.db().abrechnungen().empty());

        // Beside an existing file: the settlement is asked for, and the report keeps the order.
        const fs::path da = d.ordner.pfad() / "KW41.csv";
        std::ofstream(da, std::ios::binary)
            << "Zeitraum;Vergütungsart;Unterhändler;Haendlernummer;Aktiv;Rufnummer;IMEI_SN;"
               "Kundenvorname;Kundename;Tarif;Betrag\n"
               "2026.10.01-2026.10.07;Aktivierung;1;;02.10.2026;0151100;35;Eva;A;Allnet;1,00\n";
        Boxen boxen;
        boxen.taste(QStringLiteral("Neue Abrechnung"), Qt::Key_Return)
            .dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
                zeilen = bericht(b);
                QTest::keyClick(b, Qt::Key_Escape);
            });
        bis_fertig(boxen, [&] { app.importieren({qs(fehlt), qs(da)}); });
        QCOMPARE(zeilen, (QStringList{QStringLiteral("KW40.csv | nicht gefunden: ") + qs(fehlt),
                                      QStringLiteral("KW41.csv | OK")}));
        QCOMPARE(app.positionen().size(), std::size_t{1});
    }

    // A statement file with one amount that cannot be read is imported not at all, not in part:
    // the report names the row and the column, and the other file of the import is taken.
    void unlesbarer_betrag_in_datei() {
        Daten d;
        test::FakeSystemdialoge system;
        App app;
        app.show();
        const fs::path kaputt = fs::path(KELVARO_FIXTURES) / "freenet_betrag_kaputt.csv";
        const fs::path da = d.ordner.pfad() / "KW41.csv";
        std::ofstream(da, std::ios::binary) << "Zeitraum;Verguetungsart;Unterhaendler;Betrag\n"
                                               "2026.10.08-2026.10.14;Aktivierung;4711;20,00\n";
        QStringList zeilen;
        Boxen boxen;
        boxen.taste(QStringLiteral("Neue Abrechnung"), Qt::Key_Return)
            .dann(QStringLiteral("Import abgeschlossen"), [&](QWidget* b) {
                zeilen = bericht(b);
                QTest::keyClick(b, Qt::Key_Escape);
            });
        bis_fertig(boxen, [&] { app.importieren({qs(kaputt), qs(da)}); });
        QCOMPARE(zeilen, (QStringList{QStringLiteral("freenet_betrag_kaputt.csv | Fehler: Zeile 7, "
                                                     "Spalte „Betrag“: Ungültiger Betrag: '1O,00'"),
                                      QStringLiteral("KW41.csv | OK")}));
        QCOMPARE(app.positionen().size(), std::size_t{1});
        QCOMPARE(app.positionen().front().betrag_orig, Cent{2000});
    }

    // fehler.log says where an error arose: the throwing function and file for the program's own
    // errors, the call chain where the platform gives it.
    void fehler_log_mit_ort() {
        Daten d;
        App app;
        Boxen boxen;
        boxen.antwort(QStringLiteral("Allgemeine Schutzverletzung"), QStringLiteral("OK"))
            .antwort(QStringLiteral("Allgemeine Schutzverletzung"), QStringLiteral("OK"));
        bis_fertig(boxen, [&] {
            app.ausfuehren([] { throw ImportFehler("Kaputte Datei"); });
            app.ausfuehren([] { throw std::out_of_range("vector"); });
        });
        const std::string log = test::datei_inhalt(d.ordner.pfad() / "fehler.log");
        QVERIFY2(log.find(" Kelvaro\nkelvaro::ImportFehler: Kaputte Datei\nausgelöst in ") !=
                     std::string::npos,
                 log.c_str());
        QVERIFY2(log.find("fehlerfaelle_test.cpp:") != std::string::npos, log.c_str());
        QVERIFY2(log.find("std::out_of_range: vector\n") != std::string::npos, log.c_str());
#if __has_include(<execinfo.h>)
        QVERIFY2(log.find("Aufrufkette:\n  #0 ") != std::string::npos, log.c_str());
        QVERIFY2(log.find("Aufrufkette beim Behandeln:\n  #0 ") != std::string::npos, log.c_str());
#endif
    }

    // An error thrown by the error handler itself is reported as such and does not leave the
    // guard (it used to end the program with the start-up message).
    void fehler_handler_stuerzt_ab() {
        Daten d;
        App app;
        std::vector<std::string> absturz;
        app.fehler_beobachter = [](const std::exception&) {
            throw std::runtime_error("Beobachter kaputt");
        };
        app.absturz_beobachter = [&](const std::string& text) { absturz.push_back(text); };
        app.ausfuehren([] { throw std::logic_error("Erster Fehler"); });
        QCOMPARE(absturz.size(), std::size_t{1});
        QVERIFY2(absturz[0].starts_with(
                     "Fehler-Handler ist abgestürzt: std::runtime_error: Beobachter kaputt\n"),
                 absturz[0].c_str());
        QVERIFY(absturz[0].find("beim Behandeln von: std::logic_error: Erster Fehler\n") !=
                std::string::npos);
        QVERIFY(test::datei_inhalt(d.ordner.pfad() / "fehler.log")
                    .find("Fehler-Handler ist abgestürzt: ") != std::string::npos);
        QVERIFY(!offen());
    }

    // The self-test's result file: written and 0 when passed; a file that cannot be written
    // gives 1 even when the test passed.
    void selbsttest_ergebnisdatei() {
        test::TempOrdner ordner;
        const fs::path datei = ordner.pfad() / "ergebnis.txt";
        QCOMPARE(selbsttest::ergebnis_schreiben(datei, {}), 0);
        QCOMPARE(test::datei_inhalt(datei), std::string("OK\n"));
        QCOMPARE(selbsttest::ergebnis_schreiben(datei, {"[A] eins", "[B] zwei"}), 1);
        QCOMPARE(test::datei_inhalt(datei), std::string("FEHLER\n\n[A] eins\n\n[B] zwei\n"));
        QCOMPARE(selbsttest::ergebnis_schreiben(ordner.pfad(), {}), 1);
        QCOMPARE(selbsttest::ergebnis_schreiben(ordner.pfad() / "fehlt" / "x.txt", {}), 1);
    }
};

QTEST_MAIN(FehlerfaelleTest)
#include "fehlerfaelle_test.moc"
