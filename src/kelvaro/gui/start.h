// The program's start: the main window, which imports the statement files named on the command
// line, or a message box that says why the program cannot start.
#pragma once

#include <kelvaro/gui/app/app.h>

#include <QStringList>

#include <memory>

namespace kelvaro::gui {

// The title of the box shown when the program cannot start.
inline constexpr auto START_FEHLER_TITEL = "Kelvaro kann nicht starten";

// Opens and shows the main window; the files given go to the import 200 ms after start, once no
// other dialog is open (also a file that does not exist: the import report names it as not
// found). When the data folder or the database cannot be set up, says why in a German message
// box (and one line on standard error) and returns null. Also null, with `beendet` set, when the
// user chose to quit at a question during the start. Installs the password box of a server
// database first.
std::unique_ptr<App> hauptfenster_starten(const QStringList& dateien, bool* beendet = nullptr);

}  // namespace kelvaro::gui
