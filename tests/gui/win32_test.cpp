// The Windows helpers: neutral on other systems, and the calls they make against a recording
// window system.
#include <kelvaro/gui/win32.h>

#include <QTest>
#include <QWidget>

#include <memory>

#include "fake_fenstersystem.h"

using namespace kelvaro::gui;
using kelvaro::gui::test::FakeFenstersystem;
using win32::Handle;

namespace {

// Handles above 2^32, as 64-bit Windows hands them out.
constexpr Handle GROSS_INNEN = (Handle{1} << 40) + 0x10;
// Above 2^32 as well; the owner in handle_in_voller_breite adds 0x100000000 to it, so both outer
// handles cut to 32 bits would give the same 0x1234 and the owner check would pass by accident.
constexpr Handle GROSS_AUSSEN = (Handle{0x7fff} << 32) + 0x1234;

}  // namespace

// Each slot builds its own FakeFenstersystem, so no recorded call, style or owner carries over
// from one test to the next.
class Win32Test : public QObject {
    Q_OBJECT

  private slots:
    void neutral_data();
    void neutral();
    void ohne_systemfenster();
    void handle_in_voller_breite();
    void taskleisteneintrag_data();
    void taskleisteneintrag();
    void taskleisteneintrag_zweimal();
    void nativ_verschieben();
    void nativ_verschieben_post_scheitert();
    void modal_sperrt_und_gibt_frei();
    void modal_laesst_gesperrten_besitzer();
    void modal_verschachtelt();
    void modal_ohne_sperren();
    void modal_besitzer_vorher_zerstoert();
    void bedienbar_nur_fuer_fenster();
    void stapel();
    void fenster_befehle();
};

// With no Windows every helper answers at once with its neutral value: on this system as it is,
// and through a system that says it is not Windows (which must then never be asked anything).
void Win32Test::neutral_data() {
    // false runs the helpers against the real system; true installs a fake that says it is not
    // Windows.
    QTest::addColumn<bool>("fake");
    QTest::newRow("eigenes System") << false;
    QTest::newRow("System ohne Windows") << true;
}

void Win32Test::neutral() {
    QFETCH(bool, fake);
    FakeFenstersystem system;
    // Set even when the fake is not installed, so its windows can be registered in both rows while
    // only the fake row routes calls through it.
    system.windows = false;
    std::unique_ptr<FakeFenstersystem::Einsatz> einsatz;
    if (fake) einsatz = std::make_unique<FakeFenstersystem::Einsatz>(system);

    QWidget fenster, besitzer;
    // Handles are registered so that a helper asking in spite of the answer would find a window
    // and leave a trace in the protocol.
    system.fenster(&fenster, 10);
    system.fenster(&besitzer, 20);

    QCOMPARE(win32::hwnd(&fenster), Handle{0});
    QVERIFY(win32::stapel({&fenster, &besitzer}).empty());
    win32::nach_vorn(&fenster);
    QVERIFY(!win32::hat_taskleisteneintrag(&fenster));
    QVERIFY(!win32::taskleisteneintrag(&fenster));
    QVERIFY(!win32::nativ_verschieben(&fenster));
    QVERIFY(!win32::minimieren(&fenster));
    QVERIFY(!win32::ist_minimiert(&fenster));
    win32::blinken(&fenster);
    win32::besitzer_setzen(&fenster, &besitzer);
    QCOMPARE(win32::besitzer_von(&fenster), Handle{0});
    // Disabling is ignored: the owner still answers as usable.
    win32::bedienbar(&besitzer, false);
    QVERIFY(win32::ist_bedienbar(&besitzer));
    QCOMPARE(win32::letztes_popup(&fenster), Handle{0});

    // Without Windows the Modal still reports its owner but locks nothing, so ending it has
    // nothing to undo.
    win32::Modal modal(&fenster, &besitzer);
    QCOMPARE(modal.besitzer(), &besitzer);
    QVERIFY(!modal.gesperrt());
    modal.beenden();
    QVERIFY(win32::ist_bedienbar(&besitzer));

    // Not a single call reached the fake, not even the question for a handle.
    QCOMPARE(system.protokoll, QStringList());
}

