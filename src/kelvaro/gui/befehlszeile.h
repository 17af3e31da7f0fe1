// The program's command line: statement files to import, the built-in self-test, the help, the
// version and the copy of a database into another. Read from the plain arguments before the
// QApplication exists, so that the options that open no window (--help, --version,
// --db-kopieren) and a wrong call work without a display.
#pragma once

#include <kelvaro/db.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::gui {

// The exit code of a call the program does not understand (an unknown option).
inline constexpr int EXIT_FALSCHER_AUFRUF = 2;

// The result file of `--selbsttest` when none is named.
inline constexpr std::string_view SELBSTTEST_STANDARD = "selbsttest.txt";

struct Befehlszeile {
    enum class Art { fenster, selbsttest, hilfe, version, kopieren, fehler };
    Art art = Art::fenster;
    // fenster: the statement files to import after start, in the given order.
    std::vector<std::string> dateien;
    // selbsttest: the result file.
    std::string ergebnisdatei;
    // kopieren: the source and the target database as given (a file or postgresql://…).
    std::string quelle;
    std::string ziel;
    // fehler: the German message for standard error (one line, without newline).
    std::string fehler;
};

// Reads the arguments after the program name. An argument that starts with "-" is an option:
// --help (or -h) and --version decide at once; --selbsttest takes the next argument as its result
// file unless that is an option, and no statement files; --db-kopieren takes exactly the two
// arguments after it (a "--" among them lets a name start with "-") and nothing before it but
// options that decide at once; an unknown option is an error. After "--" every argument is a
// file name. The texts are passed through unchanged, so the same call
// reads the UTF-8 arguments that Qt hands over later (UTF-16 on Windows) with the same result.
Befehlszeile befehlszeile_lesen(const std::vector<std::string>& argumente);

// "Kelvaro 1.4.0" and a newline.
std::string versionstext();

// The short German usage printed by --help.
std::string hilfetext();

// The arguments after the program name as UTF-8. On Windows they are read from the wide command
// line: argv there is in the ANSI code page, which cannot hold every file name ("Łódź.db").
std::vector<std::string> programm_argumente(int argc, char** argv);

// --db-kopieren: copies everything from `quelle` into the empty `ziel` (each a database file or
// a server address), prints the report to standard output and returns 0; on any error prints
// "Kelvaro: " and the message to standard error and returns 1. Opens no window. A source that
// is neither a server address nor an existing file is refused before anything is opened, so that
// no empty database is made in its place. A server that wants a password the user has not
// stored asks for it on the terminal, when standard input is one.
int datenbank_kopieren(const std::string& quelle, const std::string& ziel);

// The report after a copy: source and target, the number of rows per table, and that the counts
// of both agree.
std::string kopierbericht(const std::string& quelle, const std::string& ziel,
                          const Anzahlen& anzahlen);

// Asks for the password of `datenbank` on `host` on the terminal behind `ein`, without echo, the
// prompt on `aus`. Absent when `ein` is no terminal, and when the user ends the input (Ctrl+D, or
// an empty line). `erneut`: a password given before was refused; the prompt says so.
std::optional<std::string> kennwort_vom_terminal(std::FILE* ein, std::FILE* aus,
                                                 const std::string& host,
                                                 const std::string& datenbank, bool erneut);

}  // namespace kelvaro::gui
