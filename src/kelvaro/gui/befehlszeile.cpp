#include <kelvaro/config.h>
#include <kelvaro/gui/befehlszeile.h>
#include <kelvaro/text.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h
#include <io.h>
#include <shellapi.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace kelvaro::gui {

namespace fs = std::filesystem;

namespace {

Befehlszeile nur(Befehlszeile::Art art) {
    Befehlszeile b;
    b.art = art;
    return b;
}

Befehlszeile falsch(std::string meldung) {
    Befehlszeile b = nur(Befehlszeile::Art::fehler);
    b.fehler = std::move(meldung) + " (Hilfe: kelvaro --help)";
    return b;
}

bool ist_option(std::string_view argument) {
    return !argument.empty() && argument.front() == '-';
}

// --db-kopieren at argumente[i]: exactly two database names after it. A copy is a run of its own:
// statement files to import or a self-test beside it would be silently dropped.
Befehlszeile kopieren_lesen(const std::vector<std::string>& argumente, std::size_t i,
                            const Befehlszeile& bisher, bool selbsttest) {
    if (selbsttest)
        return falsch("Kelvaro: --db-kopieren und --selbsttest gehen nicht in einem Aufruf.");
    if (!bisher.dateien.empty())
        return falsch("Kelvaro: --db-kopieren nimmt keine Abrechnungsdateien („" +
                      bisher.dateien.front() + "“).");
    const std::string erwartet =
        "Kelvaro: --db-kopieren erwartet genau zwei Datenbanken, QUELLE und ZIEL";
    std::vector<std::string> namen;
    bool optionen = true;
    for (++i; i < argumente.size(); ++i) {
        const std::string& a = argumente[i];
        if (optionen && a == "--") {
            optionen = false;
        } else if (optionen && ist_option(a)) {
            return falsch(erwartet + "; „" + a +
                          "“ ist eine Option (ein Name, der mit - beginnt, steht nach --).");
        } else {
            namen.push_back(a);
        }
    }
    if (namen.size() != 2)
        return falsch(erwartet + "; angegeben: " + std::to_string(namen.size()) + ".");
    Befehlszeile b = nur(Befehlszeile::Art::kopieren);
    b.quelle = namen[0];
    b.ziel = namen[1];
    return b;
}

}  // namespace

Befehlszeile befehlszeile_lesen(const std::vector<std::string>& argumente) {
    Befehlszeile b;
    bool selbsttest = false;
    bool optionen = true;
    for (std::size_t i = 0; i < argumente.size(); ++i) {
        const std::string& a = argumente[i];
        if (optionen && ist_option(a)) {
            if (a == "--") {
                optionen = false;
            } else if (a == "--help" || a == "-h") {
                return nur(Befehlszeile::Art::hilfe);
            } else if (a == "--version") {
                return nur(Befehlszeile::Art::version);
            } else if (a == "--db-kopieren") {
                return kopieren_lesen(argumente, i, b, selbsttest);
            } else if (a == "--selbsttest") {
                if (selbsttest) return falsch("Kelvaro: --selbsttest steht zweimal im Aufruf.");
                selbsttest = true;
                if (i + 1 < argumente.size() && !ist_option(argumente[i + 1]))
                    b.ergebnisdatei = argumente[++i];
            } else {
                return falsch("Kelvaro: Unbekannte Option „" + a + "“.");
            }
        } else {
            b.dateien.push_back(a);
        }
    }
    if (!selbsttest) return b;
    // The self-test starts its own data folders; files to import would be silently dropped.
    if (!b.dateien.empty())
        return falsch("Kelvaro: --selbsttest nimmt keine Abrechnungsdateien („" +
                      b.dateien.front() + "“).");
    if (b.ergebnisdatei.empty()) b.ergebnisdatei = SELBSTTEST_STANDARD;
    b.art = Befehlszeile::Art::selbsttest;
    return b;
}

std::string versionstext() {
    return std::string(APP_NAME) + " " + std::string(VERSION) + "\n";
}

std::string hilfetext() {
    return "Aufruf: kelvaro [DATEI …]\n"
           "        kelvaro --selbsttest [DATEI]\n"
           "        kelvaro --db-kopieren QUELLE ZIEL\n"
           "        kelvaro --help | --version\n"
           "\n"
           "Kelvaro rechnet die Provisionen der Netzbetreiber mit den Unterhändlern ab.\n"
           "\n"
           "  DATEI …                Provisionslisten (CSV, XLSX, XLSM, XLS), die nach dem Start\n"
           "                         importiert werden\n"
           "  --selbsttest [DATEI]   prüft das Programm mit seinen echten Fenstern, schreibt „OK“\n"
           "                         oder die gefundenen Fehler in DATEI (sonst selbsttest.txt)\n"
           "                         und legt die exportierte Abrechnung daneben in den Ordner\n"
           "                         NAME-export (NAME: DATEI ohne Endung)\n"
           "  --db-kopieren QUELLE ZIEL\n"
           "                         kopiert alle Daten aus einer Datenbank (Datei oder Server)\n"
           "                         in eine leere andere; ein Server als Adresse\n"
           "                         postgresql://benutzer@rechner:port/datenbank\n"
           "  -h, --help             zeigt diese Hilfe\n"
           "  --version              zeigt die Version\n"
           "  --                     alles Folgende sind Dateinamen (auch wenn sie mit - "
           "beginnen)\n"
           "\n"
           "Datenordner (Datenbank provisionen.db, Einstellungen einstellungen.json):\n"
           "  $KELVARO_HOME, wenn gesetzt; sonst ~/.config/Kelvaro\n"
           "  (unter Windows %APPDATA%\\Kelvaro)\n";
}

