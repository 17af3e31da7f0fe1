// The program's command line: statement files to import, the built-in self-test, the help and the
// version. Read from the plain arguments before the QApplication exists, so that the options that
// open no window (--help, --version) and a wrong call work without a display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::gui {

// The exit code of a call the program does not understand (an unknown option).
inline constexpr int EXIT_FALSCHER_AUFRUF = 2;

// The result file of `--selbsttest` when none is named.
inline constexpr std::string_view SELBSTTEST_STANDARD = "selbsttest.txt";

struct Befehlszeile {
    enum class Art { fenster, selbsttest, hilfe, version, fehler };
    Art art = Art::fenster;
    // fenster: the statement files to import after start, in the given order.
    std::vector<std::string> dateien;
    // selbsttest: the result file.
    std::string ergebnisdatei;
    // fehler: the German message for standard error (one line, without newline).
    std::string fehler;
};

// Reads the arguments after the program name. An argument that starts with "-" is an option:
// --help (or -h) and --version decide at once; --selbsttest takes the next argument as its result
// file unless that is an option, and no statement files; an unknown option is an error. After
// "--" every argument is a file name. The texts are passed through unchanged, so the same call
// reads the UTF-8 arguments that Qt hands over later (UTF-16 on Windows) with the same result.
Befehlszeile befehlszeile_lesen(const std::vector<std::string>& argumente);

// "Kelvaro 1.4.0" and a newline.
std::string versionstext();

// The short German usage printed by --help.
std::string hilfetext();

}  // namespace kelvaro::gui
