// The built-in self-test: `kelvaro --selbsttest [ergebnisdatei]` starts the real main window twice,
// each time in a throw-away data folder, drives it by timer through the critical sequences (closing
// while the setup wizard is open; the wizard with a dealer and a sample freenet list, the import,
// the export, the frame, the tip of the day and the tour; quitting while the tour runs) and writes
// "OK" or the errors found into the result file; the exported statement stays beside that file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvaro::gui::selbsttest {

// The time limit of one scenario in seconds, counted from the start of its steps.
inline constexpr int ZEITLIMIT = 60;

// Runs the whole self-test on the running QApplication and writes the result file: "OK\n", or
// "FEHLER", an empty line and the errors separated by empty lines. Returns the exit code, 0 or 1.
// A result file that cannot be written is reported on standard error and gives exit code 1.
int ausfuehren(const std::filesystem::path& ergebnisdatei);

// The folder in which the self-test leaves the statement it exported, for the user to open: beside
// the result file and named after it ("selbsttest.txt" → "selbsttest-export"). The export
// overwrites a statement of the same name from an earlier run.
std::filesystem::path export_ordner(const std::filesystem::path& ergebnisdatei);

// Writes the result file for these errors (none: passed) and returns the exit code: 0 when
// passed and written, 1 otherwise. A file that cannot be written is reported on standard error.
int ergebnis_schreiben(const std::filesystem::path& ergebnisdatei,
                       const std::vector<std::string>& fehler);

}  // namespace kelvaro::gui::selbsttest
