// The window system on Windows: each method calls the user-interface function of its name.
// Handles cross at full pointer width. The desktop window manager's library is loaded on first
// use, so a Windows without it still runs.
#ifdef _WIN32

// Before the system header, whose macros would otherwise replace the program's constant names.
#include <kelvaro/gui/nativ.h>
#include <kelvaro/gui/win32.h>

#include <cstddef>

#include <QWidget>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kelvaro::gui::win32 {

// The program's records read the system's memory as it lies: same size, same places.
static_assert(sizeof(Rechteck) == sizeof(RECT));
// Each field's offset is checked as well as the size, so a record of the right size with its
// fields in another order fails to compile instead of being misread through a cast.
static_assert(offsetof(Rechteck, left) == offsetof(RECT, left));
static_assert(offsetof(Rechteck, top) == offsetof(RECT, top));
static_assert(offsetof(Rechteck, right) == offsetof(RECT, right));
static_assert(offsetof(Rechteck, bottom) == offsetof(RECT, bottom));
static_assert(sizeof(NcCalcSizeParams) == sizeof(NCCALCSIZE_PARAMS));
static_assert(offsetof(NcCalcSizeParams, lppos) == offsetof(NCCALCSIZE_PARAMS, lppos));
// For the message record only these four field offsets are compared; its size is not checked.
static_assert(offsetof(Botschaft, hwnd) == offsetof(MSG, hwnd));
static_assert(offsetof(Botschaft, message) == offsetof(MSG, message));
static_assert(offsetof(Botschaft, wParam) == offsetof(MSG, wParam));
static_assert(offsetof(Botschaft, lParam) == offsetof(MSG, lParam));

namespace {

// The handle's bits become the window pointer unchanged, with no check that such a window exists;
// every method below hands whatever it is given straight to the system function.
HWND fenster_von(Handle h) {
    return reinterpret_cast<HWND>(h);
}

Handle handle_von(HWND h) {
    return reinterpret_cast<Handle>(h);
}

// Copies field by field, although the layout checks above would also allow a plain cast.
RECT rect_von(const Rechteck& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

Rechteck rechteck_von(const RECT& r) {
    return Rechteck{r.left, r.top, r.right, r.bottom};
}

using DwmAttributFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

// DwmSetWindowAttribute, or null where the system lacks it; looked up once.
DwmAttributFn dwm_attribut() {
    // A function-local static is initialised once, even with concurrent first calls, so the lambda
    // runs only on the first call. Its result is kept, null included, so a missing library is not
    // searched for again. The search is limited to the system directory, and the module is never
    // freed, so the pointer stays valid for the whole process.
    static const DwmAttributFn fn = []() -> DwmAttributFn {
        HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // Without the library null is kept, and every later call gets null at once.
        if (!dwm) return nullptr;
        // Through the generic function type, which the compiler lets convert to any other.
        return reinterpret_cast<DwmAttributFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
    }();
    return fn;
}

// In 32-bit builds SetWindowLongPtrW is a macro for SetWindowLongW; it is called here, before the
// name is freed for the method below.
LONG_PTR long_ptr_setzen(HWND h, int index, LONG_PTR wert) {
    // Value and result travel as LONG_PTR, which is 64 bits wide in 64-bit builds and 32 bits wide
    // in 32-bit builds.
    return SetWindowLongPtrW(h, index, wert);
}

}  // namespace

#ifdef SetWindowLongPtrW
#undef SetWindowLongPtrW
#endif

namespace {

// Holds no state. Each override converts its handles, calls the system function of the same name
// and turns a BOOL result into bool by comparing it with FALSE, so any nonzero result counts as
// success.
class Windows final : public Fenstersystem {
  public:
    bool ist_windows() const override { return true; }

