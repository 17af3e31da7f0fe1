// The window system on Windows: each method calls the user-interface function of its name.
// Handles cross at full pointer width.
#ifdef _WIN32

#include <kelvaro/gui/win32.h>

#include <QWidget>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kelvaro::gui::win32 {

namespace {

HWND fenster_von(Handle h) {
    return reinterpret_cast<HWND>(h);
}

Handle handle_von(HWND h) {
    return reinterpret_cast<Handle>(h);
}

// In 32-bit builds SetWindowLongPtrW is a macro for SetWindowLongW; it is called here, before the
// name is freed for the method below.
LONG_PTR long_ptr_setzen(HWND h, int index, LONG_PTR wert) {
    return SetWindowLongPtrW(h, index, wert);
}

}  // namespace

#ifdef SetWindowLongPtrW
#undef SetWindowLongPtrW
#endif

namespace {

class Windows final : public Fenstersystem {
  public:
    bool ist_windows() const override { return true; }

    Handle innen(const QWidget* fenster) override {
        const QWidget* oben = fenster ? fenster->window() : nullptr;
        // internalWinId, not winId: asking must not create the system window.
        return oben ? static_cast<Handle>(oben->internalWinId()) : 0;
    }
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
    long GetWindowLongW(Handle h, int index) override {
        return ::GetWindowLongW(fenster_von(h), index);
    }
    long SetWindowLongW(Handle h, int index, long wert) override {
        return ::SetWindowLongW(fenster_von(h), index, static_cast<LONG>(wert));
    }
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
};

}  // namespace

Fenstersystem& echtes_fenstersystem() {
    static Windows windows;
    return windows;
}

}  // namespace kelvaro::gui::win32

#endif  // _WIN32