// A window the system has not created yet: neutral values, no call beyond the question.
void Win32Test::ohne_systemfenster() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster, besitzer;
    // Only the owner has a system window; fenster stays without a handle, so its hwnd is 0.
    system.fenster(&besitzer, 20);

    QCOMPARE(win32::hwnd(&fenster), Handle{0});
    QCOMPARE(win32::hwnd(nullptr), Handle{0});
    QVERIFY(!win32::taskleisteneintrag(&fenster));
    QVERIFY(!win32::nativ_verschieben(&fenster));
    QVERIFY(!win32::minimieren(&fenster));
    QVERIFY(win32::ist_bedienbar(&fenster));
    // Setting an owner in either direction fails quietly when one side has no handle; the owner
    // map stays empty.
    win32::besitzer_setzen(&fenster, &besitzer);
    win32::besitzer_setzen(&besitzer, &fenster);
    win32::Modal modal(&besitzer, &fenster);
    QVERIFY(!modal.gesperrt());
    modal.beenden();

    // Asking for a handle and its root are the only calls allowed here; once they are removed,
    // nothing may remain.
    system.protokoll.removeAll(QStringLiteral("innen"));
    system.protokoll.removeAll(QStringLiteral("GetAncestor"));
    QCOMPARE(system.protokoll, QStringList());
    QVERIFY(system.besitzer.empty());
}

// The outer window is the GA_ROOT ancestor of the inner one; no handle is cut to 32 bits.
void Win32Test::handle_in_voller_breite() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster, besitzer;
    QWidget kind(&fenster);
    // Inner and outer handles differ, and the owner's outer handle differs from the window's only
    // above bit 31.
    system.fenster(&fenster, GROSS_INNEN, GROSS_AUSSEN);
    system.fenster(&besitzer, GROSS_INNEN + 1, GROSS_AUSSEN + 0x100000000);

    QCOMPARE(win32::hwnd(&fenster), GROSS_AUSSEN);
    // Both the toplevel and its child answer with the outer handle, never with the inner one.
    QCOMPARE(win32::hwnd(&kind), GROSS_AUSSEN);  // a child widget stands for its toplevel
    win32::besitzer_setzen(&fenster, &besitzer);
    QCOMPARE(system.besitzer.at(GROSS_AUSSEN), GROSS_AUSSEN + 0x100000000);
    QCOMPARE(win32::besitzer_von(&fenster), GROSS_AUSSEN + 0x100000000);
    // A window that has opened no popup answers with its own outer handle.
    QCOMPARE(win32::letztes_popup(&fenster), GROSS_AUSSEN);
}

void Win32Test::taskleisteneintrag_data() {
    // vorher is the extended style before the call, geaendert what the call returns, nachher the
    // style afterwards.
    QTest::addColumn<long>("vorher");
    QTest::addColumn<bool>("geaendert");
    QTest::addColumn<long>("nachher");
    const long app = win32::WS_EX_APPWINDOW, tool = win32::WS_EX_TOOLWINDOW;
    QTest::newRow("ohne Bits") << 0L << true << app;
    QTest::newRow("Werkzeugfenster") << tool << true << app;
    // tool|app|0x8 loses only TOOLWINDOW and keeps APPWINDOW and the foreign bit, giving app|0x8.
    QTest::newRow("beide, weitere Bits bleiben") << (tool | app | 0x8L) << true << (app | 0x8L);
    QTest::newRow("hat den Eintrag") << app << false << app;
    QTest::newRow("hat den Eintrag, weitere Bits") << (app | 0x100L) << false << (app | 0x100L);
}

// Sets APPWINDOW, clears TOOLWINDOW, and writes only when that changes the style.
void Win32Test::taskleisteneintrag() {
    QFETCH(long, vorher);
    QFETCH(bool, geaendert);
    QFETCH(long, nachher);
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster;
    system.fenster(&fenster, 5, GROSS_AUSSEN);
    // The style lives on the outer handle, the one the helper must read and write.
    system.exstil[GROSS_AUSSEN] = vorher;

    QCOMPARE(win32::taskleisteneintrag(&fenster), geaendert);
    QCOMPARE(system.exstil[GROSS_AUSSEN], nachher);
    QCOMPARE(system.stil_geschrieben.size(), geaendert ? std::size_t{1} : std::size_t{0});
    // In every row the window has its entry afterwards, whether or not a write was needed.
    QVERIFY(win32::hat_taskleisteneintrag(&fenster));
}

