// What the dialogs, message boxes and self-drawn menus ask of the window system, with the fake
// system installed: a borderless dialog (win95 design) is owned by its caller's window and has a
// taskbar entry of its own; the caller is never disabled (its title bar and border stay usable);
// a press in the caller's locked content brings the topmost dialog to the foreground and flashes
// it (Windows' own way with a modal window), a key only brings it forward; a menu is owned by the
// main window and gets no taskbar entry. In the modern design the system frame and Qt's transient
// parent do all of this: nothing is asked.
#define QTEST_QPA_MOUSE_HANDLING

#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/info.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win32.h>
#include <kelvaro/gui/win95.h>

#include <fake_fenstersystem.h>
#include <gui_hilfen.h>

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kelvaro::gui;
using kelvaro::gui::test::FakeFenstersystem;
using kelvaro::test::aktiver_dialog;
using kelvaro::test::im_dialog;
using Handle = win32::Handle;

namespace {

// Every toplevel the program asks about gets an inner handle as it first appears, and an outer
// one (GA_ROOT) apart from it, so that a helper asking with the inner handle is caught.
class System final : public FakeFenstersystem {
  public:
    static constexpr Handle AUSSEN = 0x10000;

    Handle innen(const QWidget* widget) override {
        const QWidget* w = widget ? widget->window() : nullptr;
        if (w && !innere.count(w)) {
            ++naechster_;
            fenster(w, naechster_, naechster_ + AUSSEN);
        }
        return FakeFenstersystem::innen(widget);
    }
    // The outer handle of a toplevel (given one now if it has none yet).
    Handle von(const QWidget* w) { return GetAncestor(innen(w), win32::GA_ROOT); }

  private:
    Handle naechster_ = 100;
};

// The caller: a main window stand-in with a button and an entry in its content.
struct Hauptfenster {
    QWidget fenster;
    QPushButton* knopf = new QPushButton(QStringLiteral("Inhalt"), &fenster);
    QLineEdit* feld = new QLineEdit(&fenster);
    Menueleiste* leiste = nullptr;
    int klicks = 0;

    Hauptfenster() {
        fenster.setObjectName(QStringLiteral("hauptfenster"));
        auto* l = new QVBoxLayout(&fenster);
        leiste = new Menueleiste(&fenster, &fenster);
        l->addWidget(leiste);
        l->addWidget(knopf);
        l->addWidget(feld);
        l->addStretch(1);
        leiste->menue(QStringLiteral("Datei")).add_command(QStringLiteral("Beenden"), [] {});
        QObject::connect(knopf, &QPushButton::clicked, [this] { ++klicks; });
        fenster.setGeometry(100, 50, 700, 500);
        fenster.show();
        fenster.activateWindow();
    }
};

// The fake system installed, the design chosen and the caller shown and active.
struct Aufbau {
    System s;
    FakeFenstersystem::Einsatz einsatz{s};
    std::unique_ptr<Hauptfenster> haupt;

    explicit Aufbau(bool klassisch) {
        design_setzen(klassisch ? QStringLiteral("win95") : QStringLiteral("modern"));
        KLASSISCH = klassisch;
        haupt = std::make_unique<Hauptfenster>();
    }
    ~Aufbau() {
        haupt.reset();
        design_setzen(QStringLiteral("modern"));
        KLASSISCH = false;
    }
    bool bereit() { return QTest::qWaitForWindowActive(&haupt->fenster); }
};

// A dialog of the base class with one button.
class Probe final : public ErgebnisDialog<int> {
  public:
    explicit Probe(QWidget* master) : ErgebnisDialog<int>(master, QStringLiteral("Probe")) {
        auto* knopf = new QPushButton(QStringLiteral("Fertig"), this);
        knopf->setObjectName(QStringLiteral("fertig"));
        hauptlayout()->addWidget(knopf);
        connect(knopf, &QPushButton::clicked, this, [this] { fertig(1); });
    }
};

// True if `aufrufe` is not empty and every one of them was for `h`.
bool nur(const std::vector<Handle>& aufrufe, Handle h) {
    return !aufrufe.empty() &&
           std::all_of(aufrufe.begin(), aufrufe.end(), [h](Handle a) { return a == h; });
}

// The kinds of window opened over the caller, each by the program's own call.
enum class Art { basis, info_dialog, meldung };

void oeffnen(Art art, QWidget* master) {
    switch (art) {
        case Art::basis:
            (new Probe(master))->zeigen();
            break;
        case Art::info_dialog:
            (new InfoDialog(master))->zeigen();
            break;
        case Art::meldung:
            warnung(master, QStringLiteral("Ungültiger Betrag"),
                    QStringLiteral("Bitte einen Betrag wie 12,50 eingeben."));
            break;
    }
}

}  // namespace

class SystemaufrufeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { kelvaro::test::plattform_hinweise_ausblenden(); }

    void init() {
        schliesst_setzen(false);
        QVERIFY(!offen());
    }

    // Opened over the caller in the win95 design: the taskbar entry first (the window is shown
    // again for the taskbar to notice), then the owner, both on the outer handles; the caller is
    // not disabled; closing asks nothing more of the system. In the modern design the dialog has
    // the system's frame and Qt's transient parent: the program asks the system for nothing.
    void dialog_beim_oeffnen_data() {
        QTest::addColumn<Art>("art");
        QTest::addColumn<bool>("klassisch");
        for (bool klassisch : {true, false}) {
            const char* design = klassisch ? "win95" : "modern";
            QTest::addRow("Dialog-Basis %s", design) << Art::basis << klassisch;
            QTest::addRow("Info-Dialog %s", design) << Art::info_dialog << klassisch;
            QTest::addRow("Meldung %s", design) << Art::meldung << klassisch;
        }
    }
    void dialog_beim_oeffnen() {
        QFETCH(Art, art);
        QFETCH(bool, klassisch);
        Aufbau a(klassisch);
        QVERIFY(a.bereit());
        System& s = a.s;
        const Handle aufrufer = s.von(&a.haupt->fenster);
        s.protokoll.clear();

        Handle h = 0;
        bool randlos = false;
        QStringList beim_oeffnen;
        im_dialog([&] {
            QWidget* dialog = aktiver_dialog();
            QVERIFY(dialog);
            beim_oeffnen = s.protokoll;
            randlos = dialog->windowFlags() & Qt::FramelessWindowHint;
            h = s.von(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        oeffnen(art, &a.haupt->fenster);
        QTRY_VERIFY(!offen());

        QVERIFY(h != 0);
        QCOMPARE(randlos, klassisch);
        QVERIFY(s.enable_aufrufe.empty());
        QVERIFY(s.geblinkt.empty());
        if (!klassisch) {
            QVERIFY(s.stil_geschrieben.empty());
            QVERIFY(s.besitzer.empty());
            return;
        }
        QCOMPARE(s.besitzer[h], aufrufer);
        QCOMPARE(s.stil_geschrieben.size(), std::size_t(1));
        QCOMPARE(s.stil_geschrieben.front().first, h);
        QVERIFY(s.exstil[h] & win32::WS_EX_APPWINDOW);
        QVERIFY(!(s.exstil[h] & win32::WS_EX_TOOLWINDOW));
        const auto stil = beim_oeffnen.indexOf(QStringLiteral("SetWindowLongW"));
        const auto besitzer = beim_oeffnen.indexOf(QStringLiteral("SetWindowLongPtrW"));
        QVERIFY(stil >= 0 && besitzer > stil);
        QCOMPARE(s.protokoll.count(QStringLiteral("SetWindowLongPtrW")), 1);
    }

    // A press in the caller's locked content does not reach it: the dialog is brought to the
    // foreground and to the top and flashed; a key or a wheel turn brings it forward without
    // flashing. Nothing is ever asked about the caller itself.
    void klick_in_den_aufrufer_data() {
        QTest::addColumn<bool>("klick");
        QTest::newRow("Mausklick") << true;
        QTest::newRow("Taste") << false;
    }
    void klick_in_den_aufrufer() {
        QFETCH(bool, klick);
        Aufbau a(true);
        QVERIFY(a.bereit());
        System& s = a.s;
        Hauptfenster& haupt = *a.haupt;
        const Handle aufrufer = s.von(&haupt.fenster);

        Handle h = 0;
        std::vector<Handle> vorn, oben, geblinkt;
        im_dialog([&] {
            QWidget* dialog = aktiver_dialog();
            QVERIFY(dialog);
            h = s.von(dialog);
            s.vordergrund.clear();
            s.nach_oben.clear();
            if (klick)
                QTest::mouseClick(haupt.knopf, Qt::LeftButton);
            else
                QTest::keyClick(haupt.feld, Qt::Key_A);
            vorn = s.vordergrund;
            oben = s.nach_oben;
            geblinkt = s.geblinkt;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        (new Probe(&haupt.fenster))->zeigen();
        QTRY_VERIFY(!offen());

        QCOMPARE(haupt.klicks, 0);
        QVERIFY(haupt.feld->text().isEmpty());
        // Press and release (or key press and release) each bring it forward; only the press
        // flashes it, once.
        QVERIFY(nur(vorn, h));
        QVERIFY(nur(oben, h));
        QCOMPARE(geblinkt, klick ? std::vector<Handle>{h} : std::vector<Handle>{});
        QVERIFY(std::find(s.vordergrund.begin(), s.vordergrund.end(), aufrufer) ==
                s.vordergrund.end());
    }

    // A box opened from a dialog belongs to that dialog, not to the main window; a press in the
    // dialog's content (locked by the box) brings the box forward and flashes it, not the dialog.
    void meldung_aus_einem_dialog() {
        Aufbau a(true);
        QVERIFY(a.bereit());
        System& s = a.s;
        Hauptfenster& haupt = *a.haupt;

        Handle dialog_h = 0, box_h = 0;
        Handle box_besitzer = 0;
        std::vector<Handle> geblinkt, vorn;
        im_dialog([&] {
            QWidget* dialog = aktiver_dialog();
            QVERIFY(dialog);
            dialog_h = s.von(dialog);
            im_dialog([&, dialog] {
                QWidget* box = aktiver_dialog();
                QVERIFY(box && box != dialog);
                box_h = s.von(box);
                box_besitzer = s.besitzer[box_h];
                s.geblinkt.clear();
                s.vordergrund.clear();
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fertig")),
                                  Qt::LeftButton);
                geblinkt = s.geblinkt;
                vorn = s.vordergrund;
                QTest::keyClick(box, Qt::Key_Return);
            });
            warnung(dialog, QStringLiteral("Hinweis"), QStringLiteral("Erst lesen."));
            if (dialog) QTest::keyClick(dialog, Qt::Key_Escape);
        });
        const auto ergebnis = (new Probe(&haupt.fenster))->zeigen();
        QTRY_VERIFY(!offen());

        QVERIFY(!ergebnis);  // the press on "Fertig" did not reach the dialog
        QVERIFY(box_h != 0 && dialog_h != 0 && box_h != dialog_h);
        QCOMPARE(box_besitzer, dialog_h);
        QCOMPARE(s.besitzer[dialog_h], s.von(&haupt.fenster));
        QCOMPARE(geblinkt, std::vector<Handle>{box_h});
        QVERIFY(nur(vorn, box_h));
    }

    // A menu opened by a click on the bar is owned by the main window and gets no taskbar entry
    // (it is a popup); opening it neither brings anything forward nor flashes.
    void menue_gehoert_dem_hauptfenster() {
        Aufbau a(true);
        QVERIFY(a.bereit());
        System& s = a.s;
        Hauptfenster& haupt = *a.haupt;
        const Handle aufrufer = s.von(&haupt.fenster);
        s.protokoll.clear();

        Leisteneintrag* datei = haupt.leiste->knopf(QStringLiteral("Datei"));
        QTest::mouseClick(datei, Qt::LeftButton, {}, datei->rect().center());
        Popup& menue = *datei->popup();
        QTRY_VERIFY(menue.offen());
        QWidget* fenster = menue.fenster();
        QVERIFY(fenster->windowFlags() & Qt::Popup);
        const Handle h = s.von(fenster);
        QCOMPARE(s.besitzer[h], aufrufer);
        QCOMPARE(s.protokoll.count(QStringLiteral("SetWindowLongPtrW")), 1);
        QVERIFY(s.stil_geschrieben.empty());
        QVERIFY(s.vordergrund.empty());
        QVERIFY(s.geblinkt.empty());
        menue.schliessen();
        QTRY_VERIFY(!menue.offen());
    }
};

QTEST_MAIN(SystemaufrufeTest)
#include "systemaufrufe_test.moc"
