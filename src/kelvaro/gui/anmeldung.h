// The password box of a server database: the core asks through it when the server wants a
// password that libpq's password file and environment do not hold. What is typed goes to the core,
// which keeps it for the run; nothing writes it anywhere.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

namespace kelvaro::gui {

inline constexpr auto ANMELDUNG_TITEL = "Anmeldung am Datenbankserver";

// Asks for the password of database `datenbank` on `host`; `erneut` when the one given before was
// refused. The password, or nothing when the user cancels.
std::optional<std::string> kennwort_fragen(QWidget* master, const std::string& host,
                                           const std::string& datenbank, bool erneut);

// Lets the core ask through kennwort_fragen, over the innermost open window of the main window
// (over nothing while the main window is not yet shown).
void anmeldung_einrichten();

}  // namespace kelvaro::gui
