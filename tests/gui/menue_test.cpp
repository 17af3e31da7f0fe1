// The self-drawn menus on real widgets: a main window with the program's bar above a push-button,
// driven through the window system (mouse events take the same path as real ones, so the menu's
// grab decides who gets them).
#define QTEST_QPA_MOUSE_HANDLING
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <gui_hilfen.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace kelvaro::gui;
using Zustand = Popup::Zustand;

namespace {

// The main window: the bar with the program's four menus (abridged), a push-button below it.
class Hauptfenster : public QWidget {
  public:
    Hauptfenster() {
        setObjectName(QStringLiteral("hauptfenster"));
        auto* spalte = new QVBoxLayout(this);
        spalte->setContentsMargins(0, 0, 0, 0);
        leiste = new Menueleiste(this, this);
        spalte->addWidget(leiste);
        knopf = new QPushButton(QStringLiteral("Darunter"), this);
        spalte->addWidget(knopf);
        spalte->addStretch(1);

        Popup& datei = leiste->menue(QStringLiteral("Datei"));
        datei.add_command(QStringLiteral("Neue Abrechnung..."), merken("neu"),
                          QStringLiteral("Strg+N"));
        datei.add_command(QStringLiteral("Abrechnung öffnen..."), merken("oeffnen"),
                          QStringLiteral("Strg+O"));
        datei.add_separator();
        datei.add_command(QStringLiteral("Exportieren..."), merken("exportieren"),
                          QStringLiteral("Strg+E"), Zustand::disabled);
        datei.add_separator();
        datei.add_command(QStringLiteral("Beenden"), merken("beenden"), QStringLiteral("Alt+F4"));

        Popup& bearbeiten = leiste->menue(QStringLiteral("Bearbeiten"));
        bearbeiten.add_command(QStringLiteral("Betrag ändern..."), merken("betrag"),
                               QStringLiteral("F2"));
        bearbeiten.add_command(QStringLiteral("Auf Regel zurücksetzen"), merken("zurueck"));

        // Its first row disabled, as when nothing is selected.
        Popup& haendler = leiste->menue(QStringLiteral("Händler"));
        haendler.add_command(QStringLiteral("Kennung des Eintrags zuordnen..."), merken("kennung"),
                             {}, Zustand::disabled);
        haendler.add_command(QStringLiteral("Händler verwalten..."), merken("haendler"),
                             QStringLiteral("Strg+H"));

        Popup& hilfe = leiste->menue(QStringLiteral("?"), -1);
        hilfe.add_command(QStringLiteral("Kurzanleitung"), merken("hilfe"), QStringLiteral("F1"));

        resize(480, 300);
        move(40, 40);
    }

    std::function<void()> merken(const char* name) {
        return [this, name] { gelaufen << QString::fromLatin1(name); };
    }
    Leisteneintrag* eintrag(const char* text) const {
        return leiste->knopf(QString::fromUtf8(text));
    }
    Popup& menue(const char* text) const { return *eintrag(text)->popup(); }

    Menueleiste* leiste = nullptr;
    QPushButton* knopf = nullptr;
    QStringList gelaufen;
};

QColor pixel(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

// The rows of an open menu that are drawn highlighted.
QList<int> hervorgehoben(const Popup& popup) {
    QList<int> zeilen;
    for (int i = 0; QWidget* z = popup.zeile(i); ++i)
        if (pixel(z, {1, 1}) == SEL_BG) zeilen << i;
    return zeilen;
}

void designs_als_daten() {
    QTest::addColumn<QString>("design");
    QTest::newRow("win95") << QStringLiteral("win95");
    QTest::newRow("modern") << QStringLiteral("modern");
}

}  // namespace

class MenueTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<Hauptfenster> w;

    // Builds the main window in the design and shows it.
    // The pointer enters the window. Two moves: the first may land where the last one of an
    // earlier window ended, and a move that does not move is dropped.
    void zeiger_hinein() {
        QTest::mouseMove(w.get(), {w->width() - 2, w->height() - 2});
        QTest::mouseMove(w.get(), {w->width() - 3, w->height() - 3});
    }

    bool aufbauen(const QString& design = QStringLiteral("win95")) {
        design_setzen(design);
        w = std::make_unique<Hauptfenster>();
        w->show();
        w->activateWindow();
        return QTest::qWaitForWindowActive(w.get());
    }

  private slots:
    void initTestCase() { kelvaro::test::plattform_hinweise_ausblenden(); }

    void cleanup() {
        w.reset();
        design_setzen(QStringLiteral("win95"));
    }

