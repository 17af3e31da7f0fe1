// The native frame of the main window on Windows. In the win95 design the main window is
// borderless for the toolkit; for Windows `NativerRahmen` makes it a real application window
// (caption, sizing frame, system menu, minimise and maximise boxes, taskbar entry) whose frame
// stays invisible: the window's messages are answered so that the whole window is client area,
// and hit-testing reports the program's own 6-pixel border as the sizing edges. Windows then
// moves (with snapping), sizes, maximises to the work area, and serves Win+arrow keys, the system
// menu and Alt+Tab, while the program draws everything.
//
// The messages reach `nachricht` through the toolkit's native event hook, in the middle of the
// toolkit's own message processing: it calls nothing but the window system and reads nothing but
// plain values (handle, border depth, corner length). Moves and sizes are started by posted
// messages, never sent ones, so the system's loops run only once the toolkit is back in its
// event loop. On other systems the frame is never made.
#pragma once

#include <kelvaro/gui/win32.h>

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <memory>
#include <optional>

namespace kelvaro::gui::win32 {

// Messages.
inline constexpr unsigned WM_NCDESTROY = 0x82;
inline constexpr unsigned WM_NCCALCSIZE = 0x83;
inline constexpr unsigned WM_NCHITTEST = 0x84;
inline constexpr unsigned WM_NCACTIVATE = 0x86;
inline constexpr unsigned WM_SYSCOMMAND = 0x112;

// Hit-test codes (HTCAPTION is above).
inline constexpr int HTCLIENT = 1;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;

// Window styles (GWL_EXSTYLE and its bits are above).
inline constexpr int GWL_STYLE = -16;
inline constexpr long WS_CAPTION = 0xC00000;
inline constexpr long WS_THICKFRAME = 0x40000;
inline constexpr long WS_SYSMENU = 0x80000;
inline constexpr long WS_MINIMIZEBOX = 0x20000;
inline constexpr long WS_MAXIMIZEBOX = 0x10000;

// SetWindowPos flags.
inline constexpr unsigned SWP_NOSIZE = 0x1;
inline constexpr unsigned SWP_NOMOVE = 0x2;
inline constexpr unsigned SWP_NOZORDER = 0x4;
inline constexpr unsigned SWP_NOACTIVATE = 0x10;
inline constexpr unsigned SWP_FRAMECHANGED = 0x20;

// System commands.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_RESTORE = 0xF120;

inline constexpr unsigned MONITOR_DEFAULTTONEAREST = 2;

// Square window corners (Windows 11 rounds them otherwise).
inline constexpr unsigned DWMWA_WINDOW_CORNER_PREFERENCE = 33;
inline constexpr std::int32_t DWMWCP_DONOTROUND = 1;

// What WM_NCCALCSIZE with a non-zero wParam points to (NCCALCSIZE_PARAMS): the proposed window
// rectangle first, which the answer turns into the client rectangle.
struct NcCalcSizeParams {
    Rechteck rgrc[3];
    void* lppos = nullptr;
};

// The head of a message record (MSG) as the toolkit hands it to its native event hook.
struct Botschaft {
    Handle hwnd = 0;
    unsigned message = 0;
    quintptr wParam = 0;
    qintptr lParam = 0;
};

// The event type under which the toolkit hands over a window's messages.
inline constexpr char WINDOWS_NACHRICHT[] = "windows_generic_MSG";

}  // namespace kelvaro::gui::win32

