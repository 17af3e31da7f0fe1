// The guidance of the main window: the setup wizard on a fresh profile and what its result does
// (settlement, import, tour), the wizard closed midway staying due, the tip of the day at start
// and its saved counter, and dialogs due at start waiting for the one that is open.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/assistent.h>
#include <kelvaro/gui/dialogs/tipp.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rundgang.h>

#include <daten_ordner.h>
#include <fake_systemdialoge.h>
#include <gui_hilfen.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>

#include <fstream>

using namespace kelvaro;
using namespace kelvaro::gui;
using kelvaro::test::Daten;
namespace fs = std::filesystem;

namespace {

template <class D>
D* offener_dialog(App& app) {
    for (D* d : app.findChildren<D*>())
        if (d->isVisible()) return d;
    return nullptr;
}

}  // namespace

class FuehrungTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { schliesst_setzen(false); }
    void cleanup() { App::start_hilfen = false; }

    // A fresh profile opens the wizard; closed midway it is not marked done, so it comes again.
    void assistent_beim_ersten_start() {
        Daten d;
        App::start_hilfen = true;
        test::FakeSystemdialoge system;
        App app;
        app.show();
        // The wizard waits in its own loop: a timer closes it from inside that loop.
        bool gesehen = false;
        QTimer uhr;
        uhr.setInterval(10);
        connect(&uhr, &QTimer::timeout, [&] {
            if (auto* a = offener_dialog<Einrichtungsassistent>(app)) {
                gesehen = true;
                a->destroy();
            }
        });
        uhr.start();
        QTRY_VERIFY(gesehen);
        QTRY_VERIFY(!offen());
        QVERIFY(!config::lies_bool(config::load(), "assistent_erledigt", false));
        QVERIFY(!offener_dialog<TippDesTages>(app));
    }

    // The wizard's result: the settlement is created and shown, its files imported with the
    // report, the wizard marked done, and the tour started when chosen.
    void assistent_ergebnis() {
        Daten d;
        const fs::path liste = d.ordner.pfad() / "KW41.csv";
        std::ofstream(liste, std::ios::binary)
            << "Zeitraum;Vergütungsart;Unterhändler;Haendlernummer;Aktiv;Rufnummer;IMEI_SN;"
               "Kundenvorname;Kundename;Tarif;Betrag\n"
               "2026.10.01-2026.10.07;Aktivierung;111;;02.10.2026;0151;35;Eva;Berg;Allnet;12,00\n";
        test::FakeSystemdialoge system;
        App app;
        app.show();
        QPointer<Einrichtungsassistent> a;
        bool bericht = false;
        auto* uhr = new QTimer(&app);
        uhr->setInterval(10);
        connect(uhr, &QTimer::timeout, [&] {
            if (!a) a = offener_dialog<Einrichtungsassistent>(app);
            if (a && a->isVisible()) {
                switch (a->nr()) {
                    case 2:
                        if (app.db().haendler_liste().empty()) {
                            a->v_name()->setText(QStringLiteral("Nord"));
                            a->v_fn()->setText(QStringLiteral("111"));
                            a->_haendler_dazu();
                            return;
                        }
                        break;
                    case 3:
                        a->dateien().append(QString::fromStdString(liste.string()));
                        break;
                    case 4:
                        a->v_rundgang()->setChecked(true);
                        break;
                    default:
                        break;
                }
                a->_weiter();
                return;
            }
            if (QWidget* b = oberstes();
                b && b->windowTitle() == QStringLiteral("Import abgeschlossen")) {
                bericht = true;
                QTest::keyClick(b, Qt::Key_Escape);
            }
        });
        uhr->start();
        app.assistent();
        QTRY_VERIFY(bericht);
        QVERIFY(app.aid());
        QCOMPARE(app.positionen().size(), std::size_t{1});
        QVERIFY(app.positionen().front().haendler_id > 0);
        QVERIFY(config::lies_bool(config::load(), "assistent_erledigt", false));
        QTRY_VERIFY(app._rundgang());
        app.beenden();
        QTRY_VERIFY(app.beendet());
        QVERIFY(!app._rundgang());
    }

    // With dealers the start shows the tip of the day (unless switched off) and saves its
    // counter; a dialog due at start waits until the open one is answered.
    void tipp_beim_start_wartet() {
        Daten d;
        {
            Datenbank db(d.db());
            Haendler h;
            h.name = "Nord";
            db.haendler_speichern(h, {});
        }
        App::start_hilfen = true;
        App app;
        app.show();
        // A box opened before the tip is due: the tip waits for it. The boxes wait in their own
        // loops, so a timer answers them from inside.
        // "Answered" is the click on OK: the box's own wait may end a moment after the tip, which
        // may open as soon as the box is gone.
        bool beantwortet = false, tipp_zu_frueh = false, tipp_gesehen = false, bild = false;
        QTimer::singleShot(0, &app, [&] {
            info(&app, QStringLiteral("Vorher"), QStringLiteral("Erst diese Meldung."));
        });
        QElapsedTimer zeit;
        zeit.start();
        QTimer uhr;
        uhr.setInterval(10);
        connect(&uhr, &QTimer::timeout, [&] {
            if (auto* tipp = offener_dialog<TippDesTages>(app)) {
                tipp_zu_frueh |= !beantwortet;
                tipp_gesehen = true;
                bild = tipp->bild_ok();
                tipp->abbrechen();
            } else if (QWidget* b = oberstes();
                       b && b->windowTitle() == QStringLiteral("Vorher") && zeit.elapsed() > 800) {
                beantwortet = test::klicken(b, QStringLiteral("OK"));
            }
        });
        uhr.start();
        QTRY_VERIFY_WITH_TIMEOUT(tipp_gesehen, 10000);
        QTRY_VERIFY(!offen());
        QVERIFY(!tipp_zu_frueh);
        QVERIFY(bild);
        QCOMPARE(config::lies_zahl(config::load(), "tipp_nr", -1, -1, 100), std::int64_t{1});
    }

    void kein_tipp_wenn_abgeschaltet() {
        Daten d;
        std::ofstream(d.einstellungen())
            << R"({"tipps_beim_start": false, "assistent_erledigt": true})";
        App::start_hilfen = true;
        App app;
        app.show();
        QVERIFY(test::nach_zeitgebern({600}));  // past the start's 500 ms for the tip
        QVERIFY(!offen());
    }
};

QTEST_MAIN(FuehrungTest)
#include "fuehrung_test.moc"