    // The row sizes come from the text and the design's margins; separators are 8-pixel strips;
    // the window takes the widest row plus its border.
    void masse_data() { designs_als_daten(); }
    void masse() {
        QFETCH(QString, design);
        QVERIFY(aufbauen(design));
        Popup& datei = w->menue("Datei");
        w->leiste->oeffnen(w->eintrag("Datei"));
        QWidget* f = datei.fenster();
        QVERIFY(f);
        QVERIFY(f->windowFlags() & Qt::Popup);
        QVERIFY(f->testAttribute(Qt::WA_NoMouseReplay));

        const QFontMetrics fm(FONT());
        const int rand_y = MODERN ? 4 : 2;
        const int rahmen = MODERN ? 1 : 2;
        int breiteste = 0;
        for (const Menueeintrag& e : datei.eintraege()) {
            if (e.art != Menueeintrag::Art::befehl) continue;
            int b = 18 + fm.horizontalAdvance(e.label) + 18;
            if (!e.accelerator.isEmpty()) b += 12 + fm.horizontalAdvance(e.accelerator) + 12;
            breiteste = std::max(breiteste, b);
        }
        QCOMPARE(f->width(), breiteste + 2 * rahmen);
        const auto trenner = f->findChildren<QWidget*>(QStringLiteral("menue_trenner"));
        QCOMPARE(trenner.size(), 2);
        for (QWidget* t : trenner) {
            QCOMPARE(t->height(), 8);
            QCOMPARE(t->width(), f->width() - 2 * rahmen);
        }
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(datei.zeile(i)->height(), fm.height() + 2 * rand_y);
            QCOMPARE(datei.zeile(i)->width(), f->width() - 2 * rahmen);
        }
        QVERIFY(!datei.zeile(4));
        QCOMPARE(f->height(), 4 * (fm.height() + 2 * rand_y) + 2 * 8 + 2 * rahmen);

        // Opened at the entry's lower left corner.
        Leisteneintrag* e = w->eintrag("Datei");
        QCOMPARE(f->pos(), e->mapToGlobal(QPoint(0, e->height())));

