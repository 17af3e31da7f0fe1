// The Windows helpers on top of the window system in use. On any other system the neutral system
// is in use and every helper returns its neutral value before it calls anything.
#include <kelvaro/gui/win32.h>

#include <QWidget>

namespace kelvaro::gui::win32 {

#ifdef _WIN32
// The system's own functions (win32_windows.cpp).
Fenstersystem& echtes_fenstersystem();
#endif

namespace {

// Other systems: nothing is ever asked of it, because ist_windows is false.
class Neutral final : public Fenstersystem {
  public:
    bool ist_windows() const override { return false; }
    Handle innen(const QWidget*) override { return 0; }
    Handle GetAncestor(Handle, unsigned) override { return 0; }
    Handle GetTopWindow(Handle) override { return 0; }
    Handle GetWindow(Handle, unsigned) override { return 0; }
    bool SetForegroundWindow(Handle) override { return false; }
    bool BringWindowToTop(Handle) override { return false; }
    long GetWindowLongW(Handle, int) override { return 0; }
    long SetWindowLongW(Handle, int, long) override { return 0; }
    qintptr SetWindowLongPtrW(Handle, int, qintptr) override { return 0; }
    bool ReleaseCapture() override { return false; }
    bool PostMessageW(Handle, unsigned, quintptr, qintptr) override { return false; }
    bool ShowWindow(Handle, int) override { return false; }
    bool IsIconic(Handle) override { return false; }
    bool FlashWindow(Handle, bool) override { return false; }
    bool IsWindow(Handle) override { return false; }
    bool EnableWindow(Handle, bool) override { return false; }
    bool IsWindowEnabled(Handle) override { return true; }
    Handle GetLastActivePopup(Handle) override { return 0; }
    bool IsZoomed(Handle) override { return false; }
    bool GetWindowRect(Handle, Rechteck*) override { return false; }
    bool GetClientRect(Handle, Rechteck*) override { return false; }
    bool SetWindowPos(Handle, Handle, int, int, int, int, unsigned) override { return false; }
    Handle MonitorFromRect(const Rechteck&, unsigned) override { return 0; }
    bool GetMonitorInfoW(Handle, MonitorInfo*) override { return false; }
    qintptr SendMessageW(Handle, unsigned, quintptr, qintptr) override { return 0; }
    qintptr DefWindowProcW(Handle, unsigned, quintptr, qintptr) override { return 0; }
    std::int32_t DwmSetWindowAttribute(Handle, unsigned, const void*, unsigned) override {
        return -1;
    }
};

Fenstersystem* eingesetzt = nullptr;

// The system if it is Windows, else null: the helpers then return their neutral value.
Fenstersystem* windows() {
    Fenstersystem& s = fenstersystem();
    return s.ist_windows() ? &s : nullptr;
}

// A walk of the z-order never takes more steps than the system can hold windows.
constexpr int HOECHSTENS_FENSTER = 1 << 16;

}  // namespace

Fenstersystem& fenstersystem() {
    if (eingesetzt) return *eingesetzt;
#ifdef _WIN32
    return echtes_fenstersystem();
#else
    static Neutral neutral;
    return neutral;
#endif
}

void fenstersystem_setzen(Fenstersystem* system) {
    eingesetzt = system;
}

Handle hwnd(const QWidget* fenster) {
    Fenstersystem* s = windows();
    if (!s || !fenster) return 0;
    const Handle innen = s->innen(fenster);
    return innen ? s->GetAncestor(innen, GA_ROOT) : 0;
}

std::vector<std::size_t> stapel(const std::vector<const QWidget*>& fenster) {
    std::vector<std::size_t> reihe;
    Fenstersystem* s = windows();
    if (!s) return reihe;
    std::vector<Handle> handles;
    handles.reserve(fenster.size());
    for (const QWidget* f : fenster) handles.push_back(hwnd(f));
    Handle h = s->GetTopWindow(0);
    for (int schritt = 0; h && schritt < HOECHSTENS_FENSTER; ++schritt) {
        for (std::size_t i = 0; i < handles.size(); ++i)
            if (handles[i] == h) reihe.push_back(i);
        if (reihe.size() == handles.size()) break;
        h = s->GetWindow(h, GW_HWNDNEXT);
    }
    return reihe;
}

void nach_vorn(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    if (!h) return;
    Fenstersystem& s = fenstersystem();
    s.SetForegroundWindow(h);
    s.BringWindowToTop(h);
}

bool hat_taskleisteneintrag(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    if (!h) return false;
    const long stil = fenstersystem().GetWindowLongW(h, GWL_EXSTYLE);
    return (stil & WS_EX_APPWINDOW) && !(stil & WS_EX_TOOLWINDOW);
}

bool taskleisteneintrag(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    if (!h) return false;
    Fenstersystem& s = fenstersystem();
    const long alt = s.GetWindowLongW(h, GWL_EXSTYLE);
    const long neu = mit_taskleisteneintrag(alt);
    if (neu == alt) return false;
    s.SetWindowLongW(h, GWL_EXSTYLE, neu);
    return true;
}

bool nativ_verschieben(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    if (!h) return false;
    Fenstersystem& s = fenstersystem();
    // The toolkit holds the mouse since the press; the system's move loop needs it.
    s.ReleaseCapture();
    // Posted: a sent message would run the move loop inside the toolkit's event handler.
    return s.PostMessageW(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

bool minimieren(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    if (!h) return false;
    fenstersystem().ShowWindow(h, SW_MINIMIZE);
    return true;
}

bool ist_minimiert(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    return h && fenstersystem().IsIconic(h);
}

void blinken(const QWidget* fenster) {
    if (const Handle h = hwnd(fenster)) fenstersystem().FlashWindow(h, true);
}

void besitzer_setzen(const QWidget* fenster, const QWidget* besitzer) {
    const Handle h = hwnd(fenster);
    const Handle b = hwnd(besitzer);
    if (h && b) fenstersystem().SetWindowLongPtrW(h, GWLP_HWNDPARENT, static_cast<qintptr>(b));
}

Handle besitzer_von(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    return h ? fenstersystem().GetWindow(h, GW_OWNER) : 0;
}

void bedienbar(const QWidget* fenster, bool an) {
    const Handle h = hwnd(fenster);
    if (!h) return;
    Fenstersystem& s = fenstersystem();
    if (s.IsWindow(h)) s.EnableWindow(h, an);
}

bool ist_bedienbar(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    return !h || fenstersystem().IsWindowEnabled(h);
}

Handle letztes_popup(const QWidget* fenster) {
    const Handle h = hwnd(fenster);
    return h ? fenstersystem().GetLastActivePopup(h) : 0;
}

Modal::Modal(const QWidget* fenster, const QWidget* besitzer, bool sperren) : besitzer_(besitzer) {
    if (!windows()) return;
    besitzer_setzen(fenster, besitzer);
    // An owner without a system window cannot be disabled, so it is not marked as locked either.
    // One that is disabled already (by an outer modal window) is left to whoever disabled it.
    if (sperren && hwnd(besitzer) && ist_bedienbar(besitzer)) {
        bedienbar(besitzer, false);
        gesperrt_ = true;
    }
}

void Modal::beenden() {
    if (!gesperrt_) return;
    gesperrt_ = false;
    if (besitzer_) bedienbar(besitzer_, true);
}

}  // namespace kelvaro::gui::win32
