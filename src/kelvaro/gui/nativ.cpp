// The native frame: the edge rule, the message handling, and installing the frame on the main
// window's system window.
#include <kelvaro/gui/nativ.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

namespace kelvaro::gui {

namespace {

using win32::Handle;
using win32::Rechteck;

// Each edge with its name and its hit-test code.
struct Kanteneintrag {
    Kante kante;
    QStringView name;
    int code;
};
// One table serves the name, code and reverse lookups, so a new edge needs only one row here.
constexpr Kanteneintrag KANTEN[] = {
    {Kante::n, u"n", win32::HTTOP},          {Kante::s, u"s", win32::HTBOTTOM},
    {Kante::e, u"e", win32::HTRIGHT},        {Kante::w, u"w", win32::HTLEFT},
    {Kante::nw, u"nw", win32::HTTOPLEFT},    {Kante::ne, u"ne", win32::HTTOPRIGHT},
    {Kante::sw, u"sw", win32::HTBOTTOMLEFT}, {Kante::se, u"se", win32::HTBOTTOMRIGHT},
};

// Right and bottom are exclusive, matching the system's rectangles.
bool enthaelt(const Rechteck& r, int x, int y) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// A press of the left button on the frame part `code`, posted: the system's move or size loop
// starts once the toolkit is back in its event loop.
bool druck_posten(Handle h, quintptr code) {
    // Returns false without a handle; otherwise it reports whether the message could be posted.
    if (!h) return false;
    win32::Fenstersystem& s = win32::fenstersystem();
    // The toolkit holds the mouse since the press; the system's loop needs it.
    s.ReleaseCapture();
    return s.PostMessageW(h, win32::WM_NCLBUTTONDOWN, code, 0);
}

}  // namespace

// ---- pure computations --------------------------------------------------------------------------

Kante kante_bei(int x, int y, int w, int h, int rand, int ecke) {
    // For example, with w=800, h=600, rand=5 and ecke=16: (10,2) has y<5, so it is n, and x<16
    // turns it into nw. (400,2) stays n, and (2,300) is w because 300 is not within 16 of either
    // end. Coordinates are relative to the window's top-left corner.
    enum { keine, n, s } senkrecht = keine;
    enum { ohne, west, ost } waagrecht = ohne;
    if (y < rand)
        senkrecht = n;
    else if (y >= h - rand)
        senkrecht = s;
    if (x < rand)
        waagrecht = west;
    else if (x >= w - rand)
        waagrecht = ost;
    // Along an edge, the last `ecke` pixels belong to the corner.
    if (senkrecht != keine && waagrecht == ohne) {
        if (x < ecke)
            waagrecht = west;
        else if (x >= w - ecke)
            waagrecht = ost;
    } else if (senkrecht == keine && waagrecht != ohne) {
        if (y < ecke)
            senkrecht = n;
        else if (y >= h - ecke)
            senkrecht = s;
    }
    switch (senkrecht) {
        case n:
            return waagrecht == west ? Kante::nw : waagrecht == ost ? Kante::ne : Kante::n;
        case s:
            return waagrecht == west ? Kante::sw : waagrecht == ost ? Kante::se : Kante::s;
        default:
            return waagrecht == west ? Kante::w : waagrecht == ost ? Kante::e : Kante::keine;
    }
}

// An edge not in the table, such as keine, yields an empty name.
QString kante_name(Kante kante) {
    for (const auto& k : KANTEN)
        if (k.kante == kante) return k.name.toString();
    return {};
}

// An unknown name yields keine.
Kante kante_aus(QStringView name) {
    for (const auto& k : KANTEN)
        if (k.name == name) return k.kante;
    return Kante::keine;
}

// keine has no row and maps to HTCLIENT, so the point is left to the toolkit.
int trefferwert(Kante kante) {
    for (const auto& k : KANTEN)
        if (k.kante == kante) return k.code;
    return win32::HTCLIENT;
}

// The low word is x and the next word is y, each read as signed 16 bits so that points left of or
// above the primary screen come out negative. For example, 0xFFFE0010 gives (16, −2).
QPoint punkt_aus(qintptr lparam) {
    const auto bits = static_cast<quint64>(lparam);
    return {static_cast<qint16>(bits & 0xFFFF), static_cast<qint16>((bits >> 16) & 0xFFFF)};
}

// The bits are ORed onto the existing style, so applying it twice changes nothing and no other bit
// is cleared.
long anwendungsstil(long stil) {
    return stil | win32::WS_CAPTION | win32::WS_THICKFRAME | win32::WS_SYSMENU |
           win32::WS_MINIMIZEBOX | win32::WS_MAXIMIZEBOX;
}

Kante randbereich(win32::Fenstersystem& system, const Fensterrand& fenster, int x, int y) {
    const Handle h = fenster.hwnd;
    // A maximised or minimised window has no sizing edge.
    if (!h || system.IsZoomed(h) || system.IsIconic(h)) return Kante::keine;
    Rechteck r;
    // The point is in screen coordinates; a point outside the window rectangle is no edge.
    if (!system.GetWindowRect(h, &r) || !enthaelt(r, x, y)) return Kante::keine;
    // Converting to window-relative coordinates here lets kante_bei stay free of the system.
    return kante_bei(x - r.left, y - r.top, r.breite(), r.hoehe(), fenster.rand, fenster.ecke);
}

std::optional<Rechteck> arbeitsbereich_von(win32::Fenstersystem& system, const Rechteck& r) {
    // The nearest monitor is used, so a rectangle partly off-screen still finds one. A missing
    // monitor or failed query gives no area.
    const Handle monitor = system.MonitorFromRect(r, win32::MONITOR_DEFAULTTONEAREST);
    win32::MonitorInfo info;
    if (!monitor || !system.GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return info.rcWork;
}

bool nachricht(win32::Fenstersystem& system, const Fensterrand& fenster, unsigned botschaft,
               quintptr wparam, qintptr lparam, qintptr* ergebnis) noexcept {
    try {
        switch (botschaft) {
            case win32::WM_NCCALCSIZE: {
                // With wparam set, rgrc[0] is the proposed window rectangle. Answering 0 without
                // shrinking it makes the client area cover the whole window, so the system draws
                // no caption or frame.
                auto* p = reinterpret_cast<win32::NcCalcSizeParams*>(lparam);
                // A maximised window is clamped to the work area of its monitor, so it neither
                // spills past the screen nor covers the taskbar.
                if (wparam && p && system.IsZoomed(fenster.hwnd))
                    if (const auto bereich = arbeitsbereich_von(system, p->rgrc[0]))
                        p->rgrc[0] = *bereich;
                *ergebnis = 0;
                return true;
            }
            case win32::WM_NCACTIVATE:
                *ergebnis = system.DefWindowProcW(fenster.hwnd, botschaft, wparam, -1);
                return true;
            case win32::WM_NCHITTEST: {
                const QPoint p = punkt_aus(lparam);
                *ergebnis = trefferwert(randbereich(system, fenster, p.x(), p.y()));
                return true;
            }
            default:
                return false;
        }
    } catch (...) {
        // No exception leaves the native callback; a failure counts as unhandled and the message
        // goes on to the toolkit.
        return false;
    }
}

// ---- the frame ----------------------------------------------------------------------------------

// Hands the toolkit's native events to the frame. The toolkit offers them before its own
// processing, where a window subclass would stand.
class NativerRahmen::Haken final : public QAbstractNativeEventFilter {
  public:
    explicit Haken(NativerRahmen& rahmen) : rahmen_(rahmen) {
        // The filter is registered on construction, so an application instance must already exist.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Haken() override {
        // Removal is skipped if the application is already gone.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }
    Haken(const Haken&) = delete;
    Haken& operator=(const Haken&) = delete;

    bool nativeEventFilter(const QByteArray& art, void* botschaft, qintptr* ergebnis) override {
        return rahmen_.ereignis(art, botschaft, ergebnis);
    }

  private:
    NativerRahmen& rahmen_;
};

NativerRahmen::NativerRahmen(QWidget* root, int rand, int ecke)
    : root_(root), fenster_{0, rand, ecke} {}

NativerRahmen::~NativerRahmen() = default;

Handle NativerRahmen::aeusseres_fenster() const {
    return root_ ? win32::hwnd(root_) : 0;
}

bool NativerRahmen::veraltet() const {
    // True when the root's system window was replaced after setup; neu_einrichten then takes over
    // the new handle.
    return aktiv_ && aeusseres_fenster() != fenster_.hwnd;
}

bool NativerRahmen::einrichten() {
    // Setup is done once; repeated calls return true without touching the styles again.
    if (aktiv_) return true;
    const Handle h = aeusseres_fenster();
    if (!h) return false;
    fenster_.hwnd = h;
    win32::Fenstersystem& s = win32::fenstersystem();

    const long stil = s.GetWindowLongW(h, win32::GWL_STYLE);
    s.SetWindowLongW(h, win32::GWL_STYLE, anwendungsstil(stil));
    const long exstil = s.GetWindowLongW(h, win32::GWL_EXSTYLE);
    s.SetWindowLongW(h, win32::GWL_EXSTYLE, win32::mit_taskleisteneintrag(exstil));

    // The messages are answered from now on, so the frame change below already meets them.
    if (!haken_) haken_ = std::make_unique<Haken>(*this);
    aktiv_ = true;
    // SWP_FRAMECHANGED makes the system recalculate the frame, which is when the WM_NCCALCSIZE
    // answer takes effect.
    if (!s.SetWindowPos(h, 0, 0, 0, 0, 0,
                        win32::SWP_NOMOVE | win32::SWP_NOSIZE | win32::SWP_NOZORDER |
                            win32::SWP_NOACTIVATE | win32::SWP_FRAMECHANGED)) {
        // A caption and sizing frame that no answer hides would show at the next frame change.
        aktiv_ = false;
        s.SetWindowLongW(h, win32::GWL_STYLE, stil);
        s.SetWindowLongW(h, win32::GWL_EXSTYLE, exstil);
        return false;
    }
    // Older Windows has no corner attribute; its corners are square anyway.
    const std::int32_t ecken = win32::DWMWCP_DONOTROUND;
    // The result is not checked, so failing to set the corners does not fail the setup.
    s.DwmSetWindowAttribute(h, win32::DWMWA_WINDOW_CORNER_PREFERENCE, &ecken, sizeof ecken);
    return true;
}

bool NativerRahmen::neu_einrichten() {
    // Clearing the flag makes einrichten read the root's current handle and apply the styles to
    // it.
    aktiv_ = false;
    return einrichten();
}

Kante NativerRahmen::randbereich(int x, int y) const {
    return gui::randbereich(win32::fenstersystem(), fenster_, x, y);
}

bool NativerRahmen::verschieben() {
    // HTCAPTION starts the system's move loop as if the caption had been pressed.
    return druck_posten(fenster_.hwnd, win32::HTCAPTION);
}

bool NativerRahmen::groesse_ziehen(Kante rand) {
    // No edge means nothing is posted and the call returns false.
    return rand != Kante::keine && druck_posten(fenster_.hwnd, quintptr(trefferwert(rand)));
}

bool NativerRahmen::maximiert() const {
    return fenster_.hwnd && win32::fenstersystem().IsZoomed(fenster_.hwnd);
}

void NativerRahmen::befehl(unsigned sc) {
    // Sent synchronously, so the command has been handled when this returns; without a handle
    // nothing happens.
    if (fenster_.hwnd)
        win32::fenstersystem().SendMessageW(fenster_.hwnd, win32::WM_SYSCOMMAND, sc, 0);
}

bool NativerRahmen::client_gleich_fenster() const {
    const Handle h = fenster_.hwnd;
    if (!h) return false;
    win32::Fenstersystem& s = win32::fenstersystem();
    Rechteck innen, aussen;
    if (!s.GetClientRect(h, &innen) || !s.GetWindowRect(h, &aussen)) return false;
    // Equal sizes show that the WM_NCCALCSIZE answer took effect and no system frame remains.
    return innen.breite() == aussen.breite() && innen.hoehe() == aussen.hoehe();
}

bool NativerRahmen::ereignis(const QByteArray& art, void* botschaft, qintptr* ergebnis) {
    if (!aktiv_ || !botschaft || !ergebnis || art != win32::WINDOWS_NACHRICHT) return false;
    const auto* b = static_cast<const win32::Botschaft*>(botschaft);
    // Messages for any other window, such as menus or dialogs, are passed on untouched.
    if (b->hwnd != fenster_.hwnd) return false;
    return nachricht(win32::fenstersystem(), fenster_, b->message, b->wParam, b->lParam, ergebnis);
}

}  // namespace kelvaro::gui
