// The program tour: where the bubble and the red frame stand, stepping with keys and buttons, the
// lock over the main window, the Windows modality (the owner is usable again before the bubble
// goes, on every way the tour ends), targets that are missing or hidden, a main window that closes
// or goes while the tour runs, and the eleven steps over the real main window.
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/rundgang.h>
#include <kelvaro/gui/win32.h>
#include <kelvaro/gui/win95.h>

#include <daten_ordner.h>
#include <fake_fenstersystem.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace kelvaro::gui;
using kelvaro::gui::test::FakeFenstersystem;
using kelvaro::test::Daten;
using Handle = kelvaro::gui::win32::Handle;

Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// A main window stand-in: a button at the top, one at the bottom and a hidden one.
struct Hauptfenster {
    QWidget fenster;
    QPushButton* oben = new QPushButton(QStringLiteral("Oben"), &fenster);
    QPushButton* unten = new QPushButton(QStringLiteral("Unten"), &fenster);
    QPushButton* versteckt = new QPushButton(QStringLiteral("Versteckt"), &fenster);
    int klicks = 0;

    Hauptfenster() {
        auto* l = new QVBoxLayout(&fenster);
        l->addWidget(oben);
        l->addStretch(1);
        l->addWidget(versteckt);
        l->addWidget(unten);
        versteckt->hide();
        QObject::connect(oben, &QPushButton::clicked, [this] { ++klicks; });
        fenster.setGeometry(40, 30, 700, 520);
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    }

    std::vector<RundgangSchritt> schritte() {
        return {{[this] { return oben; }, QStringLiteral("Eins"), QStringLiteral("Der erste.")},
                {[this] { return unten; }, QStringLiteral("Zwei"),
                 QStringLiteral("Der zweite,\n\nmit einem Absatz.")},
                {[this] { return oben; }, QStringLiteral("Drei"), QStringLiteral("Der letzte.")}};
    }
};