namespace kelvaro::gui {

// The edges of a window's sizing border.
enum class Kante { keine, n, s, e, w, nw, ne, sw, se };

// The edge under (x, y) of a w × h area whose border is `rand` pixels deep; a corner reaches
// `ecke` pixels along each edge. The point is taken to lie in the area.
Kante kante_bei(int x, int y, int w, int h, int rand, int ecke);
// "n", "s", "e", "w", "nw", "ne", "sw", "se"; empty for none.
QString kante_name(Kante kante);
// The edge of such a name; none for anything else.
Kante kante_aus(QStringView name);
// The hit-test code of an edge (HTLEFT … HTBOTTOMRIGHT); HTCLIENT for none.
int trefferwert(Kante kante);

// The screen point packed in a message's lParam: x in the low 16 bits, y in the next 16, each a
// signed number, so points on monitors left of or above the primary one are negative.
QPoint punkt_aus(qintptr lparam);

// A style with the bits of a normal application window: caption, sizing frame, system menu,
// minimise and maximise boxes.
long anwendungsstil(long stil);

// What the message handling knows of its frame: plain values only.
struct Fensterrand {
    win32::Handle hwnd = 0;
    int rand = 6;
    int ecke = 18;
};

// The edge of the window under a screen point; none without a handle, while the window is
// maximised or minimised, and for a point outside the window.
Kante randbereich(win32::Fenstersystem& system, const Fensterrand& fenster, int x, int y);

// The work area of the monitor nearest to a screen rectangle; none if the system knows none.
std::optional<win32::Rechteck> arbeitsbereich_von(win32::Fenstersystem& system,
                                                  const win32::Rechteck& r);

// Answers one message to the window of the frame: true with `*ergebnis` set if it is answered
// here, false for the default processing.
// - WM_NCCALCSIZE: the whole window is client area (0); a maximised window's proposed rectangle
//   becomes the work area of its monitor first, so the content leaves the taskbar visible.
// - WM_NCACTIVATE: the default processing with lParam -1, which changes the activation state
//   without painting a frame.
// - WM_NCHITTEST: the edge's hit-test code, else HTCLIENT; never the caption, because the
//   program's title bar starts moves itself.
// Nothing is allocated; a failure inside leaves the message to the default processing.
bool nachricht(win32::Fenstersystem& system, const Fensterrand& fenster, unsigned botschaft,
               quintptr wparam, qintptr lparam, qintptr* ergebnis) noexcept;

// The native frame of one main window. Inactive until `einrichten` finds the window's system
// window; the toolkit may replace that window (a window id change), which makes the frame
// `veraltet` until `neu_einrichten`.
class NativerRahmen {
  public:
    NativerRahmen(QWidget* root, int rand, int ecke);
    ~NativerRahmen();
    NativerRahmen(const NativerRahmen&) = delete;
    NativerRahmen& operator=(const NativerRahmen&) = delete;

    // Installs the frame on the root's current system window: application styles, taskbar entry,
    // frame recomputed, square corners. True if it is active afterwards; false without a system
    // window or when the system refuses the frame change (the styles are then put back).
    bool einrichten();
    // Marks the frame inactive and installs it on the current system window.
    bool neu_einrichten();
    // The root's current system window, 0 while the toolkit has not created it. It is never
    // created by asking.
    win32::Handle aeusseres_fenster() const;
    // Active, but the toolkit has replaced the window it is installed on.
    bool veraltet() const;

    bool aktiv() const { return aktiv_; }
    win32::Handle hwnd() const { return fenster_.hwnd; }
    int rand() const { return fenster_.rand; }
    int ecke() const { return fenster_.ecke; }

    Kante randbereich(int x, int y) const;
    // Posts a caption press (the system's move loop); false if there is nothing to post to.
    bool verschieben();
    // Posts a press on an edge (the system's size loop); false for no edge.
    bool groesse_ziehen(Kante rand);
    // The window is maximised (IsZoomed).
    bool maximiert() const;
    // Runs SC_MAXIMIZE, SC_RESTORE or SC_MINIMIZE as the system menu would, with the system's
    // animation. Sent, not posted: they run no loop, so the state can be read right after.
    void befehl(unsigned sc);
    // The client area is as large as the window: the frame is really invisible.
    bool client_gleich_fenster() const;

    // The toolkit's native event hook: answers the messages of the window the frame is
    // installed on while it is active; everything else goes on unchanged.
    bool ereignis(const QByteArray& art, void* botschaft, qintptr* ergebnis);

  private:
    class Haken;

    QPointer<QWidget> root_;
    Fensterrand fenster_;
    bool aktiv_ = false;
    std::unique_ptr<Haken> haken_;
};

}  // namespace kelvaro::gui