namespace {

// The table names of a copy as the report shows them; a table this version does not know keeps
// its own name.
std::string tabellen_name(std::string_view tabelle) {
    static constexpr std::pair<std::string_view, std::string_view> namen[] = {
        {"meta", "Eigene Vorgaben (Standard-Staffel)"},
        {"haendler", "Händler"},
        {"art_typ", "Feste Provisionsarten"},
        {"kennung", "Kennungen"},
        {"regel", "Regeln"},
        {"eigen", "Eigene Kennungen"},
        {"abrechnung", "Abrechnungen"},
        {"abrechnung_datei", "Dateien"},
        {"position", "Positionen"},
        {"abgerechnet_fp", "Abgerechnete Zeilen (Fingerabdrücke)"},
    };
    for (const auto& [t, name] : namen)
        if (t == tabelle) return std::string(name);
    return std::string(tabelle);
}

#ifdef _WIN32
std::wstring breit(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string schmal(std::wstring_view w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// The console behind a stream, or null when the stream is a file, a pipe or nothing at all.
HANDLE konsole(std::FILE* f) {
    const int fd = _fileno(f);
    if (fd < 0) return nullptr;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD modus = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &modus) ? h : nullptr;
}

// The program is a Windows GUI program: started from a command prompt it has no console of its
// own. It writes into (and reads a password from) the prompt's console; streams the caller
// redirected to a file or pipe stay as they are. The prompt does not wait for a GUI program, so
// a password is best typed after "start /wait kelvaro …" or from a script.
void konsole_anbinden() {
    const bool aus = _fileno(stdout) < 0, fehler = _fileno(stderr) < 0, ein = _fileno(stdin) < 0;
    if (!(aus || fehler || ein) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (aus) std::freopen("CONOUT$", "w", stdout);
    if (fehler) std::freopen("CONOUT$", "w", stderr);
    if (ein) std::freopen("CONIN$", "r", stdin);
}
#endif

// Writes UTF-8 text. A Windows console would show the bytes in its own code page: it gets the
// text as UTF-16.
void ausgeben(std::FILE* f, const std::string& s) {
#ifdef _WIN32
    if (HANDLE h = konsole(f)) {
        std::fflush(f);
        const std::wstring w = breit(s);
        DWORD geschrieben = 0;
        WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &geschrieben, nullptr);
        return;
    }
#endif
    std::fputs(s.c_str(), f);
    std::fflush(f);
}

bool ist_terminal(std::FILE* f) {
#ifdef _WIN32
    return konsole(f) != nullptr;
#else
    const int fd = fileno(f);
    return fd >= 0 && isatty(fd);
#endif
}

#ifndef _WIN32
// The terminal's settings from before echo was turned off, for a signal that ends the program at
// the prompt (Ctrl+C): the shell must not be left without echo.
termios echo_vorher;
volatile std::sig_atomic_t echo_fd = -1;
constexpr int ECHO_SIGNALE[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void echo_zurueck_und_enden(int signal) {
    if (echo_fd >= 0) tcsetattr(echo_fd, TCSANOW, &echo_vorher);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

// Echo off on the terminal behind `ein` for the lifetime of the object; back on at its end and,
// on POSIX, on the signals above.
class OhneEcho {
  public:
#ifdef _WIN32
    explicit OhneEcho(std::FILE* ein) : h_(konsole(ein)) {
        GetConsoleMode(h_, &alt_);
        SetConsoleMode(h_, (alt_ | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                               ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~OhneEcho() {
        SetConsoleMode(h_, alt_);
    }
#else
    explicit OhneEcho(std::FILE* ein) : fd_(fileno(ein)) {
        tcgetattr(fd_, &alt_);
        echo_vorher = alt_;
        echo_fd = fd_;
        struct sigaction neu {};
        neu.sa_handler = echo_zurueck_und_enden;
        sigemptyset(&neu.sa_mask);
        for (std::size_t i = 0; i < std::size(ECHO_SIGNALE); ++i)
            sigaction(ECHO_SIGNALE[i], &neu, &vorher_[i]);
        termios still = alt_;
        still.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // Discards what was typed before the prompt, as getpass does.
        tcsetattr(fd_, TCSAFLUSH, &still);
    }
    ~OhneEcho() {
        tcsetattr(fd_, TCSANOW, &alt_);
        echo_fd = -1;
        for (std::size_t i = 0; i < std::size(ECHO_SIGNALE); ++i)
            sigaction(ECHO_SIGNALE[i], &vorher_[i], nullptr);
    }
#endif
    OhneEcho(const OhneEcho&) = delete;
    OhneEcho& operator=(const OhneEcho&) = delete;

  private:
#ifdef _WIN32
    HANDLE h_;
    DWORD alt_ = 0;
#else
    int fd_;
    termios alt_{};
    struct sigaction vorher_[std::size(ECHO_SIGNALE)]{};
#endif
};

// One line typed at the terminal without its line end; absent at the end of the input (Ctrl+D,
// on Windows Ctrl+Z) before anything was typed.
std::optional<std::string> zeile_lesen(std::FILE* ein) {
#ifdef _WIN32
    HANDLE h = konsole(ein);
    std::wstring zeile;
    wchar_t z = 0;
    DWORD n = 0;
    bool ende = true;
    while (ReadConsoleW(h, &z, 1, &n, nullptr) && n == 1 && z != 0x1a) {
        if (z == L'\n') {
            ende = false;
            break;
        }
        if (z != L'\r') zeile += z;
    }
    if (ende && zeile.empty()) return std::nullopt;
    return schmal(zeile);
#else
    std::string zeile;
    for (;;) {
        const int z = std::getc(ein);
        if (z == EOF) {
            std::clearerr(ein);
            if (zeile.empty()) return std::nullopt;
            break;
        }
        if (z == '\n') break;
        zeile += static_cast<char>(z);
    }
    return zeile;
#endif
}

}  // namespace

std::vector<std::string> programm_argumente(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    if (LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> argumente;
        for (int i = 1; i < n; ++i) argumente.push_back(schmal(w[i]));
        LocalFree(w);
        return argumente;
    }
#endif
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> kennwort_vom_terminal(std::FILE* ein, std::FILE* aus,
                                                 const std::string& host,
                                                 const std::string& datenbank, bool erneut) {
    if (!ist_terminal(ein)) return std::nullopt;
    std::optional<std::string> kennwort;
    {
        // Echo goes off before the prompt appears, so nothing typed after it is shown.
        OhneEcho still(ein);
        if (erneut) ausgeben(aus, "Das Kennwort wurde nicht angenommen.\n");
        ausgeben(aus,
                 "Kennwort für die Datenbank „" + datenbank + "“ auf dem Server „" + host + "“: ");
        kennwort = zeile_lesen(ein);
    }
    // The Enter key was not echoed either.
    ausgeben(aus, "\n");
    if (kennwort && kennwort->empty()) return std::nullopt;
    return kennwort;
}

std::string kopierbericht(const std::string& quelle, const std::string& ziel,
                          const Anzahlen& anzahlen) {
    std::string s = "Kelvaro: kopiert von „" + quelle + "“ nach „" + ziel + "“.\n";
    for (const auto& [tabelle, anzahl] : anzahlen)
        s += "  " + tabellen_name(tabelle) + ": " + std::to_string(anzahl) + "\n";
    return s + "Die Anzahlen in Quelle und Ziel stimmen überein.\n";
}

int datenbank_kopieren(const std::string& quelle, const std::string& ziel) {
#ifdef _WIN32
    konsole_anbinden();
#endif
    try {
        // Opening a file that is not there would create an empty database in its place.
        if (!ist_server_adresse(quelle)) {
            std::error_code ec;
            const fs::file_status status = fs::status(text::pfad_aus_utf8(quelle), ec);
            if (!fs::exists(status))
                throw Fehler("Die Quelldatenbank „" + quelle +
                             "“ gibt es nicht (weder eine Datei noch eine Adresse "
                             "postgresql://…). Es wurde nichts kopiert.");
            if (!fs::is_regular_file(status))
                throw Fehler("Die Quelldatenbank „" + quelle +
                             "“ ist keine Datei. Es wurde nichts kopiert.");
        }
        // Without a terminal nobody could answer: the server's refusal is reported as it is.
        if (ist_terminal(stdin))
            passwort_abfrage_setzen(
                [](const std::string& host, const std::string& datenbank, bool erneut) {
                    return kennwort_vom_terminal(stdin, stderr, host, datenbank, erneut);
                });
        const Anzahlen anzahlen =
            Datenbank::kopieren(text::pfad_aus_utf8(quelle), text::pfad_aus_utf8(ziel));
        ausgeben(stdout, kopierbericht(quelle, ziel, anzahlen));
        return 0;
    } catch (const std::exception& e) {
        ausgeben(stderr, std::string("Kelvaro: ") + e.what() + "\n");
        return 1;
    }
}

}  // namespace kelvaro::gui
