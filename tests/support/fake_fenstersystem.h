// A window system for tests: records what the Windows helpers ask of it and answers from state a
// test sets up (inner and outer handles, z-order, styles, owners, enabled and iconic windows).
// Install it with `FakeFenstersystem::Einsatz`; it is removed again when that guard ends.
//
// For the native frame it also plays the part of Windows itself: windows have rectangles on
// monitors, and whenever a window's frame is recomputed (SetWindowPos, maximise, restore) the
// system "sends" WM_NCCALCSIZE the way Windows does, through the toolkit's native event hook. If
// the program answers nothing, a window with a sizing frame and caption gets the default frame
// (RAHMEN pixels around, TITEL more on top), so a client area as large as the window shows that
// the program's answer really arrived.
#pragma once

#include <kelvaro/gui/nativ.h>
#include <kelvaro/gui/win32.h>

#include <QAbstractEventDispatcher>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kelvaro::gui::test {

class FakeFenstersystem : public win32::Fenstersystem {
  public:
    using Handle = win32::Handle;

    using Rechteck = win32::Rechteck;

    struct Nachricht {
        Handle h;
        unsigned nachricht;
        quintptr wparam;
        qintptr lparam;
    };
    struct Position {
        Handle h, danach;
        int x, y, breite, hoehe;
        unsigned flags;
    };
    struct Attribut {
        Handle h;
        unsigned attribut;
        std::int32_t wert;
        unsigned groesse;
    };
    struct Monitor {
        Rechteck bereich, arbeit;
    };

    // The default frame of a window with a sizing frame, and the caption on top of it.
    static constexpr int RAHMEN = 8;
    static constexpr int TITEL = 23;
    // Monitor handles are this plus the monitor's position in `monitore`.
    static constexpr Handle MONITOR_BASIS = 0x1000;

    // Installs a system for the guard's lifetime.
    class Einsatz {
      public:
        explicit Einsatz(win32::Fenstersystem& s) { win32::fenstersystem_setzen(&s); }
        ~Einsatz() { win32::fenstersystem_setzen(nullptr); }
        Einsatz(const Einsatz&) = delete;
        Einsatz& operator=(const Einsatz&) = delete;
    };

    // ---- state a test sets ----
    bool windows = true;
    std::map<const QWidget*, Handle> innere;  // toplevel → inner handle
    std::map<Handle, Handle> wurzel;          // inner → outer handle (GA_ROOT); else itself
    std::vector<Handle> z_ordnung;            // topmost first
    std::set<Handle> ikonisch;
    std::set<Handle> fehlend;  // handles that are no longer windows
    bool post_gelingt = true;
    std::map<Handle, Rechteck> rechteck;  // window rectangles on the screen
    std::vector<Monitor> monitore;
    bool position_gelingt = true;  // SetWindowPos
    std::int32_t dwm_antwort = 0;  // result code of DwmSetWindowAttribute

    // ---- state the helpers change, and what they asked ----
    std::map<Handle, long> exstil;
    std::map<Handle, long> grundstil;   // GWL_STYLE
    std::set<Handle> gezoomt;           // maximised windows
    std::map<Handle, Rechteck> client;  // client rectangles on the screen, as last computed
    std::map<Handle, Handle> besitzer;  // GWLP_HWNDPARENT
    std::map<Handle, bool> bedienbar;   // absent: enabled
    QStringList protokoll;              // every call by name, in order
    std::vector<std::pair<Handle, long>> stil_geschrieben;
    std::vector<std::pair<Handle, bool>> enable_aufrufe;
    std::vector<Nachricht> gepostet;
    std::vector<Handle> vordergrund;
    std::vector<Handle> nach_oben;
    std::vector<Handle> geblinkt;
    std::vector<std::pair<Handle, int>> gezeigt;
    std::vector<std::pair<Handle, long>> grundstil_geschrieben;
    std::vector<Position> positionen;
    std::vector<Nachricht> gesendet;      // SendMessageW
    std::vector<Nachricht> standard;      // DefWindowProcW asked by the program
    std::vector<Attribut> dwm_attribute;  // DwmSetWindowAttribute

