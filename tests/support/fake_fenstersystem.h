// A window system for tests: records what the Windows helpers ask of it and answers from state a
// test sets up (inner and outer handles, z-order, styles, owners, enabled and iconic windows).
// Install it with `FakeFenstersystem::Einsatz`; it is removed again when that guard ends.
#pragma once

#include <kelvaro/gui/win32.h>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <set>
#include <vector>

namespace kelvaro::gui::test {

class FakeFenstersystem : public win32::Fenstersystem {
  public:
    using Handle = win32::Handle;

    struct Nachricht {
        Handle h;
        unsigned nachricht;
        quintptr wparam;
        qintptr lparam;
    };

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

    // ---- state the helpers change, and what they asked ----
    std::map<Handle, long> exstil;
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
        return index == win32::GWL_EXSTYLE ? exstil[h] : 0;
    }
    long SetWindowLongW(Handle h, int index, long wert) override {
        protokoll << QStringLiteral("SetWindowLongW");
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

    bool ist_an(Handle h) const {
        auto it = bedienbar.find(h);
        return it == bedienbar.end() || it->second;
    }
};

}  // namespace kelvaro::gui::test