void Win32Test::taskleisteneintrag_zweimal() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster;
    system.fenster(&fenster, 5);
    // With a single handle given, that same handle serves for style, owner and enable calls, as in
    // the other tests.
    system.exstil[5] = win32::WS_EX_TOOLWINDOW;
    QVERIFY(!win32::hat_taskleisteneintrag(&fenster));

    QVERIFY(win32::taskleisteneintrag(&fenster));
    // The second call finds the style already right, so it writes nothing and returns false.
    QVERIFY(!win32::taskleisteneintrag(&fenster));
    QCOMPARE(system.stil_geschrieben.size(), std::size_t{1});
    QCOMPARE(system.protokoll.count(QStringLiteral("SetWindowLongW")), 1);
}

// The capture is released first, then the caption press is posted to the outer window.
void Win32Test::nativ_verschieben() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster;
    system.fenster(&fenster, GROSS_INNEN, GROSS_AUSSEN);

    // The protocol's order is checked, not only the calls: the release must come first.
    QVERIFY(win32::nativ_verschieben(&fenster));
    const auto freigabe = system.protokoll.indexOf(QStringLiteral("ReleaseCapture"));
    const auto post = system.protokoll.indexOf(QStringLiteral("PostMessageW"));
    QVERIFY(freigabe >= 0);
    QVERIFY(post > freigabe);
    QCOMPARE(system.gepostet.size(), std::size_t{1});
    const auto& n = system.gepostet.front();
    // The message goes to the outer handle with exactly these parameters; lparam carries no
    // position.
    QCOMPARE(n.h, GROSS_AUSSEN);
    QCOMPARE(n.nachricht, 0xA1u);
    QCOMPARE(n.wparam, quintptr{2});
    QCOMPARE(n.lparam, qintptr{0});
}

// A message that could not be posted starts no move: the title bar then moves the window itself.
void Win32Test::nativ_verschieben_post_scheitert() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    // The fake reports the post as failed, so the helper must return false.
    system.post_gelingt = false;
    QWidget fenster;
    system.fenster(&fenster, 5);
    QVERIFY(!win32::nativ_verschieben(&fenster));
}

void Win32Test::modal_sperrt_und_gibt_frei() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster, besitzer;
    system.fenster(&fenster, 10);
    system.fenster(&besitzer, GROSS_AUSSEN);

    // Owner set on the inner handle's record, pointing to the owner's outer handle, and the owner
    // disabled at once.
    win32::Modal modal(&fenster, &besitzer);
    QCOMPARE(system.besitzer.at(10), GROSS_AUSSEN);
    QVERIFY(modal.gesperrt());
    QVERIFY(!system.ist_an(GROSS_AUSSEN));
    QVERIFY(!win32::ist_bedienbar(&besitzer));

    modal.beenden();
    QVERIFY(!modal.gesperrt());
    QVERIFY(system.ist_an(GROSS_AUSSEN));
    // A second beenden changes nothing: only one disable and one enable were recorded.
    modal.beenden();
    const std::vector<std::pair<Handle, bool>> erwartet{{GROSS_AUSSEN, false},
                                                        {GROSS_AUSSEN, true}};
    QCOMPARE(system.enable_aufrufe, erwartet);
}

// An owner disabled by someone else stays disabled: this Modal never enables it.
void Win32Test::modal_laesst_gesperrten_besitzer() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster, besitzer;
    system.fenster(&fenster, 10);
    system.fenster(&besitzer, 20);
    // Disabled before the Modal starts, so the Modal does not count it as its own lock.
    system.bedienbar[20] = false;

    win32::Modal modal(&fenster, &besitzer);
    QVERIFY(!modal.gesperrt());
    QCOMPARE(system.besitzer.at(10), Handle{20});
    modal.beenden();
    QVERIFY(!system.ist_an(20));
    QVERIFY(system.enable_aufrufe.empty());
}

// A bubble's Modal inside a dialog's Modal on the same owner: only the outer one frees it.
void Win32Test::modal_verschachtelt() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget haupt, dialog, blase;
    system.fenster(&haupt, 1);
    system.fenster(&dialog, 2);
    system.fenster(&blase, 3);

    win32::Modal aussen(&dialog, &haupt);
    // The inner Modal finds the owner already disabled by the outer one and so does not lock it;
    // ending it must leave the owner off.
    win32::Modal innen(&blase, &haupt);
    QVERIFY(aussen.gesperrt());
    QVERIFY(!innen.gesperrt());
    innen.beenden();
    QVERIFY(!system.ist_an(1));
    aussen.beenden();
    QVERIFY(system.ist_an(1));
}

