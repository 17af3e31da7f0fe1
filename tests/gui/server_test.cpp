// The main window on a database server: the address in the settings and at start, the password
// box, re-reading what another PC changed when the user comes back, backup and restore with the
// server, and the message of a conflict the server gave up on. The tests that need a server run
// against the test server in KELVARO_TEST_PG and are skipped without it (failed under CI).
#include <kelvaro/config.h>
#include <kelvaro/db.h>
#include <kelvaro/gui/anmeldung.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <anderer_platz.h>
#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>
#include <speicher.h>
#include <testserver.h>

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

#include <fstream>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::bis_fertig;
using kelvaro::test::Boxen;
using kelvaro::test::Daten;
using kelvaro::test::FrischerSpeicher;
using kelvaro::test::qs;
using kelvaro::test::Speicher;
using kelvaro::test::TempOrdner;
namespace fs = std::filesystem;

namespace {

void einstellungen_schreiben(const Daten& d, const std::string& json) {
    std::ofstream(d.einstellungen(), std::ios::binary) << json;
}

// The small month in a server database that the settings of `d` name.
test::KleinerMonat monat_auf_dem_server(const FrischerSpeicher& server, const Daten& d) {
    Datenbank db(server.pfad());
    einstellungen_schreiben(d, R"({"db_pfad": ")" + server.uri() + R"("})");
    return test::kleiner_monat(db);
}

// The platform tells the program that the user left it and came back.
void verlassen_und_zurueck() {
    QApplicationStateChangeEvent weg(Qt::ApplicationInactive);
    QApplication::sendEvent(qApp, &weg);
    QApplicationStateChangeEvent zurueck(Qt::ApplicationActive);
    QApplication::sendEvent(qApp, &zurueck);
}

Cent betrag_in_tabelle(App& app, std::int64_t pid) {
    for (const PositionZeile& p : app.positionen())
        if (p.id == pid) return p.betrag;
    return -1;
}

// The ids of the selected rows of the position table.
std::vector<std::int64_t> ausgewaehlt(App& app) {
    return app.pmodell()->ausgewaehlte_pids(app.ptree()->selectionModel()->selectedRows());
}

}  // namespace

class ServerTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { schliesst_setzen(false); }

    // The settings take a server's address as typed (without the spaces around it): no question
    // about a missing file, stored in the settings, and the settings show it again. An address
    // that leads nowhere shows the server's German message and keeps the database in use.
    void adresse_in_den_einstellungen() {
        SERVER_ODER_UEBERSPRINGEN();
        Daten d;
        TempOrdner ordner;
        FrischerSpeicher server(Speicher::server, ordner);
        test::FakeSystemdialoge system;
        App app;
        app.show();
        auto einstellen = [&](const QString& getippt,
                              std::vector<std::pair<QString, QString>> dann) {
            Boxen boxen;
            QString gezeigt;
            boxen.dann(QStringLiteral("Einstellungen"), [&](QWidget* b) {
                auto* feld = b->findChild<QLineEdit*>(QStringLiteral("pfad"));
                gezeigt = feld->text();
                feld->setFocus();
                feld->selectAll();
                QTest::keyClicks(feld, getippt);
                QTest::keyClick(feld, Qt::Key_Return);
            });
            for (const auto& [titel, knopf] : dann) boxen.antwort(titel, knopf);
            bis_fertig(boxen, [&] { app.einstellungen(); });
            boxen.gesehen.prepend(gezeigt);
            return boxen.gesehen;
        };

        const QString uri = QString::fromStdString(server.uri());
        auto gesehen = einstellen(QStringLiteral("  ") + uri + QStringLiteral(" "), {});
        QCOMPARE(gesehen.size(), 2);  // the field and the dialog, no question
        QVERIFY(app.db().ist_server());
        QCOMPARE(QString::fromStdString(text::utf8_aus_pfad(app.db().path())), uri);
        QCOMPARE(config::load()["db_pfad"].get<std::string>(), server.uri());

        // The same address again changes nothing and asks nothing; the field shows it.
        app.db().abrechnung_neu("November 2026");
        gesehen = einstellen(uri, {});
        QCOMPARE(gesehen.value(0), uri);
        QCOMPARE(gesehen.size(), 2);
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{1});

        // A database the server does not have: its message, and the open one stays.
        std::string fehlt = server.uri();
        fehlt.insert(fehlt.rfind('/') + 1, "gibt_es_nicht_");
        gesehen = einstellen(QString::fromStdString(fehlt),
                             {{QStringLiteral("Einstellungen"), QStringLiteral("OK")}});
        const QString meldung = gesehen.value(2);
        QVERIFY2(meldung.startsWith(
                     QStringLiteral("Einstellungen: Datenbank konnte nicht geöffnet werden:\n")),
                 qPrintable(meldung));
        QVERIFY2(meldung.contains(QStringLiteral("127.0.0.1")) &&
                     meldung.contains(QStringLiteral("gibt_es_nicht_")),
                 qPrintable(meldung));
        QCOMPARE(QString::fromStdString(text::utf8_aus_pfad(app.db().path())), uri);
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{1});
        QCOMPARE(config::load()["db_pfad"].get<std::string>(), server.uri());
    }

    // At start a configured server is opened without the question about a missing file; one that
    // cannot be reached is reported with the server's message and the standard file is used.
    void start_mit_server() {
        SERVER_ODER_UEBERSPRINGEN();
        TempOrdner ordner;
        FrischerSpeicher server(Speicher::server, ordner);
        {
            Datenbank db(server.pfad());
            db.abrechnung_neu("Oktober 2026");
        }
        const auto keine_frage = [](const fs::path& fehlt, const fs::path&) {
            qWarning("Frage nach der fehlenden Datei %s", fehlt.string().c_str());
            return false;
        };
        {
            Daten d;
            einstellungen_schreiben(d, R"({"db_pfad": ")" + server.uri() + R"("})");
            App app(keine_frage);
            QVERIFY(app.db().ist_server());
            QVERIFY(app.aid().has_value());
        }
        {
            Daten d;
            std::string fehlt = server.uri();
            fehlt.insert(fehlt.rfind('/') + 1, "fehlt_");
            einstellungen_schreiben(d, R"({"db_pfad": ")" + fehlt + R"("})");
            Boxen boxen;
            boxen.antwort(QStringLiteral("Datenbank nicht verfügbar"), QStringLiteral("OK"));
            std::unique_ptr<App> app;
            bis_fertig(boxen, [&] { app = std::make_unique<App>(keine_frage); });
            QVERIFY2(boxen.gesehen.value(0).contains(QStringLiteral("fehlt_")),
                     qPrintable(boxen.gesehen.value(0)));
            QVERIFY(!app->db().ist_server());
            QCOMPARE(app->db().path(), d.db());
            // The setting stays: the server may be reachable at the next start.
            QCOMPARE(config::load()["db_pfad"].get<std::string>(), fehlt);
        }
    }

    // The password box in both designs, driven by keys: the text names database and server, a
    // refused password adds a first line, what is typed is hidden, Return gives it and Escape
    // cancels.
    void kennwort_box() {
        for (const char* design : {"modern", "win95"}) {
            Daten d;
            einstellungen_schreiben(d, std::string(R"({"design": ")") + design + "\"}");
            App app;
            app.show();
            QVERIFY(QTest::qWaitForWindowActive(&app));

            QString text;
            bool verdeckt = false;
            Boxen boxen;
            boxen.dann(QString::fromUtf8(ANMELDUNG_TITEL), [&](QWidget* b) {
                auto* feld = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                QVERIFY(feld && feld->window() == b);
                verdeckt = feld->echoMode() == QLineEdit::Password;
                QTest::keyClicks(feld, QStringLiteral("Ge heim!"));
                QTest::keyClick(feld, Qt::Key_Return);
            });
            std::optional<std::string> antwort;
            bis_fertig(boxen, [&] {
                antwort = kennwort_fragen(&app, "db.firma.de:5432", "kelvaro", false);
            });
            QCOMPARE(antwort, std::optional<std::string>("Ge heim!"));
            QVERIFY(verdeckt);
            QCOMPARE(boxen.gesehen.value(0),
                     QStringLiteral("Anmeldung am Datenbankserver: Kennwort für die Datenbank "
                                    "„kelvaro“ auf dem Server „db.firma.de:5432“:"));

            Boxen nochmal;
            nochmal.taste(QString::fromUtf8(ANMELDUNG_TITEL), Qt::Key_Escape);
            bis_fertig(nochmal, [&] {
                antwort = kennwort_fragen(&app, "db.firma.de:5432", "kelvaro", true);
            });
            QCOMPARE(antwort, std::nullopt);
            QCOMPARE(nochmal.gesehen.value(0),
                     QStringLiteral("Anmeldung am Datenbankserver: Das Kennwort wurde nicht "
                                    "angenommen.\nKennwort für die Datenbank „kelvaro“ auf dem "
                                    "Server „db.firma.de:5432“:"));
        }
    }

    // A server that wants a password: at start the box asks over no window yet; Escape cancels
    // the login (the standard file is used, with the core's message), a wrong password is asked
    // for again with the first line that says so, and the right one opens the server.
    void kennwort_am_server() {
        SERVER_ODER_UEBERSPRINGEN();
        TempOrdner ordner;
        FrischerSpeicher server(Speicher::server, ordner);
        const std::string name = server.uri().substr(server.uri().rfind('/') + 1);
        // The test server's role that must give a password (scripts/pg-testserver).
        const std::string uri = server.uri_mit_kennwort();
        anmeldung_einrichten();

        Daten d;
        einstellungen_schreiben(d, R"({"db_pfad": ")" + uri + R"("})");
        const auto tippen = [](const char* kennwort) {
            return [kennwort](QWidget*) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(kennwort));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            };
        };
        {
            Boxen boxen;
            boxen.taste(QString::fromUtf8(ANMELDUNG_TITEL), Qt::Key_Escape)
                .antwort(QStringLiteral("Datenbank nicht verfügbar"), QStringLiteral("OK"));
            std::unique_ptr<App> app;
            bis_fertig(boxen, [&] { app = std::make_unique<App>(); });
            QVERIFY2(boxen.gesehen.value(1).contains(QStringLiteral("wurde abgebrochen")),
                     qPrintable(boxen.gesehen.value(1)));
            QVERIFY(!app->db().ist_server());
        }
        {
            Boxen boxen;
            boxen.dann(QString::fromUtf8(ANMELDUNG_TITEL), tippen("falsch"))
                .dann(QString::fromUtf8(ANMELDUNG_TITEL), tippen(FrischerSpeicher::KENNWORT));
            std::unique_ptr<App> app;
            bis_fertig(boxen, [&] { app = std::make_unique<App>(); });
            QVERIFY(!boxen.gesehen.value(0).contains(QStringLiteral("nicht angenommen")));
            QVERIFY2(boxen.gesehen.value(1).startsWith(
                         QStringLiteral("Anmeldung am Datenbankserver: Das Kennwort wurde nicht "
                                        "angenommen.\nKennwort für die Datenbank „%1“ auf dem "
                                        "Server „127.0.0.1")
                             .arg(QString::fromStdString(name))),
                     qPrintable(boxen.gesehen.value(1)));
            QVERIFY(app->db().ist_server());
        }
        // The password stays with the core for the run only; the settings never hold it.
        const std::string einstellungen = test::datei_inhalt(d.einstellungen());
        QVERIFY(einstellungen.find(FrischerSpeicher::KENNWORT) == std::string::npos);
    }

    // What another PC changes on the server shows when the user comes back to the window: the
    // amount, with the selection kept; not while a dialog is open (then once it is closed and the
    // main window is active again), and not for a database file.
    void zurueck_liest_neu() {
        SERVER_ODER_UEBERSPRINGEN();
        TempOrdner ordner;
        FrischerSpeicher server(Speicher::server, ordner);
        Daten d;
        const test::KleinerMonat m = monat_auf_dem_server(server, d);
        {
            Datenbank db(server.pfad());
            // Enough lines that the table scrolls.
            ImportErgebnis viele;
            viele.datei = "freenet_KW42.csv";
            viele.sha256 = std::string(64, 'e');
            viele.format = "freenet";
            for (int i = 0; i < 60; ++i)
                viele.positionen.push_back(test::monatsposition("freenet", "100234", 1000 + i,
                                                                "Aktivierung Vertrag", "Eva",
                                                                "Name", "2026-10-09", "Allnet"));
            db.importieren(m.aid, viele);
        }
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QCOMPARE(app.aid(), std::optional(m.aid));
        const std::int64_t pid = m.pids.front();
        const Cent vorher = betrag_in_tabelle(app, pid);
        QVERIFY(vorher >= 0);
        app.ptree()->expandAll();
        const QModelIndex zeile = app.pmodell()->index_von_pid(pid);
        QVERIFY(zeile.isValid());
        app.ptree()->selectionModel()->select(
            zeile, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        // A window small enough that the table scrolls, scrolled to its end.
        app.resize(900, 420);
        QCoreApplication::processEvents();
        QScrollBar* leiste = app.ptree()->verticalScrollBar();
        QVERIFY(leiste->maximum() > 0);
        leiste->setValue(leiste->maximum());
        const int stand = leiste->value();

        Datenbank anderer_pc(server.pfad());
        anderer_pc.betrag_setzen(pid, 4321);
        QCOMPARE(betrag_in_tabelle(app, pid), vorher);
        verlassen_und_zurueck();
        QTRY_COMPARE(betrag_in_tabelle(app, pid), Cent{4321});
        QCOMPARE(ausgewaehlt(app), std::vector<std::int64_t>{pid});
        QCOMPARE(leiste->value(), stand);

        // Coming back while a box is open: the box's window comes first, the list afterwards.
        anderer_pc.betrag_setzen(pid, 1234);
        bool waehrenddessen = true;
        Boxen boxen;
        boxen.dann(QStringLiteral("Frage"), [&](QWidget* b) {
            verlassen_und_zurueck();
            QVERIFY(test::nach_zeitgebern({0}));  // the window's answer to the return has run
            waehrenddessen = betrag_in_tabelle(app, pid) == Cent{4321};
            QTest::keyClick(b, Qt::Key_Escape);
        });
        bis_fertig(boxen, [&] { frage(&app, QStringLiteral("Frage"), QStringLiteral("?")); });
        QVERIFY(waehrenddessen);
        QApplication::setActiveWindow(&app);
        QEvent aktiv(QEvent::WindowActivate);
        QApplication::sendEvent(&app, &aktiv);
        QTRY_COMPARE(betrag_in_tabelle(app, pid), Cent{1234});

        // A file is not read again on coming back.
        const fs::path datei = d.ordner.pfad() / "datei.db";
        {
            Datenbank db(datei);
            test::kleiner_monat(db);
        }
        app.db_wechseln(datei);
        const std::int64_t dpid = app.positionen().front().id;
        const Cent dvorher = app.positionen().front().betrag;
        Datenbank(datei).betrag_setzen(dpid, dvorher + 1);
        verlassen_und_zurueck();
        QVERIFY(test::nach_zeitgebern({0}));
        QCOMPARE(betrag_in_tabelle(app, dpid), dvorher);
    }

    // Backup and restore with the server: the backup is a file; the restore says that the data
    // on the server are replaced, makes the safety copy in the data folder and shows the backup's
    // data; a file that is no backup is refused before anything is asked or copied.
    void sicherung_mit_server() {
        SERVER_ODER_UEBERSPRINGEN();
        TempOrdner ordner;
        FrischerSpeicher server(Speicher::server, ordner);
        {
            Datenbank db(server.pfad());
            test::kleiner_monat(db);
        }
        Daten d;
        einstellungen_schreiben(d, R"({"db_pfad": ")" + server.uri() + R"("})");
        test::FakeSystemdialoge system;
        App app;
        app.show();
        const fs::path sicherung = d.ordner.pfad() / "sicherung.db";
        test::sicherung_erstellen(app, system, sicherung);
        QCOMPARE(Datenbank(sicherung).abrechnungen().size(), std::size_t{1});

        app.db().abrechnung_neu("Später");
        auto einspielen = [&](const fs::path& quelle) {
            system.antworten = {{qs(quelle)}};
            Boxen boxen;
            boxen.antwort(QStringLiteral("Datensicherung einspielen"), QStringLiteral("Ja"))
                .antwort(QStringLiteral("Datensicherung"), QStringLiteral("OK"));
            bis_fertig(boxen, [&] { app.wiederherstellen(); });
            return boxen.gesehen;
        };
        auto kopien = [&] {
            std::vector<fs::path> k;
            for (const auto& e : fs::directory_iterator(d.ordner.pfad()))
                if (e.path().filename().string().find(".vor-wiederherstellung-") !=
                    std::string::npos)
                    k.push_back(e.path());
            return k;
        };

        auto gesehen = einspielen(sicherung);
        QVERIFY2(gesehen.value(0).contains(QStringLiteral("Serverdatenbank „%1“ werden durch die "
                                                          "Sicherung ERSETZT")
                                               .arg(QString::fromStdString(server.uri()))),
                 qPrintable(gesehen.value(0)));
        QVERIFY(gesehen.value(0).contains(QStringLiteral("im Datenordner")));
        QCOMPARE(kopien().size(), std::size_t{1});
        QCOMPARE(Datenbank(kopien()[0]).abrechnungen().size(), std::size_t{2});
        QCOMPARE(gesehen.value(1), QStringLiteral("Datensicherung: Die Sicherung wurde "
                                                  "eingespielt.\n\nDer vorherige Stand liegt "
                                                  "in:\n") +
                                       qs(kopien()[0]));
        QVERIFY(app.db().ist_server());
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{1});
        QCOMPARE(Datenbank(server.pfad()).abrechnungen().size(), std::size_t{1});
        QVERIFY(app.aid().has_value());
        QVERIFY(!app.positionen().empty());

        const fs::path text = d.ordner.pfad() / "notiz.db";
        std::ofstream(text) << "keine Datenbank\n";
        app.db().abrechnung_neu("Dezember 2026");
        QCOMPARE(test::einspielen_abgelehnt(app, system, text),
                 QStringList{QStringLiteral("Datensicherung: „notiz.db“ ist keine "
                                            "Kelvaro-Datenbank.")});
        QCOMPARE(kopien().size(), std::size_t{1});
        QCOMPARE(app.db().abrechnungen().size(), std::size_t{2});
        QVERIFY(app.db().ist_server());
    }

    // Another PC collides with every try to store a changed amount (it changes the same line and
    // commits while the program waits for it): after the last try the amount is the old one, in
    // the table and on the server, and the box says in German what happened.
    void konflikt_nach_dem_letzten_versuch() {
        SERVER_ODER_UEBERSPRINGEN();
        TempOrdner ordner;
        FrischerSpeicher server(Speicher::server, ordner);
        Daten d;
        const test::KleinerMonat m = monat_auf_dem_server(server, d);
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const std::int64_t pid = m.pids.front();
        const Cent vorher = betrag_in_tabelle(app, pid);
        app.ptree()->expandAll();
        app.ptree()->setFocus();
        app.ptree()->selectionModel()->setCurrentIndex(
            app.pmodell()->index_von_pid(pid),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(app.ptree(), Qt::Key_F2);
        QVERIFY(app.edit());
        QTest::keyClicks(app.edit(), QStringLiteral("12,34"));

        test::AndererPlatz anderer(server.uri());
        const std::string zeile =
            "UPDATE position SET betrag = betrag WHERE id = " + std::to_string(pid);
        std::vector<int> versuche;
        test::NachKonflikt wieder([&](int versuch) {
            versuche.push_back(versuch);
            anderer.zuvorkommen(zeile);
        });
        anderer.zuvorkommen(zeile);
        Boxen boxen;
        boxen.antwort(QStringLiteral("Allgemeine Schutzverletzung"), QStringLiteral("OK"));
        bis_fertig(boxen, [&] { QTest::keyClick(app.edit(), Qt::Key_Return); });
        QCOMPARE(anderer.abwarten(), std::string());
        QCOMPARE(versuche, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QVERIFY2(boxen.gesehen.value(0).startsWith(QStringLiteral(
                     "Allgemeine Schutzverletzung: Im Programm ist ein Fehler aufgetreten:\n\nEin "
                     "anderer Arbeitsplatz hat dieselben Daten gleichzeitig geändert. Es wurde "
                     "nichts gespeichert; bitte noch einmal versuchen (")),
                 qPrintable(boxen.gesehen.value(0)));
        QCOMPARE(betrag_in_tabelle(app, pid), vorher);
        Datenbank anderer_pc(server.pfad());
        for (const PositionZeile& p : anderer_pc.positionen(m.aid))
            if (p.id == pid) QCOMPARE(p.betrag, vorher);
    }

    // A conflict the server gave up on is an error of the database like any other: the
    // command's guard shows its German message.
    void konflikt_meldung() {
        Daten d;
        App app;
        app.show();
        Boxen boxen;
        boxen.antwort(QStringLiteral("Allgemeine Schutzverletzung"), QStringLiteral("OK"));
        bis_fertig(boxen, [&] {
            app.befehl(
                [] { throw DatenbankKonflikt("Ein anderer PC ändert gerade dieselben Daten."); })();
        });
        QVERIFY2(boxen.gesehen.value(0).contains(
                     QStringLiteral("Im Programm ist ein Fehler aufgetreten:\n\nEin anderer PC "
                                    "ändert gerade dieselben Daten.")),
                 qPrintable(boxen.gesehen.value(0)));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ServerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "server_test.moc"
