// The native frame on Windows, against a window system that plays Windows: hit-testing of the
// border, points packed in lParam, the non-client size answer, installing (styles, order of the
// calls, refusals), the message hook, re-installing after a window id change, and the main frame
// handing its moves, sizes and maximising to the system. On this system itself nothing of it
// is ever made.
#include <kelvaro/gui/nativ.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

#include "fake_fenstersystem.h"
#include "gui_hilfen.h"

using namespace kelvaro::gui;
using kelvaro::gui::test::FakeFenstersystem;
using kelvaro::test::nach_zeitgebern;
using win32::Handle;
using win32::Rechteck;

namespace {

constexpr Handle INNEN = 0x10;
// Outer handles above 2^32, as 64-bit Windows hands them out.
constexpr Handle AUSSEN = (Handle{0x7fff} << 32) + 0x20;
constexpr Handle NEU_INNEN = 0x30;
constexpr Handle NEU_AUSSEN = (Handle{0x7ffe} << 32) + 0x40;

// The window of the hit-test cases: at (100, 100), 900 × 600.
constexpr Rechteck FENSTER{100, 100, 1000, 700};

constexpr long ALLE_RAHMENBITS = win32::WS_CAPTION | win32::WS_THICKFRAME | win32::WS_SYSMENU |
                                 win32::WS_MINIMIZEBOX | win32::WS_MAXIMIZEBOX;
constexpr long WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000;
constexpr long WS_EX_TOPMOST = 0x8;

// A screen point as Windows packs it into lParam (MAKELPARAM: two 16-bit halves, zero-extended).
qintptr packen(int x, int y) {
    return static_cast<qintptr>((quint32(quint16(y)) << 16) | quint16(x));
}

QRect qrect(const Rechteck& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

Rechteck rechteck(const QRect& r) {
    return Rechteck{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// The fake installed, with a primary monitor (taskbar at the bottom) and one to its left.
struct Windows {
    FakeFenstersystem system;
    FakeFenstersystem::Einsatz einsatz{system};

    Windows() {
        system.monitore = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                           {{-1280, 0, 0, 1024}, {-1280, 0, 0, 984}}};
    }
    // A toplevel widget whose system window is `aussen` at `r`, a borderless popup for now.
    void fenster(const QWidget* w, Handle innen, Handle aussen, const Rechteck& r = FENSTER) {
        system.fenster(w, innen, aussen);
        system.rechteck[aussen] = r;
        system.grundstil[aussen] = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        system.exstil[aussen] = win32::WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    }
    // The calls that change the window, in order.
    QStringList aenderungen() const {
        QStringList l;
        for (const QString& c : system.protokoll)
            if (c.startsWith(u"Set") || c.startsWith(u"Dwm") || c == u"PostMessageW" ||
                c == u"SendMessageW")
                l << c;
        return l;
    }
};

// A message answered by the frame's pure handling for the window of the hit-test cases.
struct Antwort {
    bool beantwortet;
    qintptr ergebnis;
};
Antwort fragen(FakeFenstersystem& s, unsigned botschaft, quintptr wparam, qintptr lparam,
               Handle h = AUSSEN) {
    qintptr ergebnis = -77;
    const bool b = nachricht(s, Fensterrand{h, 6, 18}, botschaft, wparam, lparam, &ergebnis);
    return {b, ergebnis};
}

// A main frame around a plain root whose system window the fake knows (if `mit_fenster`).
struct Haupt {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    Hauptrahmen* rahmen = nullptr;

    Haupt(Windows* w, bool klassisch = true, bool mit_fenster = true) {
        if (w && mit_fenster) w->fenster(root.get(), INNEN, AUSSEN, {40, 50, 440, 350});
        rahmen = new Hauptrahmen(
            root.get(), QStringLiteral("Kelvaro"), make_icon(QStringLiteral("app")), [] {},
            klassisch, 300, 200);
        rahmen->geometrie_setzen(QStringLiteral("400x300+40+50"), false);
    }
    void zeigen() {
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }
    QWidget* aussen() const { return rahmen->findChild<QWidget*>(QStringLiteral("aussen")); }
};

void druecken(QWidget* w, QPoint lokal) {
    QMouseEvent e(QEvent::MouseButtonPress, lokal, w->mapToGlobal(lokal), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void ziehen(QWidget* w, QPoint lokal) {
    QMouseEvent e(QEvent::MouseMove, lokal, w->mapToGlobal(lokal), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void senden(QWidget* w, QEvent::Type art) {
    QEvent e(art);
    QApplication::sendEvent(w, &e);
}

// How often a shown window was hidden for the system since the spy began.
int verborgen(const QSignalSpy& spy) {
    int n = 0;
    for (const QList<QVariant>& aufruf : spy)
        if (!aufruf.at(0).toBool()) ++n;
    return n;
}

QImage bild(const QPixmap& p) {
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

bool zeigt_wiederherstellen(Hauptrahmen* r) {
    return bild(r->titelleiste()->knopf(QStringLiteral("max"))->pixmap()) ==
           bild(glyph(QStringLiteral("restore")));
}

}  // namespace

class NativTest : public QObject {
    Q_OBJECT

  private slots:
    void treffer_data();
    void treffer();
    void kein_rand_data();
    void kein_rand();
    void kanten_namen();
    void punkt_aus_data();
    void punkt_aus();
    void rahmengroesse_data();
    void rahmengroesse();
    void aktivierung_data();
    void aktivierung();
    void andere_nachrichten();

    void einrichten();
    void einrichten_scheitert_data();
    void einrichten_scheitert();
    void haken();
    void veraltet_und_neu();
    void befehle();

    void nie_ohne_windows_data();
    void nie_ohne_windows();
    void hauptrahmen_richtet_ein();
    void hauptrahmen_fenster_spaeter_data();
    void hauptrahmen_fenster_spaeter();
    void fenster_id_wechsel_data();
    void fenster_id_wechsel();
    void hauptrahmen_maximiert_durch_system();
    void zustand_folgt_system();
    void rand_zieht_system_data();
    void rand_zieht_system();
    void titel_zieht_maximiert();
};

// ---- the pure handling ------------------------------------------------------------------------

void NativTest::treffer_data() {
    QTest::addColumn<QRect>("fenster");
    QTest::addColumn<QPoint>("punkt");
    QTest::addColumn<int>("code");
    const QRect f = qrect(FENSTER);
    QTest::newRow("oben links") << f << QPoint(103, 110) << win32::HTTOPLEFT;
    QTest::newRow("links") << f << QPoint(103, 400) << win32::HTLEFT;
    QTest::newRow("oben") << f << QPoint(550, 103) << win32::HTTOP;
    QTest::newRow("unten rechts") << f << QPoint(995, 695) << win32::HTBOTTOMRIGHT;
    QTest::newRow("Inhalt") << f << QPoint(550, 300) << win32::HTCLIENT;
    QTest::newRow("links daneben") << f << QPoint(99, 300) << win32::HTCLIENT;
    QTest::newRow("rechts") << f << QPoint(997, 400) << win32::HTRIGHT;
    QTest::newRow("unten") << f << QPoint(550, 697) << win32::HTBOTTOM;
    QTest::newRow("oben rechts") << f << QPoint(995, 103) << win32::HTTOPRIGHT;
    QTest::newRow("unten links") << f << QPoint(103, 695) << win32::HTBOTTOMLEFT;
    QTest::newRow("erstes Pixel") << f << QPoint(100, 100) << win32::HTTOPLEFT;
    QTest::newRow("letztes Pixel") << f << QPoint(999, 699) << win32::HTBOTTOMRIGHT;
    QTest::newRow("rechts daneben") << f << QPoint(1000, 400) << win32::HTCLIENT;
    QTest::newRow("unter dem Fenster") << f << QPoint(550, 700) << win32::HTCLIENT;
    // A corner reaches 18 pixels along each edge; the border is 6 deep.
    QTest::newRow("Ecke reicht 18 nach rechts") << f << QPoint(117, 103) << win32::HTTOPLEFT;
    QTest::newRow("danach oben") << f << QPoint(118, 103) << win32::HTTOP;
    QTest::newRow("Ecke reicht 18 nach unten") << f << QPoint(103, 117) << win32::HTTOPLEFT;
    QTest::newRow("danach links") << f << QPoint(103, 118) << win32::HTLEFT;
    QTest::newRow("vor der Ecke oben rechts") << f << QPoint(981, 103) << win32::HTTOP;
    QTest::newRow("Ecke oben rechts beginnt") << f << QPoint(982, 103) << win32::HTTOPRIGHT;
    QTest::newRow("Rand unten beginnt") << f << QPoint(550, 694) << win32::HTBOTTOM;
    QTest::newRow("ein Pixel darueber") << f << QPoint(550, 693) << win32::HTCLIENT;
    QTest::newRow("ein Pixel innerhalb links") << f << QPoint(106, 400) << win32::HTCLIENT;
    // On a monitor left of and above the primary one every coordinate is negative.
    const QRect links(-1000, -200, 900, 600);
    QTest::newRow("links oben: linker Rand") << links << QPoint(-997, -150) << win32::HTLEFT;
    QTest::newRow("links oben: oberer Rand") << links << QPoint(-550, -198) << win32::HTTOP;
    QTest::newRow("links oben: Ecke") << links << QPoint(-101, 399) << win32::HTBOTTOMRIGHT;
    QTest::newRow("links oben: Inhalt") << links << QPoint(-550, 100) << win32::HTCLIENT;
    QTest::newRow("links oben: daneben") << links << QPoint(-1001, -150) << win32::HTCLIENT;
}

// WM_NCHITTEST: the edge's code under the packed screen point, never the caption.
void NativTest::treffer() {
    QFETCH(QRect, fenster);
    QFETCH(QPoint, punkt);
    QFETCH(int, code);
    Windows w;
    w.system.rechteck[AUSSEN] = rechteck(fenster);

    const Antwort a = fragen(w.system, win32::WM_NCHITTEST, 0, packen(punkt.x(), punkt.y()));
    QVERIFY(a.beantwortet);
    QCOMPARE(a.ergebnis, qintptr{code});
    QVERIFY(w.system.standard.empty());
}

void NativTest::kein_rand_data() {
    QTest::addColumn<QString>("fall");
    QTest::newRow("maximiert") << "maximiert";
    QTest::newRow("minimiert") << "minimiert";
    QTest::newRow("ohne Handle") << "ohne Handle";
    QTest::newRow("ohne Fensterrechteck") << "ohne Rechteck";
}

// While maximised or minimised, and without a window to measure, every point is client area.
void NativTest::kein_rand() {
    QFETCH(QString, fall);
    Windows w;
    w.system.rechteck[AUSSEN] = FENSTER;
    Handle h = AUSSEN;
    if (fall == u"maximiert") w.system.gezoomt.insert(AUSSEN);
    if (fall == u"minimiert") w.system.ikonisch.insert(AUSSEN);
    if (fall == u"ohne Handle") h = 0;
    if (fall == u"ohne Rechteck") w.system.rechteck.clear();

    for (const QPoint p : {QPoint(103, 110), QPoint(103, 400), QPoint(995, 695), QPoint(550, 103),
                           QPoint(550, 300)}) {
        const Antwort a = fragen(w.system, win32::WM_NCHITTEST, 0, packen(p.x(), p.y()), h);
        QVERIFY(a.beantwortet);
        QCOMPARE(a.ergebnis, qintptr{win32::HTCLIENT});
        QCOMPARE(randbereich(w.system, Fensterrand{h, 6, 18}, p.x(), p.y()), Kante::keine);
    }
}

// Edge names as the main frame uses them, and their hit-test codes.
void NativTest::kanten_namen() {
    const std::pair<Kante, int> kanten[] = {
        {Kante::w, 10},  {Kante::e, 11}, {Kante::n, 12},  {Kante::nw, 13},
        {Kante::ne, 14}, {Kante::s, 15}, {Kante::sw, 16}, {Kante::se, 17},
    };
    for (const auto& [kante, code] : kanten) {
        QCOMPARE(trefferwert(kante), code);
        QCOMPARE(kante_aus(kante_name(kante)), kante);
    }
    QCOMPARE(kante_name(Kante::keine), QString());
    QCOMPARE(trefferwert(Kante::keine), win32::HTCLIENT);
    QCOMPARE(kante_aus(u""), Kante::keine);
    QCOMPARE(kante_aus(u"x"), Kante::keine);
    QCOMPARE(kante_aus(u"NW"), Kante::keine);
    // The main frame's border follows the same rule.
    QCOMPARE(welcher_rand(3, 17, 900, 600), QStringLiteral("nw"));
    QCOMPARE(welcher_rand(882, 3, 900, 600), QStringLiteral("ne"));
}

void NativTest::punkt_aus_data() {
    QTest::addColumn<qlonglong>("lparam");
    QTest::addColumn<QPoint>("punkt");
    QTest::newRow("x FFF6") << qlonglong(0xFFF6) << QPoint(-10, 0);
    QTest::newRow("x FFF6, y 5") << qlonglong(0x0005FFF6) << QPoint(-10, 5);
    QTest::newRow("y FFF6") << qlonglong(0xFFF60064) << QPoint(100, -10);
    QTest::newRow("Grenzen") << qlonglong(0x7FFF8000) << QPoint(-32768, 32767);
    QTest::newRow("7FFF und 8000") << qlonglong(0x80007FFF) << QPoint(32767, -32768);
    QTest::newRow("beide -1") << qlonglong(0xFFFFFFFF) << QPoint(-1, -1);
    // 64-bit lParams may arrive sign-extended; the bits above the two halves do not count.
    QTest::newRow("vorzeichenerweitert") << qlonglong(-10) << QPoint(-10, -1);
    QTest::newRow("hohe Bits") << ((qlonglong(0x12345) << 32) | 0x00C80064) << QPoint(100, 200);
}

// x is the low 16 bits, y the next 16, each read as a signed number.
void NativTest::punkt_aus() {
    QFETCH(qlonglong, lparam);
    QFETCH(QPoint, punkt);
    QCOMPARE(kelvaro::gui::punkt_aus(static_cast<qintptr>(lparam)), punkt);
}

void NativTest::rahmengroesse_data() {
    QTest::addColumn<int>("wparam");
    QTest::addColumn<bool>("maximiert");
    QTest::addColumn<bool>("monitore");
    QTest::addColumn<QRect>("vorschlag");
    QTest::addColumn<QRect>("erwartet");
    const QRect normal(100, 100, 900, 600);
    const QRect haupt_gross(-8, -8, 1936, 1056);
    const QRect links_gross(-1288, -8, 1296, 1000);
    QTest::newRow("ganzes Fenster") << 1 << false << true << normal << normal;
    QTest::newRow("wParam 0") << 0 << false << true << normal << normal;
    QTest::newRow("wParam 0, maximiert") << 0 << true << true << haupt_gross << haupt_gross;
    QTest::newRow("maximiert: Arbeitsbereich")
        << 1 << true << true << haupt_gross << QRect(0, 0, 1920, 1040);
    QTest::newRow("maximiert links vom Hauptmonitor")
        << 1 << true << true << links_gross << QRect(-1280, 0, 1280, 984);
    QTest::newRow("maximiert ohne Monitor") << 1 << true << false << haupt_gross << haupt_gross;
}

// WM_NCCALCSIZE is always answered with 0 (the whole window is client area); a maximised window's
// proposed rectangle becomes the work area of its monitor, so the taskbar stays visible.
void NativTest::rahmengroesse() {
    QFETCH(int, wparam);
    QFETCH(bool, maximiert);
    QFETCH(bool, monitore);
    QFETCH(QRect, vorschlag);
    QFETCH(QRect, erwartet);
    Windows w;
    if (maximiert) w.system.gezoomt.insert(AUSSEN);
    if (!monitore) w.system.monitore.clear();

    // With wParam 0 lParam points to one rectangle, otherwise to the three-rectangle record.
    win32::NcCalcSizeParams p;
    p.rgrc[0] = rechteck(vorschlag);
    p.rgrc[1] = Rechteck{1, 2, 3, 4};
    const Antwort a =
        fragen(w.system, win32::WM_NCCALCSIZE, quintptr(wparam), reinterpret_cast<qintptr>(&p));
    QVERIFY(a.beantwortet);
    QCOMPARE(a.ergebnis, qintptr{0});
    QCOMPARE(qrect(p.rgrc[0]), erwartet);
    QCOMPARE(p.rgrc[1], (Rechteck{1, 2, 3, 4}));
    QVERIFY(w.system.standard.empty());

    // A missing record is not touched either.
    const Antwort ohne = fragen(w.system, win32::WM_NCCALCSIZE, 1, 0);
    QVERIFY(ohne.beantwortet);
    QCOMPARE(ohne.ergebnis, qintptr{0});
}

void NativTest::aktivierung_data() {
    QTest::addColumn<int>("wparam");
    QTest::newRow("aktiv") << 1;
    QTest::newRow("inaktiv") << 0;
}

// WM_NCACTIVATE: the default processing with lParam -1 (no frame painted), its result returned.
void NativTest::aktivierung() {
    QFETCH(int, wparam);
    Windows w;
    const Antwort a = fragen(w.system, win32::WM_NCACTIVATE, quintptr(wparam), 0x1234);
    QVERIFY(a.beantwortet);
    QCOMPARE(a.ergebnis, qintptr{1});
    QCOMPARE(w.system.standard.size(), std::size_t{1});
    const auto& n = w.system.standard.front();
    QCOMPARE(n.h, AUSSEN);
    QCOMPARE(n.nachricht, win32::WM_NCACTIVATE);
    QCOMPARE(n.wparam, quintptr(wparam));
    QCOMPARE(n.lparam, qintptr{-1});
}

// Everything else goes on to the toolkit and the system unchanged, without a call.
void NativTest::andere_nachrichten() {
    Windows w;
    w.system.rechteck[AUSSEN] = FENSTER;
    for (unsigned b :
         {win32::WM_NCDESTROY, win32::WM_NCLBUTTONDOWN, win32::WM_SYSCOMMAND, 0x5u, 0x0u}) {
        const Antwort a = fragen(w.system, b, 2, packen(103, 110));
        QVERIFY(!a.beantwortet);
        QCOMPARE(a.ergebnis, qintptr{-77});
    }
    QCOMPARE(w.system.protokoll, QStringList());
}

// ---- installing ---------------------------------------------------------------------------------

// The styles of an application window, the taskbar entry, the frame recomputed while the messages
// are answered already, and square corners: in this order. Afterwards the client area is the
// whole window.
void NativTest::einrichten() {
    Windows w;
    QWidget root;
    w.fenster(&root, INNEN, AUSSEN);
    NativerRahmen rahmen(&root, 6, 18);
    QVERIFY(!rahmen.aktiv());
    QCOMPARE(rahmen.aeusseres_fenster(), AUSSEN);

    QVERIFY(rahmen.einrichten());
    QVERIFY(rahmen.aktiv());
    QVERIFY(!rahmen.veraltet());
    QCOMPARE(rahmen.hwnd(), AUSSEN);
    QCOMPARE(w.system.grundstil[AUSSEN], WS_CLIPSIBLINGS | WS_CLIPCHILDREN | ALLE_RAHMENBITS);
    QCOMPARE(w.system.exstil[AUSSEN], win32::WS_EX_APPWINDOW | WS_EX_TOPMOST);
    QCOMPARE(w.aenderungen(), (QStringList{"SetWindowLongW", "SetWindowLongW", "SetWindowPos",
                                           "DwmSetWindowAttribute"}));
    // Each style is read right before it is written: the style first, then the extended one.
    QCOMPARE(w.system.grundstil_geschrieben.size(), std::size_t{1});
    QCOMPARE(w.system.stil_geschrieben.size(), std::size_t{1});
    const int erstes_schreiben = w.system.protokoll.indexOf(QStringLiteral("SetWindowLongW"));
    QCOMPARE(w.system.protokoll.at(erstes_schreiben - 1), QStringLiteral("GetWindowLongW"));

    QCOMPARE(w.system.positionen.size(), std::size_t{1});
    const auto& pos = w.system.positionen.front();
    QCOMPARE(pos.h, AUSSEN);
    QCOMPARE(pos.danach, Handle{0});
    QCOMPARE(QRect(pos.x, pos.y, pos.breite, pos.hoehe), QRect(0, 0, 0, 0));
    QCOMPARE(pos.flags, 0x37u);  // NOSIZE | NOMOVE | NOZORDER | NOACTIVATE | FRAMECHANGED

    QCOMPARE(w.system.dwm_attribute.size(), std::size_t{1});
    const auto& dwm = w.system.dwm_attribute.front();
    QCOMPARE(dwm.h, AUSSEN);
    QCOMPARE(dwm.attribut, 33u);
    QCOMPARE(dwm.wert, 1);
    QCOMPARE(dwm.groesse, 4u);

    QVERIFY(rahmen.client_gleich_fenster());
    QCOMPARE(w.system.client_von(AUSSEN), FENSTER);
    QVERIFY(win32::hat_taskleisteneintrag(&root));

    // Once active, asking again changes nothing.
    const QStringList vorher = w.system.protokoll;
    QVERIFY(rahmen.einrichten());
    QCOMPARE(w.system.protokoll, vorher);
}

void NativTest::einrichten_scheitert_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<bool>("aktiv");
    QTest::newRow("kein Systemfenster") << "kein Fenster" << false;
    QTest::newRow("Windows lehnt den Rahmenwechsel ab") << "abgelehnt" << false;
    QTest::newRow("ohne Eckenattribut (aelteres Windows)") << "ohne Ecken" << true;
}

// Without a window nothing is touched; a refused frame change puts the styles back, so no system
// frame can appear that no answer hides; a missing corner attribute does not matter.
void NativTest::einrichten_scheitert() {
    QFETCH(QString, fall);
    QFETCH(bool, aktiv);
    Windows w;
    QWidget root;
    if (fall != u"kein Fenster") w.fenster(&root, INNEN, AUSSEN);
    w.system.position_gelingt = fall != u"abgelehnt";
    if (fall == u"ohne Ecken") w.system.dwm_antwort = std::int32_t(0x80004001u);  // E_NOTIMPL
    const long stil = w.system.grundstil[AUSSEN], exstil = w.system.exstil[AUSSEN];

    NativerRahmen rahmen(&root, 6, 18);
    QCOMPARE(rahmen.einrichten(), aktiv);
    QCOMPARE(rahmen.aktiv(), aktiv);
    if (fall == u"kein Fenster") QCOMPARE(w.aenderungen(), QStringList());
    if (fall == u"abgelehnt") {
        QCOMPARE(w.system.grundstil[AUSSEN], stil);
        QCOMPARE(w.system.exstil[AUSSEN], exstil);
        QVERIFY(w.system.dwm_attribute.empty());
        // Nothing is answered for a frame that is not there.
        QVERIFY(
            !FakeFenstersystem::programm_antwort(AUSSEN, win32::WM_NCHITTEST, 0, packen(103, 110)));
    }
    if (aktiv) QVERIFY(rahmen.client_gleich_fenster());
}

// The messages reach the frame through the toolkit's native event hook: only for the installed
// window, only as Windows messages, only while the frame exists and is active.
void NativTest::haken() {
    Windows w;
    QWidget root;
    w.fenster(&root, INNEN, AUSSEN);
    const auto treffer = [] {
        return FakeFenstersystem::programm_antwort(AUSSEN, win32::WM_NCHITTEST, 0,
                                                   packen(103, 110));
    };
    auto rahmen = std::make_unique<NativerRahmen>(&root, 6, 18);
    QVERIFY(!treffer());  // not installed yet

    QVERIFY(rahmen->einrichten());
    QCOMPARE(treffer(), std::optional<qintptr>(win32::HTTOPLEFT));
    QVERIFY(
        !FakeFenstersystem::programm_antwort(AUSSEN + 1, win32::WM_NCHITTEST, 0, packen(103, 110)));
    win32::Botschaft b{AUSSEN, win32::WM_NCHITTEST, 0, packen(103, 110)};
    qintptr ergebnis = 0;
    QVERIFY(!rahmen->ereignis(QByteArrayLiteral("xcb_generic_event_t"), &b, &ergebnis));
    QVERIFY(!rahmen->ereignis(QByteArrayLiteral("windows_dispatcher_MSG"), &b, &ergebnis));
    QVERIFY(rahmen->ereignis(QByteArray(win32::WINDOWS_NACHRICHT), &b, &ergebnis));
    QCOMPARE(ergebnis, qintptr{win32::HTTOPLEFT});

    rahmen.reset();
    QVERIFY(!treffer());
}

// The toolkit replaced its window: outdated until installed anew, then the new window answers and
// the old one no longer does.
void NativTest::veraltet_und_neu() {
    Windows w;
    QWidget root;
    w.fenster(&root, INNEN, AUSSEN);
    NativerRahmen rahmen(&root, 6, 18);
    QVERIFY(rahmen.einrichten());

    w.fenster(&root, NEU_INNEN, NEU_AUSSEN, {300, 200, 1200, 800});
    QVERIFY(rahmen.veraltet());
    QVERIFY(rahmen.veraltet());    // asking changes nothing
    QVERIFY(rahmen.einrichten());  // still active: einrichten alone does not move it
    QCOMPARE(rahmen.hwnd(), AUSSEN);

    QVERIFY(rahmen.neu_einrichten());
    QVERIFY(!rahmen.veraltet());
    QCOMPARE(rahmen.hwnd(), NEU_AUSSEN);
    QCOMPARE(w.system.grundstil[NEU_AUSSEN] & ALLE_RAHMENBITS, ALLE_RAHMENBITS);
    QCOMPARE(
        FakeFenstersystem::programm_antwort(NEU_AUSSEN, win32::WM_NCHITTEST, 0, packen(303, 210)),
        std::optional<qintptr>(win32::HTTOPLEFT));
    QVERIFY(!FakeFenstersystem::programm_antwort(AUSSEN, win32::WM_NCHITTEST, 0, packen(103, 110)));
    QVERIFY(rahmen.client_gleich_fenster());
}

// Moves and sizes are posted after the capture is released; maximise and restore are sent. A
// system-maximised window's content fills the work area, with the frame outside it.
void NativTest::befehle() {
    Windows w;
    QWidget root;
    w.fenster(&root, INNEN, AUSSEN);
    NativerRahmen rahmen(&root, 6, 18);
    QVERIFY(!rahmen.verschieben());  // not installed: no window to post to
    QVERIFY(!rahmen.maximiert());
    QVERIFY(rahmen.einrichten());
    w.system.protokoll.clear();

    QVERIFY(rahmen.verschieben());
    QVERIFY(rahmen.groesse_ziehen(Kante::sw));
    QVERIFY(!rahmen.groesse_ziehen(Kante::keine));
    QCOMPARE(w.system.protokoll,
             (QStringList{"ReleaseCapture", "PostMessageW", "ReleaseCapture", "PostMessageW"}));
    QCOMPARE(w.system.gepostet.size(), std::size_t{2});
    QCOMPARE(w.system.gepostet[0].h, AUSSEN);
    QCOMPARE(w.system.gepostet[0].nachricht, win32::WM_NCLBUTTONDOWN);
    QCOMPARE(w.system.gepostet[0].wparam, win32::HTCAPTION);
    QCOMPARE(w.system.gepostet[1].wparam, quintptr(win32::HTBOTTOMLEFT));
    QCOMPARE(w.system.gepostet[1].lparam, qintptr{0});
    w.system.post_gelingt = false;
    QVERIFY(!rahmen.groesse_ziehen(Kante::n));

    rahmen.befehl(win32::SC_MAXIMIZE);
    QVERIFY(rahmen.maximiert());
    QCOMPARE(w.system.gesendet.size(), std::size_t{1});
    QCOMPARE(w.system.gesendet[0].nachricht, win32::WM_SYSCOMMAND);
    QCOMPARE(w.system.gesendet[0].wparam, quintptr{win32::SC_MAXIMIZE});
    QCOMPARE(w.system.client_von(AUSSEN), (Rechteck{0, 0, 1920, 1040}));
    QCOMPARE(rahmen.randbereich(5, 5), Kante::keine);

    rahmen.befehl(win32::SC_RESTORE);
    QVERIFY(!rahmen.maximiert());
    QCOMPARE(w.system.rechteck[AUSSEN], FENSTER);
    QVERIFY(rahmen.client_gleich_fenster());
    QCOMPARE(rahmen.randbereich(103, 110), Kante::nw);
}

// ---- the main frame -----------------------------------------------------------------------------

void NativTest::nie_ohne_windows_data() {
    QTest::addColumn<QString>("fall");
    QTest::newRow("dieses System") << "System";
    QTest::newRow("modernes Design") << "modern";
    QTest::newRow("Schalter aus") << "aus";
}

// On Linux, in the modern design and with the switch off the native frame is never made.
void NativTest::nie_ohne_windows() {
    QFETCH(QString, fall);
    std::unique_ptr<Windows> w;
    if (fall != u"System") w = std::make_unique<Windows>();
    NATIVER_RAHMEN = fall != u"aus";
    Haupt h(w.get(), fall != u"modern");
    h.zeigen();
    NATIVER_RAHMEN = true;

    QVERIFY(!h.rahmen->nativ());
    QVERIFY(!h.rahmen->nativ_an());
    QVERIFY(nach_zeitgebern({80, 40}));  // past the taskbar refresh and the showing again
    if (w) QVERIFY(w->system.positionen.empty());
    if (w) QVERIFY(w->system.grundstil_geschrieben.empty());
}

// Made and set up in the constructor when the window exists; set up before it is shown, the
// window needs no taskbar refresh, and showing it does not set it up twice.
void NativTest::hauptrahmen_richtet_ein() {
    Windows w;
    Haupt h(&w);
    QVERIFY(h.rahmen->nativ());
    QVERIFY(h.rahmen->nativ_an());
    QCOMPARE(h.rahmen->nativ()->hwnd(), AUSSEN);
    QCOMPARE(h.rahmen->nativ()->rand(), Hauptrahmen::RAND);
    QCOMPARE(h.rahmen->nativ()->ecke(), Hauptrahmen::ECKE);
    QVERIFY(h.rahmen->nativ()->client_gleich_fenster());

    h.zeigen();
    QSignalSpy spion(h.root->windowHandle(), &QWindow::visibleChanged);
    const int lesen = int(w.system.protokoll.count(QStringLiteral("GetWindowLongW")));
    QVERIFY(nach_zeitgebern({80, 40}));  // past the taskbar refresh and the showing again
    QCOMPARE(w.system.positionen.size(), std::size_t{1});
    QCOMPARE(int(w.system.protokoll.count(QStringLiteral("GetWindowLongW"))), lesen);
    QCOMPARE(verborgen(spion), 0);
    QVERIFY(h.root->isVisible());
}

void NativTest::hauptrahmen_fenster_spaeter_data() {
    QTest::addColumn<bool>("sichtbar");
    QTest::addColumn<int>("neu_gezeigt");
    QTest::newRow("beim Zeigen") << false << 0;
    QTest::newRow("schon sichtbar") << true << 1;
}

// A window the toolkit creates only later: the frame is set up when it is shown (before the
// system shows it) or when its id changes. Set up while the window was already visible, it is
// shown anew 50 ms after construction, because the taskbar notices the new style only then.
void NativTest::hauptrahmen_fenster_spaeter() {
    QFETCH(bool, sichtbar);
    QFETCH(int, neu_gezeigt);
    Windows w;
    Haupt h(&w, true, false);
    QVERIFY(h.rahmen->nativ());
    QVERIFY(!h.rahmen->nativ_an());

    // No event is processed in between: the 50 ms refresh comes after.
    if (sichtbar) h.root->show();
    w.fenster(h.root.get(), INNEN, AUSSEN, {40, 50, 440, 350});
    if (sichtbar)
        senden(h.root.get(), QEvent::WinIdChange);
    else
        h.root->show();
    QVERIFY(h.rahmen->nativ_an());
    QCOMPARE(w.system.positionen.size(), std::size_t{1});
    QVERIFY(h.rahmen->nativ()->client_gleich_fenster());
    QSignalSpy spion(h.root->windowHandle(), &QWindow::visibleChanged);

    QVERIFY(nach_zeitgebern({80, 40}));  // past the taskbar refresh and the showing again
    QCOMPARE(verborgen(spion), neu_gezeigt);
    QTRY_VERIFY(h.root->isVisible());
    QCOMPARE(w.system.positionen.size(), std::size_t{1});  // showing again sets nothing up anew
}

void NativTest::fenster_id_wechsel_data() {
    QTest::addColumn<int>("ereignis");
    QTest::newRow("Fenster-Id") << int(QEvent::WinIdChange);
    QTest::newRow("Verschoben") << int(QEvent::Move);
    QTest::newRow("Gezeigt") << int(QEvent::Show);
}

// The toolkit replaced the window: a window id change (or the next configure or show) installs
// the frame on the new one; without a window the frame is off until one comes.
void NativTest::fenster_id_wechsel() {
    QFETCH(int, ereignis);
    const auto art = static_cast<QEvent::Type>(ereignis);
    Windows w;
    Haupt h(&w);
    h.zeigen();
    NativerRahmen* nativ = h.rahmen->nativ();

    w.fenster(h.root.get(), NEU_INNEN, NEU_AUSSEN, {40, 50, 440, 350});
    QVERIFY(nativ->veraltet());
    senden(h.root.get(), art);
    QVERIFY(!nativ->veraltet());
    QVERIFY(h.rahmen->nativ_an());
    QCOMPARE(nativ->hwnd(), NEU_AUSSEN);
    QCOMPARE(w.system.grundstil[NEU_AUSSEN] & ALLE_RAHMENBITS, ALLE_RAHMENBITS);
    QCOMPARE(w.system.exstil[NEU_AUSSEN], win32::WS_EX_APPWINDOW | WS_EX_TOPMOST);
    QVERIFY(nativ->client_gleich_fenster());

    // The window destroyed: the id changes to none.
    w.system.innere.erase(h.root.get());
    senden(h.root.get(), QEvent::WinIdChange);
    QVERIFY(!h.rahmen->nativ_an());
    w.fenster(h.root.get(), INNEN, AUSSEN, {40, 50, 440, 350});
    senden(h.root.get(), QEvent::WinIdChange);
    QVERIFY(h.rahmen->nativ_an());
    QCOMPARE(nativ->hwnd(), AUSSEN);
}

// Maximise and restore are the system's commands; the state is read back from the system.
void NativTest::hauptrahmen_maximiert_durch_system() {
    Windows w;
    Haupt h(&w);
    h.zeigen();
    const QString normal = h.rahmen->normale_geometrie();

    h.rahmen->umschalten();
    QVERIFY(h.rahmen->maximiert());
    QVERIFY(zeigt_wiederherstellen(h.rahmen));
    QCOMPARE(w.system.gesendet.size(), std::size_t{1});
    QCOMPARE(w.system.gesendet[0].h, AUSSEN);
    QCOMPARE(w.system.gesendet[0].wparam, quintptr{win32::SC_MAXIMIZE});
    QCOMPARE(w.system.client_von(AUSSEN), (Rechteck{0, 0, 1920, 1040}));
    QCOMPARE(h.rahmen->normale_geometrie(), normal);
    h.rahmen->maximieren();  // already maximised: nothing sent
    QCOMPARE(w.system.gesendet.size(), std::size_t{1});

    h.rahmen->umschalten();
    QVERIFY(!h.rahmen->maximiert());
    QVERIFY(!zeigt_wiederherstellen(h.rahmen));
    QCOMPARE(w.system.gesendet.size(), std::size_t{2});
    QCOMPARE(w.system.gesendet[1].wparam, quintptr{win32::SC_RESTORE});
    QCOMPARE(w.system.rechteck[AUSSEN], (Rechteck{40, 50, 440, 350}));
}

// Maximising and restoring done by the system itself (Win+Up, a drag to the top edge) is
// followed at the next configure event; the normal geometry follows only while normal.
void NativTest::zustand_folgt_system() {
    Windows w;
    Haupt h(&w);
    h.zeigen();

    h.root->move(60, 70);
    QTRY_COMPARE(h.rahmen->normale_geometrie(), QStringLiteral("400x300+60+70"));

    w.system.systembefehl(AUSSEN, win32::SC_MAXIMIZE);
    senden(h.root.get(), QEvent::Resize);
    QVERIFY(h.rahmen->maximiert());
    QVERIFY(zeigt_wiederherstellen(h.rahmen));
    h.root->move(0, 0);  // the system placed it
    QCoreApplication::processEvents();
    QCOMPARE(h.rahmen->normale_geometrie(), QStringLiteral("400x300+60+70"));

    w.system.systembefehl(AUSSEN, win32::SC_RESTORE);
    senden(h.root.get(), QEvent::Move);
    QVERIFY(!h.rahmen->maximiert());
    QVERIFY(!zeigt_wiederherstellen(h.rahmen));
}

void NativTest::rand_zieht_system_data() {
    QTest::addColumn<QString>("wo");
    QTest::addColumn<QString>("fall");
    QTest::addColumn<int>("code");  // 0: nothing posted
    QTest::newRow("links") << "w"
                           << "" << win32::HTLEFT;
    QTest::newRow("oben") << "n"
                          << "" << win32::HTTOP;
    QTest::newRow("Ecke oben links") << "nw"
                                     << "" << win32::HTTOPLEFT;
    QTest::newRow("Ecke unten rechts") << "se"
                                       << "" << win32::HTBOTTOMRIGHT;
    QTest::newRow("Griff") << "griff"
                           << "" << win32::HTBOTTOMRIGHT;
    QTest::newRow("maximiert") << "w"
                               << "maximiert" << 0;
    QTest::newRow("Post scheitert") << "e"
                                    << "post" << 0;
}

// A press on the border or the grip starts the system's size loop from that edge, and the frame
// itself then sizes nothing; where the system cannot, the frame sizes the window itself.
void NativTest::rand_zieht_system() {
    QFETCH(QString, wo);
    QFETCH(QString, fall);
    QFETCH(int, code);
    Windows w;
    Haupt h(&w);
    auto* leiste = new QWidget(h.rahmen->inhalt());
    QLabel* griff = h.rahmen->griff(leiste);
    h.zeigen();
    if (fall == u"maximiert") h.rahmen->maximieren();
    w.system.post_gelingt = fall != u"post";
    const QRect vorher = h.root->geometry();

    QWidget* ziel = wo == u"griff" ? static_cast<QWidget*>(griff) : h.aussen();
    const QSize g = ziel->size();
    const QPoint punkt = wo == u"griff" ? QPoint(g.width() - 2, g.height() - 2)
                         : wo == u"w"   ? QPoint(2, g.height() / 2)
                         : wo == u"e"   ? QPoint(g.width() - 2, g.height() / 2)
                         : wo == u"n"   ? QPoint(g.width() / 2, 2)
                         : wo == u"nw"  ? QPoint(2, 2)
                                        : QPoint(g.width() - 2, g.height() - 2);
    druecken(ziel, punkt);
    ziehen(ziel, punkt + QPoint(30, 0));
    QVERIFY(nach_zeitgebern({Hauptrahmen::RESIZE_MS * 3}));  // past the frame's own sizing

    QCOMPARE(int(w.system.gepostet.size()), code ? 1 : 0);
    if (code) {
        QCOMPARE(w.system.gepostet[0].h, AUSSEN);
        QCOMPARE(w.system.gepostet[0].nachricht, win32::WM_NCLBUTTONDOWN);
        QCOMPARE(w.system.gepostet[0].wparam, quintptr(code));
        QCOMPARE(h.root->geometry(), vorher);
    }
    if (fall == u"post") QCOMPARE(h.root->width(), vorher.width() + 30);
}

// With the native frame even a maximised window's title bar hands the drag to the system.
void NativTest::titel_zieht_maximiert() {
    Windows w;
    Haupt h(&w);
    h.zeigen();
    h.rahmen->maximieren();
    QVERIFY(h.rahmen->maximiert());

    druecken(h.rahmen->titelleiste(), QPoint(100, 10));
    QCOMPARE(w.system.gepostet.size(), std::size_t{1});
    QCOMPARE(w.system.gepostet[0].h, AUSSEN);
    QCOMPARE(w.system.gepostet[0].wparam, win32::HTCAPTION);
}

QTEST_MAIN(NativTest)
#include "nativ_test.moc"