void Win32Test::modal_ohne_sperren() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster, besitzer;
    system.fenster(&fenster, 10);
    system.fenster(&besitzer, 20);

    // The third argument false sets only the owner and never touches enabling.
    win32::Modal modal(&fenster, &besitzer, false);
    QCOMPARE(system.besitzer.at(10), Handle{20});
    QVERIFY(!modal.gesperrt());
    modal.beenden();
    QVERIFY(system.enable_aufrufe.empty());
}

void Win32Test::modal_besitzer_vorher_zerstoert() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster;
    auto besitzer = std::make_unique<QWidget>();
    system.fenster(&fenster, 10);
    system.fenster(besitzer.get(), 20);

    win32::Modal modal(&fenster, besitzer.get());
    QVERIFY(modal.gesperrt());
    // The owner widget is gone before beenden, so no enable is sent; the single recorded call is
    // the disable from the constructor.
    besitzer.reset();
    modal.beenden();
    QCOMPARE(modal.besitzer(), nullptr);
    QCOMPARE(system.enable_aufrufe.size(), std::size_t{1});
}

// A handle that is no longer a window is neither enabled nor disabled.
void Win32Test::bedienbar_nur_fuer_fenster() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster;
    system.fenster(&fenster, 10);
    // The fake now treats handle 10 as no longer being a window.
    system.fehlend.insert(10);
    win32::bedienbar(&fenster, false);
    QVERIFY(system.enable_aufrufe.empty());
    system.fehlend.clear();
    win32::bedienbar(&fenster, false);
    QCOMPARE(system.enable_aufrufe.size(), std::size_t{1});
}

// Topmost first, by argument position; windows not met in the z-order are left out.
void Win32Test::stapel() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget a, b, c, d, e;
    system.fenster(&a, 0xA, GROSS_AUSSEN);
    system.fenster(&b, 0xB);
    system.fenster(&c, 0xC);
    system.fenster(&d, 0xD);  // hidden from the z-order
    // Worked order: 0xC (c, argument 2) comes first, then GROSS_AUSSEN (a, 0), then 0xB (b, 1);
    // 99, 7 and 5 belong to no argument, d is absent and e has no handle.
    system.z_ordnung = {99, 0xC, 7, GROSS_AUSSEN, 0xB, 5};

    const std::vector<std::size_t> erwartet{2, 0, 1};
    QCOMPARE(win32::stapel({&a, &b, &c, &d, &e}), erwartet);
    // An empty list gives an empty result.
    QVERIFY(win32::stapel({}).empty());
}

void Win32Test::fenster_befehle() {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz(system);
    QWidget fenster;
    system.fenster(&fenster, 3, GROSS_AUSSEN);

    // The foreground request must come before bringing the window to the top.
    win32::nach_vorn(&fenster);
    QCOMPARE(system.vordergrund, std::vector<Handle>{GROSS_AUSSEN});
    QCOMPARE(system.nach_oben, std::vector<Handle>{GROSS_AUSSEN});
    QVERIFY(system.protokoll.indexOf(QStringLiteral("SetForegroundWindow")) <
            system.protokoll.indexOf(QStringLiteral("BringWindowToTop")));

    win32::blinken(&fenster);
    QCOMPARE(system.geblinkt, std::vector<Handle>{GROSS_AUSSEN});

    // Not minimized until minimieren asks the system to show the outer handle minimized;
    // afterwards the question reads the new state.
    QVERIFY(!win32::ist_minimiert(&fenster));
    QVERIFY(win32::minimieren(&fenster));
    const std::vector<std::pair<Handle, int>> gezeigt{{GROSS_AUSSEN, win32::SW_MINIMIZE}};
    QCOMPARE(system.gezeigt, gezeigt);
    QVERIFY(win32::ist_minimiert(&fenster));
}

// The moc include is needed because Win32Test is declared with Q_OBJECT in this source file.
QTEST_MAIN(Win32Test)
#include "win32_test.moc"
