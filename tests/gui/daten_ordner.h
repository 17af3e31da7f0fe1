// A fresh data folder for one main-window test: KELVARO_HOME points into it while it lives, so the
// settings file and the standard database are the test's own. The main window starts quiet (no
// wizard, no tip of the day) unless a test asks for them.
#pragma once

#include <kelvaro/gui/app/app.h>

#include <fake_systemdialoge.h>
#include <gui_hilfen.h>
#include <pruefen.h>

#include <filesystem>

namespace kelvaro::test {

struct Daten {
    TempOrdner ordner;
    Umgebung home{"KELVARO_HOME", ordner.pfad().string().c_str()};
    std::filesystem::path einstellungen() const { return ordner.pfad() / "einstellungen.json"; }
    std::filesystem::path db() const { return ordner.pfad() / "provisionen.db"; }
    Daten() { gui::App::start_hilfen = false; }
};

// "Datensicherung erstellen" into `ziel` as chosen in the file dialog, its message answered; the
// boxes seen.
inline QStringList sicherung_erstellen(gui::App& app, FakeSystemdialoge& system,
                                       const std::filesystem::path& ziel) {
    system.antworten = {{qs(ziel)}};
    Boxen boxen;
    boxen.antwort(QStringLiteral("Datensicherung"), QStringLiteral("OK"));
    bis_fertig(boxen, [&] { app.sicherung(); });
    return boxen.gesehen;
}

// "Datensicherung einspielen" of `quelle` as chosen in the file dialog, for a file that is refused
// at once: its message answered, no other box expected; the boxes seen.
inline QStringList einspielen_abgelehnt(gui::App& app, FakeSystemdialoge& system,
                                        const std::filesystem::path& quelle) {
    system.antworten = {{qs(quelle)}};
    Boxen boxen;
    boxen.antwort(QStringLiteral("Datensicherung"), QStringLiteral("OK"));
    bis_fertig(boxen, [&] { app.wiederherstellen(); });
    return boxen.gesehen;
}

}  // namespace kelvaro::test