    // Looks up the widget's top-level window. A null widget gives 0, and so does a window whose
    // native window does not exist yet, because internalWinId is then 0.
    Handle innen(const QWidget* fenster) override {
        const QWidget* oben = fenster ? fenster->window() : nullptr;
        // internalWinId, not winId: asking must not create the system window.
        return oben ? static_cast<Handle>(oben->internalWinId()) : 0;
    }
    // `art` is passed on unchanged as the system's selector constant.
    Handle GetAncestor(Handle h, unsigned art) override {
        return handle_von(::GetAncestor(fenster_von(h), art));
    }
    Handle GetTopWindow(Handle h) override { return handle_von(::GetTopWindow(fenster_von(h))); }
    Handle GetWindow(Handle h, unsigned art) override {
        return handle_von(::GetWindow(fenster_von(h), art));
    }
    bool SetForegroundWindow(Handle h) override {
        return ::SetForegroundWindow(fenster_von(h)) != FALSE;
    }
    bool BringWindowToTop(Handle h) override { return ::BringWindowToTop(fenster_von(h)) != FALSE; }
    // long and LONG are both 32 bits on Windows, so the value passes through unchanged.
    long GetWindowLongW(Handle h, int index) override {
        return ::GetWindowLongW(fenster_von(h), index);
    }
    long SetWindowLongW(Handle h, int index, long wert) override {
        return ::SetWindowLongW(fenster_von(h), index, static_cast<LONG>(wert));
    }
    // This name is usable only because the macro was undefined above; the call itself goes through
    // long_ptr_setzen.
    qintptr SetWindowLongPtrW(Handle h, int index, qintptr wert) override {
        return static_cast<qintptr>(
            long_ptr_setzen(fenster_von(h), index, static_cast<LONG_PTR>(wert)));
    }
    bool ReleaseCapture() override { return ::ReleaseCapture() != FALSE; }
    bool PostMessageW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) override {
        return ::PostMessageW(fenster_von(h), nachricht, static_cast<WPARAM>(wparam),
                              static_cast<LPARAM>(lparam)) != FALSE;
    }
    bool ShowWindow(Handle h, int befehl) override {
        return ::ShowWindow(fenster_von(h), befehl) != FALSE;
    }
    bool IsIconic(Handle h) override { return ::IsIconic(fenster_von(h)) != FALSE; }
    bool FlashWindow(Handle h, bool umkehren) override {
        return ::FlashWindow(fenster_von(h), umkehren ? TRUE : FALSE) != FALSE;
    }
    bool IsWindow(Handle h) override { return ::IsWindow(fenster_von(h)) != FALSE; }
    bool EnableWindow(Handle h, bool an) override {
        return ::EnableWindow(fenster_von(h), an ? TRUE : FALSE) != FALSE;
    }
    bool IsWindowEnabled(Handle h) override { return ::IsWindowEnabled(fenster_von(h)) != FALSE; }
    Handle GetLastActivePopup(Handle h) override {
        return handle_von(::GetLastActivePopup(fenster_von(h)));
    }
    bool IsZoomed(Handle h) override { return ::IsZoomed(fenster_von(h)) != FALSE; }
    // On failure `*r` is left untouched. `r` must not be null.
    bool GetWindowRect(Handle h, Rechteck* r) override {
        RECT rect;
        if (!::GetWindowRect(fenster_von(h), &rect)) return false;
        *r = rechteck_von(rect);
        return true;
    }
    bool GetClientRect(Handle h, Rechteck* r) override {
        RECT rect;
        if (!::GetClientRect(fenster_von(h), &rect)) return false;
        *r = rechteck_von(rect);
        return true;
    }
    bool SetWindowPos(Handle h, Handle danach, int x, int y, int breite, int hoehe,
                      unsigned flags) override {
        return ::SetWindowPos(fenster_von(h), fenster_von(danach), x, y, breite, hoehe, flags) !=
               FALSE;
    }
    // The monitor handle is carried in the same Handle type as window handles.
    Handle MonitorFromRect(const Rechteck& r, unsigned flags) override {
        const RECT rect = rect_von(r);
        return reinterpret_cast<Handle>(::MonitorFromRect(&rect, flags));
    }
    // cbSize must be set before the call so the system knows which structure it was given. `info`
    // is written only when the call succeeds.
    bool GetMonitorInfoW(Handle monitor, MonitorInfo* info) override {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        if (!::GetMonitorInfoW(reinterpret_cast<HMONITOR>(monitor), &mi)) return false;
        info->rcMonitor = rechteck_von(mi.rcMonitor);
        info->rcWork = rechteck_von(mi.rcWork);
        info->dwFlags = mi.dwFlags;
        return true;
    }
    // Unlike PostMessageW, this waits until the target window has handled the message and returns
    // that window's result.
    qintptr SendMessageW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) override {
        return static_cast<qintptr>(::SendMessageW(
            fenster_von(h), nachricht, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)));
    }
    qintptr DefWindowProcW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) override {
        return static_cast<qintptr>(::DefWindowProcW(
            fenster_von(h), nachricht, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)));
    }
    // When dwmapi.dll or the function is missing, E_NOTIMPL comes back, so callers see an ordinary
    // failing HRESULT.
    std::int32_t DwmSetWindowAttribute(Handle h, unsigned attribut, const void* wert,
                                       unsigned groesse) override {
        const DwmAttributFn fn = dwm_attribut();
        if (!fn) return static_cast<std::int32_t>(E_NOTIMPL);
        return static_cast<std::int32_t>(fn(fenster_von(h), attribut, wert, groesse));
    }
};

}  // namespace

// One instance for the whole process, built on the first call and kept until exit.
Fenstersystem& echtes_fenstersystem() {
    static Windows windows;
    return windows;
}

}  // namespace kelvaro::gui::win32

#endif  // _WIN32
