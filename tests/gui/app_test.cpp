// The main window: start-up with a missing or unusable database file, settings of the wrong type,
// keys that must not act behind a dialog, the error handler and its log, and the shutdown that
// closes open dialogs first and saves divider, geometry and maximised state.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/app/haendler_modell.h>
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/systemdialoge.h>
#include <kelvaro/gui/win95.h>

#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <kleiner_monat.h>
#include <pruefen.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::aktiver_dialog;
using kelvaro::test::Daten;
using kelvaro::test::spaeter;
namespace fs = std::filesystem;

namespace {

void schreiben(const fs::path& p, const std::string& inhalt) {
    std::ofstream(p, std::ios::binary) << inhalt;
}

// Makes a widget claim every key for itself, as a line edit does with Ctrl+E ("end of line") under
// the key scheme of Linux desktops: it accepts the shortcut override. The offscreen platform uses
// the Windows key scheme, where the line edit claims none of the program's keys.
class Gierig final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* ereignis) override {
        if (ereignis->type() != QEvent::ShortcutOverride) return false;
        ereignis->accept();
        return true;
    }
};

}  // namespace

class AppTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { schliesst_setzen(false); }

    // A configured database file that has gone is not recreated empty behind the user's back.
    void fehlende_datenbank_data() {
        QTest::addColumn<bool>("neu_anlegen");
        QTest::newRow("Standardort") << false;
        QTest::newRow("dort neu anlegen") << true;
    }
    void fehlende_datenbank() {
        QFETCH(bool, neu_anlegen);
        Daten d;
        const fs::path weg = d.ordner.pfad() / "netz" / "provisionen.db";
        fs::create_directories(weg.parent_path());
        schreiben(d.einstellungen(), R"({"db_pfad": ")" + weg.string() + R"("})");
        int gefragt = 0;
        fs::path gefragt_fehlt, gefragt_standard;
        {
            App app([&](const fs::path& fehlt, const fs::path& standard) {
                ++gefragt;
                gefragt_fehlt = fehlt;
                gefragt_standard = standard;
                return neu_anlegen;
            });
            QCOMPARE(gefragt, 1);
            QCOMPARE(gefragt_fehlt, weg);
            QCOMPARE(gefragt_standard, d.ordner.pfad() / "provisionen.db");
            QCOMPARE(app.db().path(), neu_anlegen ? weg : d.ordner.pfad() / "provisionen.db");
            QCOMPARE(fs::exists(weg), neu_anlegen);
        }
        // An existing file is opened without a question.
        if (neu_anlegen) {
            App app([&](const fs::path&, const fs::path&) {
                ++gefragt;
                return false;
            });
            QCOMPARE(gefragt, 1);
            QCOMPARE(app.db().path(), weg);
        }
    }

    // A path that cannot be opened at all ends in a clear message and the default location.
    void unbrauchbare_datenbank() {
        Daten d;
        const fs::path datei = d.ordner.pfad() / "keinordner";
        schreiben(datei, "x");
        const fs::path unmoeglich = datei / "provisionen.db";
        schreiben(d.einstellungen(), R"({"db_pfad": ")" + unmoeglich.string() + R"("})");
        QString meldung;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            meldung = b->findChild<QLabel*>(QStringLiteral("text"))->text();
            QTest::keyClick(b, Qt::Key_Return);
        });
        App app([](const fs::path&, const fs::path&) { return true; });
        QCOMPARE(app.db().path(), d.ordner.pfad() / "provisionen.db");
        QVERIFY2(meldung.startsWith(QStringLiteral("Die Datenbank „")), qPrintable(meldung));
        QVERIFY(
            meldung.contains(QStringLiteral("verwendet stattdessen die Datenbank am Standardort")));
    }

    // Values of the wrong type in a hand-edited settings file do not stop the start.
    void einstellungen_falscher_art() {
        Daten d;
        schreiben(d.einstellungen(),
                  R"({"design": 5, "maximiert": "ja", "trenner": "breit", "fenster": 17,
                      "tipp_nr": -4, "db_pfad": false})");
        App app;
        QCOMPARE(DESIGN, QStringLiteral("modern"));
        QVERIFY(!app.rahmen()->maximiert());
        QCOMPARE(app.db().path(), d.ordner.pfad() / "provisionen.db");
    }

    // An error that escapes a command is logged and shown once; while closing only logged.
    void fehler_handler() {
        Daten d;
        App app;
        QString meldung;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            QCOMPARE(b->windowTitle(), QStringLiteral("Allgemeine Schutzverletzung"));
            meldung = b->findChild<QLabel*>(QStringLiteral("text"))->text();
            QTest::keyClick(b, Qt::Key_Return);
        });
        app.ausfuehren([] { throw std::runtime_error("Kaputt"); });
        QVERIFY(meldung.startsWith(
            QStringLiteral("Im Programm ist ein Fehler aufgetreten:\n\nKaputt\n\n"
                           "Details stehen in ")));
        const std::string log = test::datei_inhalt(d.ordner.pfad() / "fehler.log");
        QVERIFY(log.rfind("--- ", 0) == 0);
        QVERIFY(log.find(" Kelvaro\nstd::runtime_error: Kaputt\n") != std::string::npos);
        QVERIFY(log.ends_with("\n\n"));

        app.beenden();
        app.ausfuehren([] { throw std::logic_error("Beim Schließen"); });
        QVERIFY(!offen());
        QVERIFY(test::datei_inhalt(d.ordner.pfad() / "fehler.log").find("Beim Schließen") !=
                std::string::npos);
    }

    // Every key of the menus and the menu bar acts whatever widget of the main window has the
    // focus, pressed as a user does: in the search field, which has the focus at start, and in the
    // position table, each claiming the keys for its own editing (Ctrl+E is "end of line" in the
    // search field on Linux).
    // Behind an open dialog none of them acts, neither pressed in the dialog nor in the locked
    // window (Alt+F4 closes the dialog there, see alt_f4_beendet).
    void menuetasten_data() {
        QTest::addColumn<int>("taste");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("wirkung");
        const auto zeile = [](const char* name, Qt::Key taste, Qt::KeyboardModifiers mods,
                              const char* wirkung) {
            QTest::newRow(name) << int(taste) << int(mods) << QString::fromUtf8(wirkung);
        };
        zeile("Strg+N", Qt::Key_N, Qt::ControlModifier, "Dialog: Neue Abrechnung");
        zeile("Strg+O", Qt::Key_O, Qt::ControlModifier, "Dialog: Abrechnung öffnen");
        zeile("Strg+I", Qt::Key_I, Qt::ControlModifier,
              "dateien_oeffnen: Provisionsabrechnungen importieren");
        zeile("Strg+E", Qt::Key_E, Qt::ControlModifier, "Dialog: Abrechnungen exportieren");
        zeile("Strg+H", Qt::Key_H, Qt::ControlModifier, "Dialog: Händler verwalten");
        zeile("Strg+F", Qt::Key_F, Qt::ControlModifier, "Suchfeld");
        zeile("F1", Qt::Key_F1, Qt::NoModifier, "Dialog: Kurzanleitung");
        zeile("F2", Qt::Key_F2, Qt::NoModifier, "Dialog: Betrag ändern");
        zeile("F4", Qt::Key_F4, Qt::NoModifier, "Dialog: Auszahlung");
        zeile("Alt+D", Qt::Key_D, Qt::AltModifier, "Menü: Datei");
        zeile("Alt+B", Qt::Key_B, Qt::AltModifier, "Menü: Bearbeiten");
        zeile("Alt+H", Qt::Key_H, Qt::AltModifier, "Menü: Händler");
        zeile("Alt+F4", Qt::Key_F4, Qt::AltModifier, "beendet");
    }
    void menuetasten() {
        QFETCH(int, taste);
        QFETCH(int, mods);
        QFETCH(QString, wirkung);
        const auto t = static_cast<Qt::Key>(taste);
        const auto m = static_cast<Qt::KeyboardModifiers>(mods);
        for (const auto& [design, in_tabelle] :
             {std::pair{"modern", false}, std::pair{"modern", true}, std::pair{"win95", false},
              std::pair{"win95", true}}) {
            // Alt+F4 is the frame's own key in the win95 design only; in the modern design the
            // window system turns it into the close request.
            if (wirkung == QLatin1String("beendet") && design != std::string_view("win95"))
                continue;
            Daten d;
            std::ofstream(d.einstellungen()) << "{\"design\": \"" << design << "\"}";
            {
                Datenbank db(d.db());
                test::kleiner_monat(db);
            }
            test::FakeSystemdialoge systemdialoge;
            App app;
            app.show();
            QVERIFY(QTest::qWaitForWindowActive(&app));
            QCOMPARE(QApplication::focusWidget(), app.suchfeld());
            QWidget* fokus = app.suchfeld();
            if (in_tabelle) {
                // A click below the last row: the table takes the focus and nothing is selected.
                QWidget* flaeche = app.ptree()->viewport();
                QTest::mouseClick(flaeche, Qt::LeftButton, {}, QPoint(5, flaeche->height() - 3));
                QCOMPARE(QApplication::focusWidget(), app.ptree());
                QVERIFY(app.ptree()->selectionModel()->selectedRows().isEmpty());
                fokus = app.ptree();
            }
            Gierig gierig;
            fokus->installEventFilter(&gierig);
            auto* leiste = app.findChild<Menueleiste*>();
            // What a key did; a dialog it opened is cancelled, a menu closed.
            const auto beobachten = [&] {
                if (QWidget* b = oberstes()) {
                    const QString titel = b->windowTitle();
                    if (auto* a = dynamic_cast<Abbrechbar*>(b)) a->abbrechen();
                    return QStringLiteral("Dialog: ") + titel;
                }
                if (Leisteneintrag* k = leiste->offener_knopf()) {
                    leiste->schliessen();
                    return QStringLiteral("Menü: ") + k->text();
                }
                if (!systemdialoge.aufrufe.isEmpty()) return systemdialoge.aufrufe.takeFirst();
                if (app.schliesst()) return QStringLiteral("beendet");
                if (QApplication::focusWidget() == app.suchfeld() &&
                    (fokus != app.suchfeld() || app.suchfeld()->hasSelectedText()))
                    return QStringLiteral("Suchfeld");
                return QStringLiteral("nichts");
            };

            if (wirkung != QLatin1String("beendet")) {
                // Behind a dialog: the key in the dialog and in the locked window does nothing.
                QStringList dahinter;
                spaeter([&] {
                    QPointer<QWidget> box = aktiver_dialog();
                    QVERIFY(box);
                    for (QWidget* ziel : {QApplication::focusWidget(), fokus}) {
                        // A dialog the key opened would wait in its own loop: record and cancel.
                        QTimer::singleShot(0, qApp, [&] {
                            if (QWidget* b = oberstes(); b && b != box) dahinter << beobachten();
                        });
                        QTest::keyClick(ziel, t, m);
                        QCoreApplication::processEvents();
                        if (leiste->offener_knopf()) dahinter << beobachten();
                        if (!systemdialoge.aufrufe.isEmpty()) dahinter << beobachten();
                        if (app.schliesst()) dahinter << QStringLiteral("beendet");
                        if (QApplication::focusWidget() == app.suchfeld())
                            dahinter << QStringLiteral("Suchfeld");
                        if (!box || oberstes() != box) {
                            dahinter << QStringLiteral("Info geschlossen");
                            return;
                        }
                    }
                    QTest::keyClick(box, Qt::Key_Return);
                });
                info(&app, QStringLiteral("Info"), QStringLiteral("Offen"));
                QCOMPARE(dahinter.join(QLatin1Char('|')), QString());
                QTRY_VERIFY(!offen());
                QTRY_VERIFY(QApplication::activeWindow() == &app);
                // The closed box gives the focus to the main window itself; the user clicks back.
                if (in_tabelle)
                    QTest::mouseClick(app.ptree()->viewport(), Qt::LeftButton, {},
                                      QPoint(5, app.ptree()->viewport()->height() - 3));
                else
                    QTest::mouseClick(app.suchfeld(), Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), fokus);
            }

            // In the search field Ctrl+F shows itself by selecting the text typed there.
            if (fokus == app.suchfeld()) QTest::keyClicks(app.suchfeld(), QStringLiteral("Kraus"));
            QString gesehen;
            QTimer::singleShot(0, qApp, [&] { gesehen = beobachten(); });
            QTest::keyClick(QApplication::focusWidget(), t, m);
            QTRY_VERIFY(!gesehen.isEmpty());
            QCOMPARE(gesehen, wirkung);
            QTRY_VERIFY(!offen());
        }
    }

    // The settlement changed last is shown at start, with its title, dealers and sums.
    void monat_beim_start() {
        Daten d;
        test::KleinerMonat m;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            db.abrechnung_neu("September 2026");
            m = test::kleiner_monat(db);
        }
        App app;
        QCOMPARE(app.aid(), std::optional<std::int64_t>(m.aid));
        QCOMPARE(app.windowTitle(), QStringLiteral("Kelvaro - [Oktober 2026]"));
        QCOMPARE(app.status()->feld(QStringLiteral("info"))->text(),
                 QStringLiteral(" Abrechnung: Oktober 2026"));
        QCOMPARE(app.status()->feld(QStringLiteral("pos"))->text(),
                 QStringLiteral(" 7 Positionen"));
        QCOMPARE(app.ansicht(), ALLE);
        const auto& zeilen = app.hmodell()->zeilen();
        QCOMPARE(zeilen.front().text, std::string("(Alle Positionen)"));
        QCOMPARE(zeilen.front().anzahl, std::string("7"));
        QCOMPARE(app.positionen().size(), std::size_t{8});
    }

    // The dealer list's columns are as wide as their headings from the first start; the dealer
    // dialog opened from the tool bar shows the dealer chosen in the list, not the first one.
    void haendler_auf_auswahl() {
        Daten d;
        test::KleinerMonat m;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            m = test::kleiner_monat(db);
        }
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        for (int spalte = 0; spalte < app.hmodell()->columnCount(); ++spalte)
            QVERIFY2(
                app.htree()->columnWidth(spalte) >= app.htree()->header()->sectionSizeHint(spalte),
                qPrintable(app.hmodell()->headerData(spalte, Qt::Horizontal).toString()));
        const QModelIndex sued = app.hmodell()->index_von_wert(m.sued);
        QTest::mouseClick(app.htree()->viewport(), Qt::LeftButton, {},
                          app.htree()->visualRect(sued).center());
        QCOMPARE(app.ansicht(), m.sued);
        QString name;
        spaeter([&] {
            QWidget* dialog = aktiver_dialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QStringLiteral("haendler_dialog"));
            name = dialog->findChild<QLineEdit*>(QStringLiteral("name"))->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTest::mouseClick(app.findChild<QWidget*>(QStringLiteral("tb_Händler")), Qt::LeftButton);
        QCOMPARE(name, QStringLiteral("Mobilfunk Süd"));
    }

    // Choosing a dealer shows his positions; the search filters after the user pauses.
    void ansicht_und_suche() {
        Daten d;
        test::KleinerMonat m;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            m = test::kleiner_monat(db);
        }
        App app;
        const QModelIndex sued = app.hmodell()->index_von_wert(m.sued);
        app.htree()->selectionModel()->setCurrentIndex(
            sued, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(app.ansicht(), m.sued);
        QCOMPARE(app.pmodell()->rowCount(), 1);
        QCOMPARE(app.status()->feld(QStringLiteral("pos"))->text(), QStringLiteral(" 1 Position"));

        app.htree()->selectionModel()->setCurrentIndex(
            app.hmodell()->index_von_wert(ALLE),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClicks(app.suchfeld(), QStringLiteral("ute kra"));
        QCOMPARE(app.status()->feld(QStringLiteral("pos"))->text(),
                 QStringLiteral(" 7 Positionen"));
        QTRY_COMPARE(app.status()->feld(QStringLiteral("pos"))->text(),
                     QStringLiteral(" 1 Position"));
        app.suchfeld()->clear();
        QTRY_COMPARE(app.status()->feld(QStringLiteral("pos"))->text(),
                     QStringLiteral(" 7 Positionen"));
    }

    // Down in the search field goes on into the table: right after typing, the search applies
    // first, and the first row found becomes current and selected; Down again walks on in the
    // table.
    void pfeil_runter_aus_der_suche() {
        Daten d;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            test::kleiner_monat(db);
        }
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), app.suchfeld());
        QTest::keyClicks(app.suchfeld(), QStringLiteral("ute kra"));
        QTest::keyClick(app.suchfeld(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), app.ptree());
        QCOMPARE(app.status()->feld(QStringLiteral("pos"))->text(),
                 QStringLiteral(" 1 ausgewählt"));
        const QModelIndex erste = app.pmodell()->index(0, 0);
        QCOMPARE(app.ptree()->currentIndex().siblingAtColumn(0), erste);
        QCOMPARE(app.ptree()->selectionModel()->selectedRows(), QModelIndexList{erste});
        QTest::keyClick(app.ptree(), Qt::Key_Down);
        QVERIFY(app.ptree()->currentIndex().isValid());
        QVERIFY(app.ptree()->currentIndex().siblingAtColumn(0) != erste);
    }

    // F4 on a group: the percentage dialog's answer is applied to the group's open positions and,
    // when asked, stored as the dealer's rule; amounts set by hand stay.
    void prozent_auf_gruppe() {
        Daten d;
        test::KleinerMonat m;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            m = test::kleiner_monat(db);
        }
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        int gruppe = -1;
        for (std::size_t g = 0; g < app.pmodell()->gruppen().size(); ++g)
            if (app.pmodell()->gruppen()[g].name == "Handy Shop Nord · Aktivierung Vertrag")
                gruppe = static_cast<int>(g);
        QVERIFY(gruppe >= 0);
        app.ptree()->setFocus();
        app.ptree()->selectionModel()->setCurrentIndex(
            app.pmodell()->gruppen_index(gruppe),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            QCOMPARE(b->objectName(), QStringLiteral("prozent_dialog"));
            auto* feld = b->findChild<QLineEdit*>(QStringLiteral("prozent"));
            feld->selectAll();
            QTest::keyClicks(feld, QStringLiteral("50"));
            b->findChild<QCheckBox*>(QStringLiteral("merken"))->setChecked(true);
            QTest::keyClick(b, Qt::Key_Return);
        });
        QTest::keyClick(app.ptree(), Qt::Key_F4);
        QTRY_VERIFY(!offen());
        std::map<std::int64_t, Cent> betrag;
        for (const auto& p : app.positionen()) betrag[p.id] = p.betrag;
        QCOMPARE(betrag[m.pids[0]], Cent{6000});  // 120,00 € at 50 %
        QCOMPARE(betrag[m.pids[1]], Cent{7000});  // set by hand: kept
        QCOMPARE(app.db().regeln(m.nord).at("Aktivierung Vertrag"), 50.0);
    }

    // A closed settlement refuses the percentage with the German notice.
    void erledigt_sperrt() {
        Daten d;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            auto m = test::kleiner_monat(db);
            db.erledigt_setzen(m.aid, true);
        }
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QVERIFY(app.windowTitle().endsWith(QStringLiteral(" – erledigt]")));
        app.ptree()->setFocus();
        app.ptree()->selectionModel()->setCurrentIndex(
            app.pmodell()->gruppen_index(0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QString titel;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            titel = b->windowTitle();
            QTest::keyClick(b, Qt::Key_Return);
        });
        QTest::keyClick(app.ptree(), Qt::Key_F4);
        QTRY_COMPARE(titel, QStringLiteral("Abrechnung erledigt"));
    }

    // Alt+F4 in the win95 design ends the program through the frame, saving the geometry; with
    // a dialog open it cancels the dialog instead.
    void alt_f4_beendet() {
        Daten d;
        schreiben(d.einstellungen(), R"({"design": "win95", "fenster": "1000x600+20+30"})");
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            QTest::keyClick(b, Qt::Key_F4, Qt::AltModifier);
        });
        QVERIFY(!frage(&app, QStringLiteral("Frage"), QStringLiteral("Offen?")));
        QVERIFY(!app.schliesst());
        QTest::keyClick(&app, Qt::Key_F4, Qt::AltModifier);
        QTRY_VERIFY(app.beendet());
        const auto e = Einstellungen::parse(test::datei_inhalt(d.einstellungen()));
        QCOMPARE(QString::fromStdString(e.value("fenster", std::string())),
                 QStringLiteral("1000x600+20+30"));
        QCOMPARE(e.value("design", std::string()), std::string("win95"));
    }

    // The window system's close request (the modern design's Alt+F4) runs the same shutdown.
    void schliessen_ueber_fenster() {
        Daten d;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.close();
        QTRY_VERIFY(app.beendet());
        QVERIFY(fs::exists(d.einstellungen()));
    }

    // Tests answer the system's dialogs through the replaceable interface; the system's own
    // come back when the replacement goes.
    void systemdialoge_ersetzbar() {
        Systemdialoge* echt = &systemdialoge();
        {
            test::FakeSystemdialoge fake;
            fake.antworten = {{QStringLiteral("/tmp/a.csv"), QStringLiteral("/tmp/b.xlsx")},
                              {QStringLiteral("/tmp/ordner")}};
            QCOMPARE(&systemdialoge(), static_cast<Systemdialoge*>(&fake));
            QCOMPARE(systemdialoge().dateien_oeffnen(nullptr, QStringLiteral("Import"), {}, {}),
                     (QStringList{QStringLiteral("/tmp/a.csv"), QStringLiteral("/tmp/b.xlsx")}));
            QCOMPARE(systemdialoge().ordner_waehlen(nullptr, QStringLiteral("Ordner"), {}),
                     QStringLiteral("/tmp/ordner"));
            QVERIFY(systemdialoge()
                        .datei_speichern(nullptr, QStringLiteral("Sichern"), {}, {}, {})
                        .isEmpty());
            QCOMPARE(fake.aufrufe.size(), 3);
        }
        QCOMPARE(&systemdialoge(), echt);
    }

    // "Info über Kelvaro..." opens the about box from the "?" menu.
    void info_ueber_kelvaro() {
        Daten d;
        App app;
        QString titel;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            titel = b->windowTitle();
            QTest::keyClick(b, Qt::Key_Escape);
        });
        app.info_dialog();
        QVERIFY(titel.contains(QStringLiteral("Kelvaro")));
        QVERIFY(!offen());
    }

    // Ctrl+O: without settlements a notice; with them the list, whose choice is then shown.
    void abrechnung_oeffnen() {
        Daten d;
        std::int64_t september = 0;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            september = db.abrechnung_neu("September 2026");
            test::kleiner_monat(db);
        }
        App app;
        QCOMPARE(app.windowTitle(), QStringLiteral("Kelvaro - [Oktober 2026]"));
        QString titel;
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            titel = b->windowTitle();
            auto* liste = b->findChild<QTreeView*>(QStringLiteral("abrechnungen"));
            QVERIFY(liste);
            // The list is ordered by last change: September is the second row.
            liste->setCurrentIndex(liste->model()->index(1, 0));
            QTest::keyClick(b, Qt::Key_Return);
        });
        app.abrechnung_waehlen();
        QCOMPARE(titel, QStringLiteral("Abrechnung öffnen"));
        QCOMPARE(app.aid(), std::optional<std::int64_t>(september));
        QCOMPARE(app.windowTitle(), QStringLiteral("Kelvaro - [September 2026]"));
    }

    void vorschlag_titel_data() {
        QTest::addColumn<int>("jahr");
        QTest::addColumn<int>("monat");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("Oktober") << 2026 << 10 << QStringLiteral("September 2026");
        QTest::newRow("Januar") << 2027 << 1 << QStringLiteral("Dezember 2026");
        QTest::newRow("April") << 2026 << 4 << QStringLiteral("März 2026");
    }
    void vorschlag_titel() {
        QFETCH(int, jahr);
        QFETCH(int, monat);
        QFETCH(QString, erwartet);
        QCOMPARE(_vorschlag_titel(jahr, monat), erwartet);
    }

    // Ctrl+N asks for the title (trimmed; empty or cancelled creates nothing) and shows the new
    // settlement.
    void neue_abrechnung() {
        Daten d;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const auto tippen = [](const QString& text, bool abbrechen) {
            spaeter([text, abbrechen] {
                QWidget* b = aktiver_dialog();
                QVERIFY(b);
                auto* feld = b->findChild<QLineEdit*>(QStringLiteral("feld"));
                feld->selectAll();
                QTest::keyClicks(feld, text);
                QTest::keyClick(b, abbrechen ? Qt::Key_Escape : Qt::Key_Return);
            });
        };
        tippen(QStringLiteral("   "), false);
        QTest::keyClick(&app, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(!offen());
        tippen(QStringLiteral("x"), true);
        QTest::keyClick(&app, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(!offen());
        QVERIFY(app.db().abrechnungen().empty());
        tippen(QStringLiteral("  Oktober 2026 "), false);
        QTest::keyClick(&app, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(app.aid().has_value());
        QCOMPARE(app.db().abrechnung(*app.aid())->titel, std::string("Oktober 2026"));
        QCOMPARE(app.windowTitle(), QStringLiteral("Kelvaro - [Oktober 2026]"));
    }

    // Closing settles every open dealer position and locks the settlement; reopening can
    // release the positions again. Resetting and recomputing follow the dealers' rules.
    void erledigt_zuruecksetzen_neu_berechnen() {
        Daten d;
        test::KleinerMonat m;
        {
            Datenbank db(d.ordner.pfad() / "provisionen.db");
            m = test::kleiner_monat(db);
        }
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        const auto betrag = [&](std::int64_t pid) {
            for (const auto& p : app.positionen())
                if (p.id == pid) return p.betrag;
            return Cent{-1};
        };
        // Recompute: asked about the manual amount, "Nein, behalten" (the default) keeps it; then
        // the count is reported, and the amount kept.
        QStringList titel;
        spaeter([&] {
            QWidget* f = aktiver_dialog();
            QVERIFY(f);
            titel << f->windowTitle();
            test::beim_dialog(QStringLiteral("Neu berechnen"), [&](QWidget* i) {
                titel << i->findChild<QLabel*>(QStringLiteral("text"))->text();
                QTest::keyClick(i, Qt::Key_Return);
            });
            QTest::keyClick(f, Qt::Key_Return);
        });
        app.neu_berechnen();
        QCOMPARE(titel.value(0), QStringLiteral("Neu berechnen"));
        QCOMPARE(titel.value(1), QStringLiteral("0 Position(en) wurden neu berechnet, 1 von Hand "
                                                "geänderte Position(en) wurden behalten."));
        QCOMPARE(betrag(m.pids[1]), Cent{7000});
        // Reset the manual position to its dealer's rule (85 % of 80,00 €).
        app.ptree()->selectionModel()->setCurrentIndex(
            app.pmodell()->index_von_pid(m.pids[1]),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        app.zuruecksetzen();
        QCOMPARE(betrag(m.pids[1]), Cent{6800});

        // Close the settlement: every dealer position settled, changes refused; reopen and
        // release them.
        // Open positions were never exported, so the question defaults to "Nein": "Ja" is
        // clicked.
        spaeter([&] {
            QWidget* b = aktiver_dialog();
            QVERIFY(b);
            QTest::mouseClick(b->findChild<QPushButton*>(QStringLiteral("knopf_0")),
                              Qt::LeftButton);
        });
        app.erledigt_umschalten();
        QVERIFY(app.db().erledigt(m.aid).has_value());
        QVERIFY(app.windowTitle().endsWith(QStringLiteral(" – erledigt]")));
        for (const auto& p : app.positionen())
            if (p.haendler_id > 0) QVERIFY(p.abgerechnet.has_value());
        spaeter([&] {
            QWidget* erste = aktiver_dialog();
            QVERIFY(erste);
            QTest::keyClick(erste, Qt::Key_Return);
            test::beim_dialog(QStringLiteral("Wieder öffnen"), [](QWidget* zweite) {
                QTest::mouseClick(zweite->findChild<QPushButton*>(QStringLiteral("knopf_0")),
                                  Qt::LeftButton);
            });
        });
        app.erledigt_umschalten();
        QVERIFY(!app.db().erledigt(m.aid).has_value());
        for (const auto& p : app.positionen()) QVERIFY(!p.abgerechnet.has_value());
    }

    // Shutdown with a question open: the question goes first (its caller sees a cancel), then
    // the settings are saved with divider, geometry and maximised state.
    void beenden_schliesst_dialoge_und_speichert() {
        Daten d;
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.pw()->setSizes({333, 700});
        const QString geometrie = app.rahmen()->normale_geometrie();
        std::optional<bool> antwort;
        spaeter([&] {
            QVERIFY(aktiver_dialog());
            app.beenden();
        });
        antwort = frage(&app, QStringLiteral("Frage"), QStringLiteral("Wirklich?"));
        QCOMPARE(antwort, std::optional<bool>(false));
        QTRY_VERIFY(app.beendet());
        const auto e = Einstellungen::parse(test::datei_inhalt(d.einstellungen()));
        QCOMPARE(e.value("trenner", 0), 333);
        QCOMPARE(QString::fromStdString(e.value("fenster", std::string())), geometrie);
        QCOMPARE(e.value("maximiert", true), false);
        // Nothing opens any more once shutdown has begun.
        QVERIFY(!frage(&app, QStringLiteral("Frage"), QStringLiteral("Noch einmal?")));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_test.moc"