    // Gives a toplevel widget an inner handle and, if `aussen` is not 0, a separate outer one.
    void fenster(const QWidget* w, Handle innen, Handle aussen = 0) {
        innere[w] = innen;
        if (aussen) wurzel[innen] = aussen;
    }

    bool ist_windows() const override { return windows; }
    Handle innen(const QWidget* fenster) override {
        protokoll << QStringLiteral("innen");
        auto it = innere.find(fenster ? fenster->window() : nullptr);
        return it == innere.end() ? 0 : it->second;
    }
    Handle GetAncestor(Handle h, unsigned art) override {
        protokoll << QStringLiteral("GetAncestor");
        if (art != win32::GA_ROOT) return 0;
        auto it = wurzel.find(h);
        return it == wurzel.end() ? h : it->second;
    }
    Handle GetTopWindow(Handle h) override {
        protokoll << QStringLiteral("GetTopWindow");
        return h == 0 && !z_ordnung.empty() ? z_ordnung.front() : 0;
    }
    Handle GetWindow(Handle h, unsigned art) override {
        protokoll << QStringLiteral("GetWindow");
        if (art == win32::GW_OWNER) {
            auto it = besitzer.find(h);
            return it == besitzer.end() ? 0 : it->second;
        }
        if (art == win32::GW_HWNDNEXT)
            for (std::size_t i = 0; i + 1 < z_ordnung.size(); ++i)
                if (z_ordnung[i] == h) return z_ordnung[i + 1];
        return 0;
    }
    bool SetForegroundWindow(Handle h) override {
        protokoll << QStringLiteral("SetForegroundWindow");
        vordergrund.push_back(h);
        return true;
    }
    bool BringWindowToTop(Handle h) override {
        protokoll << QStringLiteral("BringWindowToTop");
        nach_oben.push_back(h);
        return true;
    }
    long GetWindowLongW(Handle h, int index) override {
        protokoll << QStringLiteral("GetWindowLongW");
        if (index == win32::GWL_STYLE) return grundstil[h];
        return index == win32::GWL_EXSTYLE ? exstil[h] : 0;
    }
    long SetWindowLongW(Handle h, int index, long wert) override {
        protokoll << QStringLiteral("SetWindowLongW");
        if (index == win32::GWL_STYLE) {
            const long alt = grundstil[h];
            grundstil[h] = wert;
            grundstil_geschrieben.emplace_back(h, wert);
            return alt;
        }
        if (index != win32::GWL_EXSTYLE) return 0;
        const long alt = exstil[h];
        exstil[h] = wert;
        stil_geschrieben.emplace_back(h, wert);
        return alt;
    }
    qintptr SetWindowLongPtrW(Handle h, int index, qintptr wert) override {
        protokoll << QStringLiteral("SetWindowLongPtrW");
        if (index != win32::GWLP_HWNDPARENT) return 0;
        const Handle alt = besitzer[h];
        besitzer[h] = static_cast<Handle>(wert);
        return static_cast<qintptr>(alt);
    }
    bool ReleaseCapture() override {
        protokoll << QStringLiteral("ReleaseCapture");
        return true;
    }
    bool PostMessageW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) override {
        protokoll << QStringLiteral("PostMessageW");
        if (!post_gelingt) return false;
        gepostet.push_back({h, nachricht, wparam, lparam});
        return true;
    }
    bool ShowWindow(Handle h, int befehl) override {
        protokoll << QStringLiteral("ShowWindow");
        gezeigt.emplace_back(h, befehl);
        if (befehl == win32::SW_MINIMIZE) ikonisch.insert(h);
        return true;
    }
    bool IsIconic(Handle h) override {
        protokoll << QStringLiteral("IsIconic");
        return ikonisch.count(h) > 0;
    }
    bool FlashWindow(Handle h, bool) override {
        protokoll << QStringLiteral("FlashWindow");
        geblinkt.push_back(h);
        return true;
    }
    bool IsWindow(Handle h) override {
        protokoll << QStringLiteral("IsWindow");
        return h != 0 && fehlend.count(h) == 0;
    }
    bool EnableWindow(Handle h, bool an) override {
        protokoll << QStringLiteral("EnableWindow");
        const bool war_gesperrt = !ist_an(h);
        bedienbar[h] = an;
        enable_aufrufe.emplace_back(h, an);
        return war_gesperrt;
    }
    bool IsWindowEnabled(Handle h) override {
        protokoll << QStringLiteral("IsWindowEnabled");
        return ist_an(h);
    }
    Handle GetLastActivePopup(Handle h) override {
        protokoll << QStringLiteral("GetLastActivePopup");
        return h;
    }

    bool IsZoomed(Handle h) override {
        protokoll << QStringLiteral("IsZoomed");
        return gezoomt.count(h) > 0;
    }
    bool GetWindowRect(Handle h, Rechteck* r) override {
        protokoll << QStringLiteral("GetWindowRect");
        auto it = rechteck.find(h);
        if (it == rechteck.end()) return false;
        *r = it->second;
        return true;
    }
    bool GetClientRect(Handle h, Rechteck* r) override {
        protokoll << QStringLiteral("GetClientRect");
        if (!rechteck.count(h)) return false;
        const Rechteck c = client_von(h);
        *r = Rechteck{0, 0, c.breite(), c.hoehe()};
        return true;
    }
    bool SetWindowPos(Handle h, Handle danach, int x, int y, int breite, int hoehe,
                      unsigned flags) override {
        protokoll << QStringLiteral("SetWindowPos");
        positionen.push_back({h, danach, x, y, breite, hoehe, flags});
        if (!position_gelingt || !rechteck.count(h)) return false;
        Rechteck& r = rechteck[h];
        if (!(flags & win32::SWP_NOMOVE)) r = verschoben(r, x, y);
        if (!(flags & win32::SWP_NOSIZE))
            r = Rechteck{r.left, r.top, r.left + breite, r.top + hoehe};
        if ((flags & win32::SWP_FRAMECHANGED) || !(flags & win32::SWP_NOSIZE)) rahmen_berechnen(h);
        return true;
    }
    Handle MonitorFromRect(const Rechteck& r, unsigned) override {
        protokoll << QStringLiteral("MonitorFromRect");
        const auto i = monitor_bei(r);
        return i ? MONITOR_BASIS + *i : 0;
    }
    bool GetMonitorInfoW(Handle monitor, win32::MonitorInfo* info) override {
        protokoll << QStringLiteral("GetMonitorInfoW");
        if (monitor < MONITOR_BASIS || monitor - MONITOR_BASIS >= monitore.size()) return false;
        const Monitor& m = monitore[monitor - MONITOR_BASIS];
        info->rcMonitor = m.bereich;
        info->rcWork = m.arbeit;
        return true;
    }
    qintptr SendMessageW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) override {
        protokoll << QStringLiteral("SendMessageW");
        gesendet.push_back({h, nachricht, wparam, lparam});
        if (nachricht == win32::WM_SYSCOMMAND) systembefehl(h, static_cast<unsigned>(wparam));
        return 0;
    }
    qintptr DefWindowProcW(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) override {
        protokoll << QStringLiteral("DefWindowProcW");
        standard.push_back({h, nachricht, wparam, lparam});
        return standardverarbeitung(h, nachricht, wparam, lparam);
    }
    std::int32_t DwmSetWindowAttribute(Handle h, unsigned attribut, const void* wert,
                                       unsigned groesse) override {
        protokoll << QStringLiteral("DwmSetWindowAttribute");
        std::int32_t zahl = 0;
        std::memcpy(&zahl, wert, std::min<std::size_t>(groesse, sizeof zahl));
        dwm_attribute.push_back({h, attribut, zahl, groesse});
        return dwm_antwort;
    }

    bool ist_an(Handle h) const {
        auto it = bedienbar.find(h);
        return it == bedienbar.end() || it->second;
    }

    // ---- Windows' own doing ----

    // What the program answers to a message through the toolkit's native event hook; nothing if
    // it leaves the message to the default processing.
    static std::optional<qintptr> programm_antwort(Handle h, unsigned nachricht, quintptr wparam,
                                                   qintptr lparam) {
        win32::Botschaft b{h, nachricht, wparam, lparam};
        qintptr ergebnis = 0;
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        if (d && d->filterNativeEvent(QByteArray(win32::WINDOWS_NACHRICHT), &b, &ergebnis))
            return ergebnis;
        return std::nullopt;
    }
    // A message as Windows delivers it: the program's answer, else the default processing.
    qintptr zustellen(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) {
        if (const auto antwort = programm_antwort(h, nachricht, wparam, lparam)) return *antwort;
        return standardverarbeitung(h, nachricht, wparam, lparam);
    }
    // The window's frame is recomputed: WM_NCCALCSIZE decides its client rectangle.
    void rahmen_berechnen(Handle h) {
        win32::NcCalcSizeParams p;
        p.rgrc[0] = rechteck[h];
        zustellen(h, win32::WM_NCCALCSIZE, 1, reinterpret_cast<qintptr>(&p));
        client[h] = p.rgrc[0];
    }
    // Maximise, restore and minimise as the system carries them out (also by Win+arrow keys).
    // A maximised window with a sizing frame covers the work area with its frame outside it.
    void systembefehl(Handle h, unsigned sc) {
        if (sc == win32::SC_MINIMIZE) ikonisch.insert(h);
        if (sc == win32::SC_MAXIMIZE && !gezoomt.count(h) && rechteck.count(h)) {
            const auto i = monitor_bei(rechteck[h]);
            if (!i) return;
            normal_[h] = rechteck[h];
            gezoomt.insert(h);
            Rechteck r = monitore[*i].bereich;
            if (grundstil[h] & win32::WS_THICKFRAME) {
                r = monitore[*i].arbeit;
                r = Rechteck{r.left - RAHMEN, r.top - RAHMEN, r.right + RAHMEN, r.bottom + RAHMEN};
            }
            rechteck[h] = r;
            rahmen_berechnen(h);
        }
        if (sc == win32::SC_RESTORE) {
            ikonisch.erase(h);
            if (gezoomt.erase(h)) {
                rechteck[h] = normal_[h];
                rahmen_berechnen(h);
            }
        }
    }
    // The client rectangle on the screen: as last computed, else the whole window.
    Rechteck client_von(Handle h) const {
        auto c = client.find(h);
        if (c != client.end()) return c->second;
        auto r = rechteck.find(h);
        return r == rechteck.end() ? Rechteck{} : r->second;
    }

  private:
    static Rechteck verschoben(const Rechteck& r, int x, int y) {
        return Rechteck{x, y, x + r.breite(), y + r.hoehe()};
    }
    static long flaeche(const Rechteck& a, const Rechteck& b) {
        const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
        const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        return w > 0 && h > 0 ? w * h : 0;
    }
    // The monitor with the largest share of the rectangle, else the first one.
    std::optional<std::size_t> monitor_bei(const Rechteck& r) const {
        if (monitore.empty()) return std::nullopt;
        std::size_t beste = 0;
        for (std::size_t i = 1; i < monitore.size(); ++i)
            if (flaeche(monitore[i].bereich, r) > flaeche(monitore[beste].bereich, r)) beste = i;
        return beste;
    }
    qintptr standardverarbeitung(Handle h, unsigned nachricht, quintptr wparam, qintptr lparam) {
        if (nachricht == win32::WM_NCACTIVATE) return 1;
        if (nachricht == win32::WM_NCCALCSIZE && wparam && lparam) {
            Rechteck& r = reinterpret_cast<win32::NcCalcSizeParams*>(lparam)->rgrc[0];
            const long stil = grundstil[h];
            const int rand = (stil & win32::WS_THICKFRAME) ? RAHMEN : 0;
            const int titel = (stil & win32::WS_CAPTION) == win32::WS_CAPTION ? TITEL : 0;
            r = Rechteck{r.left + rand, r.top + rand + titel, r.right - rand, r.bottom - rand};
        }
        return 0;
    }

    std::map<Handle, Rechteck> normal_;  // the rectangle before maximising
};

}  // namespace kelvaro::gui::test
