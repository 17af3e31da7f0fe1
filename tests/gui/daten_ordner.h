// A fresh data folder for one main-window test: KELVARO_HOME points into it while it lives, so the
// settings file and the standard database are the test's own. The main window starts quiet (no
// wizard, no tip of the day) unless a test asks for them.
#pragma once

#include <kelvaro/gui/app/app.h>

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

}  // namespace kelvaro::test
