// The error kinds of the program. Every error carries its German message in what() and, for the
// program's own kinds, where it arose: the throwing function, file and line, and the chain of
// calls as far as the platform gives it (glibc; elsewhere only the throwing place). fehler.log
// writes that out so that a fault can be traced afterwards.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace kelvaro {

// A place in the source: file, line and function. As a default argument, hier() names the place
// of the call, with GCC and clang alike (clang 14 lacks the standard library's source location).
struct Quellort {
    const char* datei = "";
    unsigned zeile = 0;
    const char* funktion = "";
    static constexpr Quellort hier(const char* datei = __builtin_FILE(),
                                   unsigned zeile = __builtin_LINE(),
                                   const char* funktion = __builtin_FUNCTION()) {
        return {datei, zeile, funktion};
    }
};

// Where an error was thrown. Captured when the error is built; the chain of calls is kept as
// return addresses and turned into text only when it is written out.
class Fehlerort {
  public:
    explicit Fehlerort(Quellort ort = Quellort::hier());
    const Quellort& ort() const noexcept { return ort_; }
    // "in FUNCTION (FILE:LINE)" and, where available, one line per frame of the call chain.
    std::string beschreibung() const;

  private:
    Quellort ort_;
    std::vector<void*> aufrufe_;
};

// The chain of calls that leads to the caller, one frame per line (empty where the platform
// gives none): the backstop for errors that carry no Fehlerort of their own.
std::string aufrufkette();

// The base of the program's own errors: the German message plus the place it was thrown from.
// `ort` is filled in at the throw site by its default argument.
class Fehler : public std::runtime_error, public Fehlerort {
  public:
    explicit Fehler(const std::string& meldung, Quellort ort = Quellort::hier())
        : std::runtime_error(meldung), Fehlerort(ort) {}
};

// A value that cannot be read or does not fit: an amount, a percentage, a date, a bonus scale.
// Entry fields and dialogs catch this kind and show the message.
class UngueltigerWert : public Fehler {
  public:
    using Fehler::Fehler;
};

// The German sentence for a failure the system reported ("Der Datenträger ist voll."), followed
// by the system's own words in brackets where they add something: for a failure without a
// sentence of its own, and on Windows for its own messages (in the language of the system).
std::string systemgrund(std::error_code ec);
// The same for an errno value.
std::string systemgrund(int fehlernummer);

}  // namespace kelvaro