QRect global(const QWidget* w) {
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

// The area the bubble is kept in: the main window on its screen.
QRect bereich(const QWidget* haupt) {
    return global(haupt) & haupt->screen()->availableGeometry();
}

// The tour's bubble once it is the active window (its keys act only then).
QWidget* aktive_blase(const Rundgang& tour) {
    QWidget* b = tour.blase();
    if (!b || !QTest::qWaitFor([b] { return QApplication::activeWindow() == b; })) return nullptr;
    return b;
}

QString text_von(QWidget* blase, const char* name) {
    auto* l = blase->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

QPushButton* knopf_von(QWidget* blase, const char* name) {
    return blase->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The real main window in a fresh data folder, in the given design, shown.
struct Programm {
    Daten d;
    std::unique_ptr<App> app;
    explicit Programm(const QString& design) {
        std::ofstream(d.einstellungen()) << "{\"design\": \"" << design.toStdString() << "\"}";
        app = std::make_unique<App>();
        app->show();
    }
};

// Gives every window of the tour a handle of its own as it appears, so that owners can be read.
class Fenstersystem final : public FakeFenstersystem {
  public:
    static constexpr Handle HAUPT = 1;

    Handle innen(const QWidget* fenster) override {
        const QWidget* w = fenster ? fenster->window() : nullptr;
        if (w && !innere.count(w) && w->objectName().startsWith(QStringLiteral("rundgang_")))
            innere[w] = ++naechster_;
        return FakeFenstersystem::innen(fenster);
    }

  private:
    Handle naechster_ = 100;
};

// Records, at the moment the tour's bubble is hidden, whether the main window was usable.
class Beobachter : public QObject {
  public:
    explicit Beobachter(const FakeFenstersystem& s) : s_(s) { qApp->installEventFilter(this); }
    ~Beobachter() override { qApp->removeEventFilter(this); }
    QList<bool> beim_verbergen;

  protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if (ereignis->type() == QEvent::Hide &&
            objekt->objectName() == QStringLiteral("rundgang_blase"))
            beim_verbergen.append(s_.ist_an(Fenstersystem::HAUPT));
        return false;
    }

  private:
    const FakeFenstersystem& s_;
};

}  // namespace

class RundgangTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        schliesst_setzen(false);
        design_setzen(QStringLiteral("win95"));
    }
    void cleanup() {
        schliesst_setzen(false);
        QTRY_VERIFY(!offen());
    }

    void blasen_position_data() {
        QTest::addColumn<std::optional<QRect>>("ziel");
        QTest::addColumn<QSize>("blase");
        QTest::addColumn<QRect>("bereich");
        QTest::addColumn<QPoint>("erwartet");
        const QRect fenster(0, 0, 1000, 700);
        const QSize blase(300, 150);
        QTest::newRow("unter dem Ziel")
            << std::optional(QRect(100, 100, 80, 30)) << blase << fenster << QPoint(100, 142);
        // Its bottom exactly at the window's: still below, then kept 8 pixels inside.
        QTest::newRow("unten bündig mit dem Fenster")
            << std::optional(QRect(100, 508, 80, 30)) << blase << fenster << QPoint(100, 542);
        QTest::newRow("nah am unteren Rand: darüber")
            << std::optional(QRect(100, 600, 80, 30)) << blase << fenster << QPoint(100, 438);
        // Its top exactly at the window's: still above, then kept 8 pixels inside.
        QTest::newRow("darüber, oben bündig")
            << std::optional(QRect(100, 162, 80, 530)) << blase << fenster << QPoint(100, 8);
        QTest::newRow("passt weder darunter noch darüber: 40 rechts und unten")
            << std::optional(QRect(50, 100, 80, 500)) << blase << fenster << QPoint(90, 140);
        QTest::newRow("kleines Fenster: 40 versetzt, im Fenster gehalten")
            << std::optional(QRect(50, 100, 80, 30)) << blase << QRect(0, 0, 400, 250)
            << QPoint(90, 92);
        QTest::newRow("rechter Rand")
            << std::optional(QRect(900, 100, 80, 30)) << blase << fenster << QPoint(692, 142);
        QTest::newRow("Ziel links außerhalb")
            << std::optional(QRect(-50, 100, 80, 30)) << blase << fenster << QPoint(8, 142);
        QTest::newRow("Fenster versetzt auf dem Bildschirm")
            << std::optional(QRect(300, 150, 80, 30)) << blase << QRect(200, 100, 1000, 700)
            << QPoint(300, 192);
        QTest::newRow("Fenster kleiner als die Blase: rechter und unterer Rand gewinnen")
            << std::optional(QRect(10, 10, 20, 20)) << blase << QRect(0, 0, 200, 100)
            << QPoint(-108, -58);
        QTest::newRow("ohne Ziel: in der Mitte")
            << std::optional<QRect>() << blase << QRect(100, 50, 1000, 700) << QPoint(450, 325);
    }
    void blasen_position() {
        QFETCH(std::optional<QRect>, ziel);
        QFETCH(QSize, blase);
        QFETCH(QRect, bereich);
        QFETCH(QPoint, erwartet);
        QCOMPARE(kelvaro::gui::blasen_position(ziel, blase, bereich), erwartet);
    }

    void markierung_rechnen_data() {
        QTest::addColumn<QRect>("ziel");
        QTest::addColumn<QList<QRect>>("erwartet");
        QTest::newRow("Knopf") << QRect(100, 50, 40, 20)
                               << QList<QRect>{QRect(97, 47, 46, 3), QRect(97, 70, 46, 3),
                                               QRect(97, 50, 3, 20), QRect(140, 50, 3, 20)};
        QTest::newRow("ohne Höhe: mindestens ein Pixel")
            << QRect(10, 10, 0, 0)
            << QList<QRect>{QRect(7, 7, 6, 3), QRect(7, 10, 6, 3), QRect(7, 10, 3, 1),
                            QRect(10, 10, 3, 1)};
    }
    void markierung_rechnen() {
        QFETCH(QRect, ziel);
        QFETCH(QList<QRect>, erwartet);
        const auto r = kelvaro::gui::markierung_rechnen(ziel);
        QCOMPARE(QList<QRect>(r.begin(), r.end()), erwartet);
    }

    // Step 1 at once: frame around the target, the bubble below it, the texts and buttons; the
    // last step: "Fertig" and no "Beenden"; a target near the bottom gets its bubble above it.
    void anzeige() {
        Hauptfenster h;
        Rundgang tour(&h.fenster, h.schritte());
        QVERIFY(tour.laeuft());
        QCOMPARE(tour.nr(), 0);
        QWidget* b = aktive_blase(tour);
        QVERIFY(b);
        QCOMPARE(text_von(b, "titel"), QStringLiteral("Eins"));
        QCOMPARE(text_von(b, "text"), QStringLiteral("Der erste."));
        QCOMPARE(text_von(b, "schritt"), QStringLiteral("Schritt 1 von 3"));
        QVERIFY(!knopf_von(b, "zurueck")->isEnabled());
        QVERIFY(knopf_von(b, "beenden"));
        QCOMPARE(knopf_von(b, "weiter")->text(), QStringLiteral("Weiter >"));
        QVERIFY(knopf_von(b, "weiter")->isDefault());
        // Footer from the right: "Weiter >", 4 pixels, "< Zurück", 8 pixels, "Beenden".
        QCOMPARE(knopf_von(b, "weiter")->x() - knopf_von(b, "zurueck")->geometry().right() - 1, 4);
        QCOMPARE(knopf_von(b, "zurueck")->x() - knopf_von(b, "beenden")->geometry().right() - 1, 8);

        const auto rahmen = kelvaro::gui::markierung_rechnen(global(h.oben));
        QList<QRect> gezeigt;
        for (QWidget* r : tour.markierung()) {
            QVERIFY(r->isVisible());
            gezeigt.append(r->geometry());
        }
        QCOMPARE(gezeigt, QList<QRect>(rahmen.begin(), rahmen.end()));
        QCOMPARE(b->pos(),
                 kelvaro::gui::blasen_position(global(h.oben), b->size(), bereich(&h.fenster)));
        QCOMPARE(b->y(), global(h.oben).bottom() + 1 + 12);

        tour.weiter();
        b = aktive_blase(tour);
        QVERIFY(b);
        QCOMPARE(b->geometry().bottom() + 1 + 12, global(h.unten).top());
        QVERIFY(text_von(b, "text").contains(QStringLiteral("\n\n")));

        tour.weiter();
        b = aktive_blase(tour);
        QVERIFY(b);
        QCOMPARE(text_von(b, "schritt"), QStringLiteral("Schritt 3 von 3"));
        QCOMPARE(knopf_von(b, "weiter")->text(), QStringLiteral("Fertig"));
        QVERIFY(!knopf_von(b, "beenden"));
        QVERIFY(knopf_von(b, "zurueck")->isEnabled());
    }

    // Keys and buttons of the bubble, each row from step 1.
    void schritte_data() {
        QTest::addColumn<QStringList>("aktionen");
        QTest::addColumn<int>("nr");
        QTest::addColumn<bool>("laeuft");
        QTest::newRow("Eingabetaste") << QStringList{"Return"} << 1 << true;
        QTest::newRow("Enter des Ziffernblocks") << QStringList{"Enter"} << 1 << true;
        QTest::newRow("Pfeil rechts zweimal") << QStringList{"Rechts", "Rechts"} << 2 << true;
        QTest::newRow("vor und zurück") << QStringList{"Rechts", "Rechts", "Links"} << 1 << true;
        QTest::newRow("zurück auf dem ersten Schritt") << QStringList{"Links"} << 0 << true;
        QTest::newRow("Knöpfe Weiter und Zurück")
            << QStringList{"weiter", "weiter", "zurueck"} << 1 << true;
        QTest::newRow("Esc") << QStringList{"Escape"} << 0 << false;
        QTest::newRow("Beenden") << QStringList{"weiter", "beenden"} << 1 << false;
        QTest::newRow("Fertig auf dem letzten Schritt")
            << QStringList{"Return", "Return", "weiter"} << 2 << false;
        QTest::newRow("Eingabetaste auf dem letzten Schritt")
            << QStringList{"Return", "Return", "Return"} << 2 << false;
    }
    void schritte() {
        QFETCH(QStringList, aktionen);
        QFETCH(int, nr);
        QFETCH(bool, laeuft);
        Hauptfenster h;
        Rundgang tour(&h.fenster, h.schritte());
        const QPointer<QWidget> erste = tour.blase();
        const QHash<QString, Qt::Key> tasten{{"Return", Qt::Key_Return},
                                             {"Enter", Qt::Key_Enter},
                                             {"Rechts", Qt::Key_Right},
                                             {"Links", Qt::Key_Left},
                                             {"Escape", Qt::Key_Escape}};
        for (const QString& a : aktionen) {
            QWidget* b = aktive_blase(tour);
            QVERIFY2(b, qPrintable(a));
            if (tasten.contains(a))
                QTest::keyClick(b, tasten.value(a));
            else
                knopf_von(b, a.toLatin1().constData())->click();
        }
        QCOMPARE(tour.nr(), nr);
        QCOMPARE(tour.laeuft(), laeuft);
        if (laeuft) {
            QVERIFY(aktive_blase(tour));
            QCOMPARE(text_von(tour.blase(), "schritt"),
                     QStringLiteral("Schritt %1 von 3").arg(nr + 1));
            QCOMPARE(tour.markierung().size(), 4);
        } else {
            QVERIFY(!tour.blase());
            QVERIFY(tour.markierung().isEmpty());
        }
        // Every bubble and frame shown before the last one is deleted.
        QTRY_COMPARE(h.fenster.findChildren<QWidget*>(QStringLiteral("rundgang_blase")).size(),
                     laeuft ? 1 : 0);
        QTRY_COMPARE(h.fenster.findChildren<QWidget*>(QStringLiteral("rundgang_rahmen")).size(),
                     laeuft ? 4 : 0);
        if (aktionen.size() > 1 || !laeuft) QTRY_VERIFY(!erste);
    }

    // While the tour runs the window's content is locked and the bubble is the topmost modal
    // window; afterwards the content answers again and the window is active.
    void sperre() {
        Hauptfenster h;
        Rundgang tour(&h.fenster, h.schritte());
        QVERIFY(aktive_blase(tour));
        QCOMPARE(oberstes(), tour.blase());
        QTest::mouseClick(h.oben, Qt::LeftButton);
        QCOMPARE(h.klicks, 0);
        QVERIFY(aktive_blase(tour));
        tour.weiter();
        QVERIFY(aktive_blase(tour));
        QCOMPARE(oberstes(), tour.blase());
        QVERIFY(gesperrt(h.oben));

        QTest::keyClick(tour.blase(), Qt::Key_Escape);
        QVERIFY(!tour.laeuft());
        QVERIFY(!offen());
        QVERIFY(!gesperrt(h.oben));
        QTRY_COMPARE(QApplication::activeWindow(), &h.fenster);
        QTest::mouseClick(h.oben, Qt::LeftButton);
        QCOMPARE(h.klicks, 1);
        tour.beenden();  // twice is harmless
        QVERIFY(!tour.laeuft());
    }

    // Windows: the main window is disabled once, owns every bubble and frame, and is enabled
    // again before the bubble is hidden, however the tour ends. An owner disabled by someone
    // else stays disabled.
    void windows_modal_data() {
        QTest::addColumn<QString>("ende");
        QTest::addColumn<bool>("schon_gesperrt");
        for (const char* e : {"Escape", "Fertig", "Schließen", "Löschen"})
            QTest::newRow(e) << QString::fromUtf8(e) << false;
        QTest::newRow("Besitzer schon gesperrt") << QStringLiteral("Escape") << true;
    }
    void windows_modal() {
        QFETCH(QString, ende);
        QFETCH(bool, schon_gesperrt);
        Fenstersystem s;
        FakeFenstersystem::Einsatz einsatz(s);
        Hauptfenster h;
        s.fenster(&h.fenster, Fenstersystem::HAUPT);
        if (schon_gesperrt) s.bedienbar[Fenstersystem::HAUPT] = false;
        Beobachter beobachter(s);
        auto* tour = new Rundgang(&h.fenster, h.schritte());
        const QPointer<Rundgang> lebt(tour);
        QVERIFY(!s.ist_an(Fenstersystem::HAUPT));
        for (int schritt = 0; schritt < 2; ++schritt) {
            QWidget* b = aktive_blase(*tour);
            QVERIFY(b);
            QCOMPARE(s.besitzer[win32::hwnd(b)], Fenstersystem::HAUPT);
            for (QWidget* r : tour->markierung())
                QCOMPARE(s.besitzer[win32::hwnd(r)], Fenstersystem::HAUPT);
            QVERIFY(!s.ist_an(Fenstersystem::HAUPT));
            if (schritt == 0) QTest::keyClick(b, Qt::Key_Return);
        }
        if (ende == QStringLiteral("Escape")) {
            QTest::keyClick(tour->blase(), Qt::Key_Escape);
        } else if (ende == QStringLiteral("Fertig")) {
            tour->weiter();
            QVERIFY(aktive_blase(*tour));
            knopf_von(tour->blase(), "weiter")->click();
        } else if (ende == QStringLiteral("Schließen")) {
            // What the main window's shutdown does with every open window.
            tour->blase()->close();
        } else {
            delete tour;
        }
        QVERIFY(!lebt || !lebt->laeuft());
        // The bubbles of earlier steps went while the tour still held the window; the last one
        // only after the window was usable again.
        QVERIFY(!beobachter.beim_verbergen.isEmpty());
        QCOMPARE(beobachter.beim_verbergen.takeLast(), !schon_gesperrt);
        QVERIFY(!beobachter.beim_verbergen.contains(true));
        QCOMPARE(s.ist_an(Fenstersystem::HAUPT), !schon_gesperrt);
        using Aufrufe = std::vector<std::pair<Handle, bool>>;
        const Aufrufe erwartet =
            schon_gesperrt ? Aufrufe{}
                           : Aufrufe{{Fenstersystem::HAUPT, false}, {Fenstersystem::HAUPT, true}};
        QVERIFY(s.enable_aufrufe == erwartet);
        QTRY_VERIFY(h.fenster.findChildren<QWidget*>(QStringLiteral("rundgang_blase")).isEmpty());
    }

    // A target that is missing, hidden or gone gets no frame and a bubble in the middle of the
    // window; the tour goes on from there.
    void ziel_fehlt_data() {
        QTest::addColumn<int>("art");
        QTest::newRow("keine Funktion") << 0;
        QTest::newRow("kein Widget") << 1;
        QTest::newRow("verborgen") << 2;
        QTest::newRow("inzwischen gelöscht") << 3;
    }
    void ziel_fehlt() {
        QFETCH(int, art);
        Hauptfenster h;
        QPointer<QWidget> geloescht = new QLabel(&h.fenster);
        delete geloescht.data();
        std::function<QWidget*()> ziel;
        if (art == 1) ziel = [] { return nullptr; };
        if (art == 2) ziel = [&h] { return h.versteckt; };
        if (art == 3) ziel = [geloescht] { return geloescht.data(); };
        auto schritte = h.schritte();
        schritte.insert(schritte.begin(), {ziel, QStringLiteral("Ohne"), QStringLiteral("Nichts")});
        Rundgang tour(&h.fenster, schritte);
        QWidget* b = aktive_blase(tour);
        QVERIFY(b);
        QVERIFY(tour.markierung().isEmpty());
        QCOMPARE(b->pos(),
                 kelvaro::gui::blasen_position(std::nullopt, b->size(), bereich(&h.fenster)));
        QTest::keyClick(b, Qt::Key_Return);
        QVERIFY(aktive_blase(tour));
        QCOMPARE(tour.nr(), 1);
        QCOMPARE(tour.markierung().size(), 4);
        QTest::keyClick(tour.blase(), Qt::Key_Left);
        QVERIFY(aktive_blase(tour));
        QVERIFY(tour.markierung().isEmpty());
    }

    // The main window closes or goes while the tour runs: the next step is not shown, the tour
    // ends and its windows and lock go with it.
    void hauptfenster_schliesst_data() {
        QTest::addColumn<QString>("wie");
        QTest::newRow("Schließ-Markierung") << QStringLiteral("markierung");
        QTest::newRow("Fenster verborgen") << QStringLiteral("verborgen");
        QTest::newRow("Fenster gelöscht") << QStringLiteral("geloescht");
    }
    void hauptfenster_schliesst() {
        QFETCH(QString, wie);
        auto h = std::make_unique<Hauptfenster>();
        QPointer<Rundgang> tour = new Rundgang(&h->fenster, h->schritte());
        const QPointer<QWidget> blase = tour->blase();
        QVERIFY(aktive_blase(*tour));
        if (wie == QStringLiteral("geloescht")) {
            h.reset();
            QVERIFY(!tour);
            QVERIFY(!blase);
            QVERIFY(!offen());
            return;
        }
        if (wie == QStringLiteral("markierung"))
            schliesst_setzen(true);
        else
            h->fenster.hide();
        tour->weiter();
        QVERIFY(!tour->laeuft());
        QCOMPARE(tour->nr(), 0);
        QVERIFY(!tour->blase());
        QVERIFY(!offen());
        QTRY_VERIFY(!blase);
        QTRY_VERIFY(h->fenster.findChildren<QWidget*>(QStringLiteral("rundgang_rahmen")).isEmpty());
    }

    // Nothing to show: a hidden main window or no steps end the tour at once.
    void nichts_zu_zeigen() {
        Hauptfenster h;
        Rundgang leer(&h.fenster, {});
        QVERIFY(!leer.laeuft());
        QVERIFY(!leer.blase());
        h.fenster.hide();
        Rundgang verborgen(&h.fenster, h.schritte());
        QVERIFY(!verborgen.laeuft());
        QVERIFY(!offen());
    }

    // The eleven steps over the real main window, in both designs: each target exists and is
    // shown, and the tour walks through all of them and ends.
    void hauptfenster_data() {
        QTest::addColumn<QString>("design");
        QTest::newRow("win95") << QStringLiteral("win95");
        QTest::newRow("modern") << QStringLiteral("modern");
    }
    void hauptfenster() {
        QFETCH(QString, design);
        Programm p(design);
        App& app = *p.app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const auto schritte = rundgang_schritte(app);
        QStringList titel;
        for (const auto& s : schritte) titel << s.titel;
        QCOMPARE(titel, (QStringList{"Willkommen zum Rundgang!", "Händler", "Neue Abrechnung",
                                     "Dateien importieren", "Händlerliste", "Positionen prüfen",
                                     "Auszahlung in Prozent", "Exportieren", "Summen", "Suchen",
                                     "Das war's!"}));
        QWidget* erstes = design == QStringLiteral("win95")
                              ? static_cast<QWidget*>(app.rahmen()->titelleiste())
                              : static_cast<QWidget*>(app.menueleiste());
        const QList<QWidget*> ziele{erstes,
                                    app.tb().at(QStringLiteral("Händler")),
                                    app.tb().at(QStringLiteral("Neu")),
                                    app.tb().at(QStringLiteral("Import")),
                                    app.f_h(),
                                    app.f_p(),
                                    app.b_prozent(),
                                    app.tb().at(QStringLiteral("Export")),
                                    app.status(),
                                    app.suchrahmen(),
                                    app.menueleiste()->knopf(QStringLiteral("?"))};
        for (int i = 0; i < 11; ++i) {
            QWidget* z = schritte[static_cast<std::size_t>(i)].ziel();
            QVERIFY2(z && z == ziele[i], qPrintable(titel[i]));
            QVERIFY2(z->isVisible(), qPrintable(titel[i]));
        }
        QVERIFY(schritte.back().text.endsWith(QStringLiteral("Viel Erfolg mit Kelvaro!")));

        Rundgang tour(&app, schritte);
        for (int i = 0; i < 11; ++i) {
            QWidget* b = aktive_blase(tour);
            QVERIFY2(b, qPrintable(titel[i]));
            QCOMPARE(tour.markierung().value(0)->geometry(),
                     kelvaro::gui::markierung_rechnen(global(ziele[i]))[0]);
            QVERIFY(bereich(&app).contains(b->geometry()));
            QTest::keyClick(b, Qt::Key_Return);
        }
        QVERIFY(!tour.laeuft());
        QVERIFY(!offen());
        app.beenden();
        QTRY_VERIFY(app.beendet());
    }

    // Alt+F4 in the bubble ends the tour, not the program.
    void alt_f4() {
        Programm p(QStringLiteral("win95"));
        App& app = *p.app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        Rundgang tour(&app, rundgang_schritte(app));
        QWidget* b = aktive_blase(tour);
        QVERIFY(b);
        QTest::keyClick(b, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(!tour.laeuft());
        QVERIFY(!app.schliesst());
        QVERIFY(!offen());
        app.beenden();
        QTRY_VERIFY(app.beendet());
    }

    // The program is quit while the tour runs: the tour ends before anything else closes, and
    // nothing goes wrong on the way.
    void beenden_waehrend_rundgang() {
        Programm p(QStringLiteral("modern"));
        App& app = *p.app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const QPointer<Rundgang> tour = new Rundgang(&app, rundgang_schritte(app));
        QVERIFY(aktive_blase(*tour));
        QTest::keyClick(tour->blase(), Qt::Key_Return);
        QVERIFY(aktive_blase(*tour));
        const QPointer<QWidget> blase = tour->blase();
        app.beenden();
        QTRY_VERIFY(app.beendet());
        QVERIFY(!tour || !tour->laeuft());
        QTRY_VERIFY(!blase);
        QVERIFY(!offen());
        QVERIFY(!std::filesystem::exists(p.d.ordner.pfad() / "fehler.log"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RundgangTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "rundgang_test.moc"