        // Border and background of the design.
        const QImage bild = f->grab().toImage();
        if (MODERN) {
            QCOMPARE(bild.pixelColor(0, 0), RAND);
            QCOMPARE(bild.pixelColor(f->width() - 1, f->height() - 1), RAND);
            QCOMPARE(bild.pixelColor(1, 1), WHITE);
        } else {
            QCOMPARE(bild.pixelColor(0, 0), HILITE);
            QCOMPARE(bild.pixelColor(1, 1), LIGHT);
            QCOMPARE(bild.pixelColor(f->width() - 1, f->height() - 1), DARK);
            QCOMPARE(bild.pixelColor(f->width() - 2, f->height() - 2), SHADOW);
            QCOMPARE(bild.pixelColor(2, 2), FACE);
        }
        // The disabled row's text is grey, the others' black.
        auto hat_farbe = [](QWidget* z, const QColor& c) {
            const QImage b = z->grab().toImage();
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x)
                    if (b.pixelColor(x, y) == c) return true;
            return false;
        };
        QVERIFY(hat_farbe(datei.zeile(2), SHADOW));
        QVERIFY(!hat_farbe(datei.zeile(2), DARK));
        QVERIFY(hat_farbe(datei.zeile(0), DARK));
    }

    // The opening point is moved into the screen: x = max(0, min(x, screen width − menu width)),
    // likewise y.
    void klemmen_data() {
        QTest::addColumn<QPoint>("vomRand");   // negative: from the right / bottom edge
        QTest::addColumn<QPoint>("erwartet");  // -1: ends at the edge; -2: as requested
        QTest::newRow("20 px vor dem rechten Rand") << QPoint(-20, 100) << QPoint(-1, -2);
        QTest::newRow("unten rechts") << QPoint(-5, -5) << QPoint(-1, -1);
        QTest::newRow("links oben ausserhalb") << QPoint(-100000, -100000) << QPoint(0, 0);
        QTest::newRow("mitten") << QPoint(30, 40) << QPoint(-2, -2);
    }
    void klemmen() {
        QFETCH(QPoint, vomRand);
        QFETCH(QPoint, erwartet);
        QWidget root;
        Popup menue(&root);
        menue.add_command(QStringLiteral("Betrag ändern..."), {}, QStringLiteral("F2"));
        menue.add_command(QStringLiteral("Auf Regel zurücksetzen"));
        const QRect schirm = QGuiApplication::primaryScreen()->availableGeometry();
        auto achse = [](int wert, int anfang, int laenge) {
            return wert == -100000 ? -50 : wert < 0 ? anfang + laenge + wert : anfang + wert;
        };
        const int x = achse(vomRand.x(), schirm.left(), schirm.width());
        const int y = achse(vomRand.y(), schirm.top(), schirm.height());
        menue.tk_popup(x, y);
        QWidget* f = menue.fenster();
        QVERIFY(f);
        auto ziel = [](int soll, int wert, int anfang, int laenge, int groesse) {
            return soll == -2 ? wert : soll == -1 ? anfang + laenge - groesse : anfang;
        };
        QCOMPARE(f->x(), ziel(erwartet.x(), x, schirm.left(), schirm.width(), f->width()));
        QCOMPARE(f->y(), ziel(erwartet.y(), y, schirm.top(), schirm.height(), f->height()));
        QVERIFY(f->geometry().right() <= schirm.right());
        QVERIFY(f->geometry().bottom() <= schirm.bottom());
    }

    // Up and Down over rows given as "n" (normal) or "d" (disabled), separators between them
    // never count.
    void schritte_data() {
        QTest::addColumn<QString>("zeilen");
        QTest::addColumn<QString>("tasten");  // U = Up, D = Down
        QTest::addColumn<int>("aktiv");       // -2: not looked at
        QTest::addColumn<bool>("sichtbar");   // the marked row is drawn highlighted
        QTest::newRow("Down: erste freie") << "dnnd"
                                           << "D" << 1 << true;
        QTest::newRow("Up: letzte freie") << "dnnd"
                                          << "U" << 2 << true;
        QTest::newRow("Down weiter") << "dnnd"
                                     << "DD" << 2 << true;
        QTest::newRow("Down am Ende: von vorn") << "dnnd"
                                                << "DDD" << 1 << true;
        QTest::newRow("Up am Anfang: von hinten") << "dnnd"
                                                  << "UUU" << 2 << true;
        QTest::newRow("gesperrte in der Mitte") << "ndn"
                                                << "DD" << 2 << true;
        QTest::newRow("Up zurueck") << "ndn"
                                    << "DDU" << 0 << true;
        QTest::newRow("nur eine Zeile") << "n"
                                        << "DDUD" << 0 << true;
        QTest::newRow("alle gesperrt: Down") << "dd"
                                             << "D" << -2 << false;
        QTest::newRow("alle gesperrt: Up") << "ddd"
                                           << "U" << -2 << false;
        QTest::newRow("keine Zeilen") << ""
                                      << "DU" << -1 << false;
    }
    void schritte() {
        QFETCH(QString, zeilen);
        QFETCH(QString, tasten);
        QFETCH(int, aktiv);
        QFETCH(bool, sichtbar);
        QWidget root;
        Popup menue(&root);
        for (QChar z : zeilen) {
            menue.add_separator();
            menue.add_command(QStringLiteral("Zeile"), {}, {},
                              z == u'd' ? Zustand::disabled : Zustand::normal);
        }
        menue.tk_popup(100, 100);
        QCOMPARE(menue.aktiv(), -1);
        for (QChar t : tasten)
            QTest::keyClick(menue.fenster(), t == u'D' ? Qt::Key_Down : Qt::Key_Up);
        if (aktiv != -2) QCOMPARE(menue.aktiv(), aktiv);
        QCOMPARE(hervorgehoben(menue), sichtbar ? QList<int>{aktiv} : QList<int>{});
        // Return on a disabled or missing row does nothing.
        if (!sichtbar) {
            QTest::keyClick(menue.fenster(), Qt::Key_Return);
            QVERIFY(menue.offen());
        }
    }

    // Running a row: Return and keypad Enter run the marked row, nothing marked does nothing; the
    // command runs only once the menu window is gone and its grab released.
    void ausfuehren_data() {
        QTest::addColumn<Qt::Key>("taste");
        QTest::addColumn<Qt::KeyboardModifiers>("zusatz");
        QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers();
        QTest::newRow("Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void ausfuehren() {
        QFETCH(Qt::Key, taste);
        QFETCH(Qt::KeyboardModifiers, zusatz);
        QVERIFY(aufbauen());
        Popup& datei = w->menue("Datei");
        QPointer<QWidget> fenster;
        bool fenster_weg = false;
        datei.add_command(QStringLiteral("Prüfen"), [&] {
            fenster_weg = !datei.offen() && (!fenster || !fenster->isVisible()) &&
                          !QApplication::activePopupWidget() && !w->leiste->offener_knopf();
        });
        w->leiste->oeffnen(w->eintrag("Datei"));
        fenster = datei.fenster();

        QTest::keyClick(fenster, taste, zusatz);
        QVERIFY(datei.offen());
        QCoreApplication::processEvents();
        QVERIFY(w->gelaufen.isEmpty());

        QTest::keyClick(fenster, Qt::Key_Up);
        QCOMPARE(datei.aktiv(), 4);
        QTest::keyClick(fenster, taste, zusatz);
        QVERIFY(!datei.offen());
        QVERIFY(!fenster_weg);  // not yet: it waits for the event loop
        QTRY_VERIFY(fenster_weg);
    }

    // The mouse: the row under the pointer is marked, a release on it runs it; a release on a
    // disabled row or on a separator does nothing.
    void maus_in_menue() {
        QVERIFY(aufbauen());
        Popup& datei = w->menue("Datei");
        w->leiste->oeffnen(w->eintrag("Datei"));

        QTest::mouseMove(datei.zeile(1));
        QCOMPARE(datei.aktiv(), 1);
        QCOMPARE(hervorgehoben(datei), QList<int>{1});
        QTest::mouseMove(datei.zeile(2));  // disabled: marked, not highlighted
        QCOMPARE(datei.aktiv(), 2);
        QCOMPARE(hervorgehoben(datei), QList<int>{});

        QTest::mouseClick(datei.zeile(2), Qt::LeftButton);
        QWidget* trenner = datei.fenster()->findChild<QWidget*>(QStringLiteral("menue_trenner"));
        QTest::mouseClick(trenner, Qt::LeftButton);
        QTest::mouseClick(datei.zeile(0), Qt::RightButton);
        QVERIFY(datei.offen());
        QCoreApplication::processEvents();
        QVERIFY(w->gelaufen.isEmpty());

        QTest::mouseClick(datei.zeile(3), Qt::LeftButton);
        QVERIFY(!datei.offen());
        QTRY_COMPARE(w->gelaufen, QStringList{QStringLiteral("beenden")});
    }

    // Escape closes the menu and the bar entry looks as before.
    void escape_data() { designs_als_daten(); }
    void escape() {
        QFETCH(QString, design);
        QVERIFY(aufbauen(design));
        Leisteneintrag* datei = w->eintrag("Datei");
        const QImage vorher = datei->grab().toImage();
        QTest::mouseClick(datei, Qt::LeftButton);
        QVERIFY(datei->popup()->offen());
        QCOMPARE(w->leiste->offener_knopf(), datei);
        QCOMPARE(pixel(datei, {0, 0}), SEL_BG);

        QTest::keyClick(datei->popup()->fenster(), Qt::Key_Escape);
        QVERIFY(!datei->popup()->offen());
        QVERIFY(!w->leiste->offener_knopf());
        QCOMPARE(datei->grab().toImage(), vorher);
    }

    // Bar entries under the pointer while no menu is open: win95 rises, modern turns light grey.
    void schweben_data() { designs_als_daten(); }
    void schweben() {
        QFETCH(QString, design);
        QVERIFY(aufbauen(design));
        Leisteneintrag* datei = w->eintrag("Datei");
        const QImage flach = datei->grab().toImage();
        QCOMPARE(flach.pixelColor(0, 0), FACE);

        zeiger_hinein();
        QTest::mouseMove(datei);
        const QImage ueber = datei->grab().toImage();
        if (MODERN) {
            QCOMPARE(ueber.pixelColor(0, 0), LIGHT);
            QCOMPARE(ueber.pixelColor(datei->width() - 1, datei->height() - 1), LIGHT);
        } else {
            QCOMPARE(ueber.pixelColor(0, 0), HILITE);
            QCOMPARE(ueber.pixelColor(datei->width() - 1, datei->height() - 1), SHADOW);
            QCOMPARE(ueber.pixelColor(2, 2), FACE);
        }
        QTest::mouseMove(w->knopf);
        QCOMPARE(datei->grab().toImage(), flach);
    }

    // With "Datei" open, the pointer moving onto "Bearbeiten" opens it; a press on the open entry
    // closes it; moving over the open entry itself changes nothing.
    void entlang_der_leiste() {
        QVERIFY(aufbauen());
        Leisteneintrag* datei = w->eintrag("Datei");
        Leisteneintrag* bearbeiten = w->eintrag("Bearbeiten");
        QTest::mouseClick(datei, Qt::LeftButton);
        QPointer<QWidget> erstes = datei->popup()->fenster();
        QTest::mouseMove(datei, {3, 3});
        QCOMPARE(datei->popup()->fenster(), erstes.data());

        QTest::mouseMove(bearbeiten);
        QVERIFY(!datei->popup()->offen());
        QVERIFY(bearbeiten->popup()->offen());
        QCOMPARE(w->leiste->offener_knopf(), bearbeiten);
        QCOMPARE(pixel(datei, {3, 3}), FACE);
        QCOMPARE(pixel(bearbeiten, {3, 3}), SEL_BG);
        QCOMPARE(QApplication::activePopupWidget(), bearbeiten->popup()->fenster());

        // The pointer on a menu row marks it; the menu stays.
        QTest::mouseMove(bearbeiten->popup()->zeile(1));
        QCOMPARE(bearbeiten->popup()->aktiv(), 1);

        QTest::mouseClick(bearbeiten, Qt::LeftButton);
        QVERIFY(!bearbeiten->popup()->offen());
        QVERIFY(!w->leiste->offener_knopf());
        QVERIFY(!QApplication::activePopupWidget());

        // Pressed on the entry, dragged onto a row and released there: the row runs.
        QTest::mousePress(datei, Qt::LeftButton);
        QVERIFY(datei->popup()->offen());
        QTest::mouseMove(datei->popup()->zeile(0));
        QTest::mouseRelease(datei->popup()->zeile(0), Qt::LeftButton);
        QVERIFY(!datei->popup()->offen());
        QTRY_COMPARE(w->gelaufen, QStringList{QStringLiteral("neu")});
    }

    // Left and Right go along the bar, wrapping at both ends; a context menu ignores them.
    void links_rechts_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("taste");
        QTest::addColumn<QString>("ziel");
        QTest::newRow("Right auf ? -> Datei") << "?" << int(Qt::Key_Right) << "Datei";
        QTest::newRow("Left auf Datei -> ?") << "Datei" << int(Qt::Key_Left) << "?";
        QTest::newRow("Right auf Datei") << "Datei" << int(Qt::Key_Right) << "Bearbeiten";
        QTest::newRow("Left auf Händler") << "Händler" << int(Qt::Key_Left) << "Bearbeiten";
    }
    void links_rechts() {
        QFETCH(QString, start);
        QFETCH(int, taste);
        QFETCH(QString, ziel);
        QVERIFY(aufbauen());
        Popup& von = *w->leiste->knopf(start)->popup();
        w->leiste->oeffnen(w->leiste->knopf(start));
        QTest::keyClick(von.fenster(), Qt::Key(taste));
        QVERIFY(!von.offen());
        QCOMPARE(w->leiste->offener_knopf(), w->leiste->knopf(ziel));
        QVERIFY(w->leiste->knopf(ziel)->popup()->offen());
    }
    void links_rechts_im_kontextmenue() {
        QWidget root;
        Popup menue(&root);
        menue.add_command(QStringLiteral("Betrag ändern..."));
        menue.tk_popup(50, 50);
        QWidget* f = menue.fenster();
        QTest::keyClick(f, Qt::Key_Right);
        QTest::keyClick(f, Qt::Key_Left);
        QVERIFY(menue.offen());
        QCOMPARE(menue.fenster(), f);
        QVERIFY(!menue.leiste());
    }

    // Alt plus the underlined letter opens the menu with its first enabled row marked, from any
    // window, also switching from another open menu; "?" has no letter.
    void alt_buchstaben() {
        QVERIFY(aufbauen());
        QTest::keyClick(w->knopf, Qt::Key_D, Qt::AltModifier);
        Popup& datei = w->menue("Datei");
        QVERIFY(datei.offen());
        QCOMPARE(datei.aktiv(), 0);
        QCOMPARE(datei.eintraege()[0].label, QStringLiteral("Neue Abrechnung..."));
        QCOMPARE(hervorgehoben(datei), QList<int>{0});

        QTest::keyClick(datei.fenster(), Qt::Key_H, Qt::AltModifier);
        QVERIFY(!datei.offen());
        Popup& haendler = w->menue("Händler");
        QVERIFY(haendler.offen());
        QCOMPARE(haendler.aktiv(), 1);  // the first row is disabled
        QCOMPARE(w->leiste->offener_knopf(), w->eintrag("Händler"));

        // The same letter again reopens the menu; the bar still shows it open.
        QTest::keyClick(haendler.fenster(), Qt::Key_H, Qt::AltModifier);
        QVERIFY(haendler.offen());
        QCOMPARE(w->leiste->offener_knopf(), w->eintrag("Händler"));
        QCOMPARE(pixel(w->eintrag("Händler"), {3, 3}), SEL_BG);

        QTest::keyClick(haendler.fenster(), Qt::Key_Escape);
        QStringList tasten;
        for (QShortcut* s : w->findChildren<QShortcut*>())
            tasten << s->key().toString(QKeySequence::PortableText);
        tasten.sort();
        QCOMPARE(tasten, (QStringList{"Alt+B", "Alt+D", "Alt+H"}));
        QCOMPARE(w->eintrag("?")->underline(), -1);
    }

    // While a modal dialog is open, neither Alt+D nor the bar opens a menu.
    void modal_gesperrt() {
        QVERIFY(aufbauen());
        QWidget dialog;
        dialog.setWindowTitle(QStringLiteral("Dialog"));
        {
            Sperre sperre(w.get(), &dialog);
            QTest::keyClick(w->knopf, Qt::Key_D, Qt::AltModifier);
            w->leiste->oeffnen(w->eintrag("Bearbeiten"));
            QVERIFY(!w->menue("Datei").offen());
            QVERIFY(!w->menue("Bearbeiten").offen());
            QVERIFY(!w->leiste->offener_knopf());
        }
        QTest::keyClick(w->knopf, Qt::Key_D, Qt::AltModifier);
        QVERIFY(w->menue("Datei").offen());
    }

    // A press outside closes the menu and ends there: the button under it is not clicked.
    void klick_aussen_data() {
        QTest::addColumn<bool>("kontextmenue");
        QTest::newRow("Leistenmenü") << false;
        QTest::newRow("Kontextmenü") << true;
    }
    void klick_aussen() {
        QFETCH(bool, kontextmenue);
        QVERIFY(aufbauen());
        QSignalSpy geklickt(w->knopf, &QPushButton::clicked);
        Popup kontext(w.get());
        kontext.add_command(QStringLiteral("Betrag ändern..."), w->merken("betrag"));
        Popup& menue = kontextmenue ? kontext : w->menue("Datei");
        if (kontextmenue)
            kontext.tk_popup(w->mapToGlobal(QPoint(300, 150)).x(),
                             w->mapToGlobal(QPoint(300, 150)).y());
        else
            w->leiste->oeffnen(w->eintrag("Datei"));
        QVERIFY(menue.offen());
        const QPoint punkt(w->knopf->width() - 5, 5);  // right of the "Datei" menu
        QVERIFY(!menue.fenster()->geometry().contains(w->knopf->mapToGlobal(punkt)));

        QTest::mouseClick(w->knopf, Qt::LeftButton, {}, punkt);
        QVERIFY(!menue.offen());
        QVERIFY(!w->leiste->offener_knopf());
        QCoreApplication::processEvents();
        QCOMPARE(geklickt.count(), 0);
        QVERIFY(w->gelaufen.isEmpty());

        // The next click reaches the button as usual.
        QTest::mouseClick(w->knopf, Qt::LeftButton, {}, punkt);
        QCOMPARE(geklickt.count(), 1);
    }

    // Switching to another program closes an open menu; while the application keeps the focus
    // the menu stays.
    void fokuswache() {
        QVERIFY(aufbauen());
        Popup& datei = w->menue("Datei");
        w->leiste->oeffnen(w->eintrag("Datei"));
        auto* wache = datei.fenster()->findChild<QTimer*>();
        QVERIFY(wache);
        QCOMPARE(wache->interval(), 250);
        QSignalSpy geprueft(wache, &QTimer::timeout);
        QTRY_VERIFY(geprueft.count() >= 2);
        QVERIFY(datei.offen());

        QApplication::setActiveWindow(nullptr);
        QTRY_VERIFY(!datei.offen());
        QVERIFY(!w->leiste->offener_knopf());
    }

    // A bar destroyed with a menu open takes its menus and their window along cleanly.
    void abbau_bei_offenem_menue() {
        QVERIFY(aufbauen());
        w->leiste->oeffnen(w->eintrag("Datei"));
        QPointer<QWidget> fenster = w->menue("Datei").fenster();
        QVERIFY(fenster);
        w.reset();
        QCoreApplication::processEvents();
        QVERIFY(!fenster);
        QVERIFY(!QApplication::activePopupWidget());
    }
};

QTEST_MAIN(MenueTest)
#include "menue_test.moc"
