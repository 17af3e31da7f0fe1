// Window owners, taskbar entries and flashing on Windows. Borderless windows (the main window and
// the dialogs in the win95 design, menus, the tour bubble) belong to no other window for Windows;
// these helpers give a dialog its caller as owner, borderless windows their own taskbar entry,
// hand title-bar drags to the system, minimise, flash and raise windows.
//
// Every system call goes through one interface, `Fenstersystem`: the real one is compiled only
// under _WIN32, a neutral one on other systems answers "nothing to do", and the tests install a
// fake that records what was asked. The functions below hold the logic; on a system that is not
// Windows each returns its neutral value (null, false, and true for "is enabled") at once.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace kelvaro::gui::win32 {

// A window handle at full pointer width (HWND); 0 is none.
using Handle = quintptr;

inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr unsigned GW_OWNER = 4;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr long WS_EX_APPWINDOW = 0x40000;
inline constexpr long WS_EX_TOOLWINDOW = 0x80;
inline constexpr unsigned GA_ROOT = 2;
inline constexpr unsigned GW_HWNDNEXT = 2;
inline constexpr unsigned WM_NCLBUTTONDOWN = 0xA1;
inline constexpr quintptr HTCAPTION = 2;
inline constexpr int SW_MINIMIZE = 6;

// The extended style of a window with its own taskbar and Alt+Tab entry.
inline long mit_taskleisteneintrag(long exstil) {
    return (exstil & ~WS_EX_TOOLWINDOW) | WS_EX_APPWINDOW;
}

// A rectangle as the system passes it (RECT): right and bottom lie just outside.
struct Rechteck {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    std::int32_t breite() const { return right - left; }
    std::int32_t hoehe() const { return bottom - top; }
    friend bool operator==(const Rechteck&, const Rechteck&) = default;
};

// What the system says about a monitor (MONITORINFO); cbSize is set by the caller.
struct MonitorInfo {
    std::uint32_t cbSize = sizeof(MonitorInfo);
    Rechteck rcMonitor;
    Rechteck rcWork;  // the monitor without the taskbar
    std::uint32_t dwFlags = 0;
};

// The system calls the helpers need, one method each.
class Fenstersystem {
  public:
    virtual ~Fenstersystem() = default;
    // False for the neutral system: every helper then returns its neutral value.
    virtual bool ist_windows() const = 0;
    // The system window of a widget's toplevel (QWidget::winId), 0 if it has none yet.
    virtual Handle innen(const QWidget* fenster) = 0;
    virtual Handle GetAncestor(Handle h, unsigned art) = 0;
    virtual Handle GetTopWindow(Handle h) = 0;
    virtual Handle GetWindow(Handle h, unsigned art) = 0;
    virtual bool SetForegroundWindow(Handle h) = 0;
    virtual bool BringWindowToTop(Handle h) = 0;
    virtual long GetWindowLongW(Handle h, int index) = 0;
    virtual long SetWindowLongW(Handle h, int index, long wert) = 0;
    virtual qintptr SetWindowLongPtrW(Handle h, int index, qintptr wert) = 0;
    virtual bool ReleaseCapture() = 0;
    virtual bool PostMessageW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) = 0;
    virtual bool ShowWindow(Handle h, int befehl) = 0;
    virtual bool IsIconic(Handle h) = 0;
    virtual bool FlashWindow(Handle h, bool umkehren) = 0;
    virtual bool IsWindow(Handle h) = 0;
    virtual bool EnableWindow(Handle h, bool an) = 0;
    virtual bool IsWindowEnabled(Handle h) = 0;
    virtual Handle GetLastActivePopup(Handle h) = 0;

    // ---- for the native frame of the main window ----
    virtual bool IsZoomed(Handle h) = 0;
    // False, with `r` untouched, if the system cannot tell.
    virtual bool GetWindowRect(Handle h, Rechteck* r) = 0;
    virtual bool GetClientRect(Handle h, Rechteck* r) = 0;
    virtual bool SetWindowPos(Handle h, Handle danach, int x, int y, int breite, int hoehe,
                              unsigned flags) = 0;
    // A monitor handle, 0 for none.
    virtual Handle MonitorFromRect(const Rechteck& r, unsigned flags) = 0;
    virtual bool GetMonitorInfoW(Handle monitor, MonitorInfo* info) = 0;
    virtual qintptr SendMessageW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) = 0;
    // The system's own processing of a message, for a window whose messages the program answers.
    virtual qintptr DefWindowProcW(Handle h, unsigned nachricht, quintptr wparam,
                                   qintptr lparam) = 0;
    // The desktop window manager's attribute call; its result code (0 for success).
    virtual std::int32_t DwmSetWindowAttribute(Handle h, unsigned attribut, const void* wert,
                                               unsigned groesse) = 0;
};

// The system in use: the real one on Windows, the neutral one elsewhere, unless a test set one.
Fenstersystem& fenstersystem();
// Replaces the system (tests); null restores the platform's own.
void fenstersystem_setzen(Fenstersystem* system);

// The outer handle of a widget's toplevel (GetAncestor(inner, GA_ROOT)); 0 if none.
Handle hwnd(const QWidget* fenster);
// Of the given windows, the positions of those met in the system's z-order, topmost first.
std::vector<std::size_t> stapel(const std::vector<const QWidget*>& fenster);
void nach_vorn(const QWidget* fenster);
bool hat_taskleisteneintrag(const QWidget* fenster);
// Gives a borderless window its own taskbar entry; true if the style changed (the caller must
// then hide and show the window once more).
bool taskleisteneintrag(const QWidget* fenster);
// Hands a title-bar drag to the system (posted, never sent); false where the system cannot.
bool nativ_verschieben(const QWidget* fenster);
bool minimieren(const QWidget* fenster);
bool ist_minimiert(const QWidget* fenster);
void blinken(const QWidget* fenster);
void besitzer_setzen(const QWidget* fenster, const QWidget* besitzer);
Handle besitzer_von(const QWidget* fenster);
void bedienbar(const QWidget* fenster, bool an);
bool ist_bedienbar(const QWidget* fenster);
Handle letztes_popup(const QWidget* fenster);

// Windows-style modality: `besitzer` becomes the owner of `fenster` and, with `sperren`, is
// disabled while it was enabled. beenden enables it again (only if this object disabled it) and
// must run before `fenster` is destroyed. An owner destroyed meanwhile is skipped.
class Modal {
  public:
    Modal(const QWidget* fenster, const QWidget* besitzer, bool sperren = true);
    void beenden();
    const QWidget* besitzer() const { return besitzer_; }
    bool gesperrt() const { return gesperrt_; }

  private:
    QPointer<const QWidget> besitzer_;
    bool gesperrt_ = false;
};

}  // namespace kelvaro::gui::win32
