#include <kelvaro/fehler.h>
#include <kelvaro/importer/csv.h>

#include <algorithm>
#include <array>
#include <utility>

#if __has_include(<execinfo.h>)
#include <execinfo.h>

#include <cstdlib>
#define KELVARO_AUFRUFKETTE 1
#endif

namespace kelvaro {

namespace {

constexpr int MAX_AUFRUFE = 48;

std::vector<void*> aufrufe_holen() {
#ifdef KELVARO_AUFRUFKETTE
    std::array<void*, MAX_AUFRUFE> puffer{};
    const int n = ::backtrace(puffer.data(), MAX_AUFRUFE);
    // The first frames are this function and the constructor that called it.
    return {puffer.begin() + std::min(n, 2), puffer.begin() + n};
#else
    return {};
#endif
}

std::string aufrufe_text(const std::vector<void*>& aufrufe) {
    std::string text;
#ifdef KELVARO_AUFRUFKETTE
    if (aufrufe.empty()) return text;
    char** namen = ::backtrace_symbols(aufrufe.data(), static_cast<int>(aufrufe.size()));
    for (std::size_t i = 0; i < aufrufe.size(); ++i)
        text += "  #" + std::to_string(i) + " " + (namen ? namen[i] : "?") + "\n";
    std::free(namen);
#else
    (void)aufrufe;
#endif
    return text;
}

}  // namespace

Fehlerort::Fehlerort(Quellort ort) : ort_(ort), aufrufe_(aufrufe_holen()) {}

std::string Fehlerort::beschreibung() const {
    std::string text = std::string("ausgelöst in ") + ort_.funktion + " (" + ort_.datei + ":" +
                       std::to_string(ort_.zeile) + ")\n";
    const std::string kette = aufrufe_text(aufrufe_);
    if (!kette.empty()) text += "Aufrufkette:\n" + kette;
    return text;
}

std::string aufrufkette() {
    return aufrufe_text(aufrufe_holen());
}

std::string systemgrund(std::error_code ec) {
    struct Satz {
        std::errc fall;
        const char* text;
    };
    static constexpr Satz SAETZE[] = {
        {std::errc::permission_denied, "Zugriff verweigert."},
        {std::errc::operation_not_permitted, "Zugriff verweigert."},
        {std::errc::no_space_on_device, "Der Datenträger ist voll."},
        {std::errc::file_too_large, "Die Datei ist zu groß für den Datenträger."},
        {std::errc::is_a_directory, "Unter diesem Namen gibt es bereits einen Ordner."},
        {std::errc::not_a_directory, "Ein Teil des Pfads ist eine Datei, kein Ordner."},
        {std::errc::no_such_file_or_directory, "Die Datei oder der Ordner existiert nicht."},
        {std::errc::no_such_device, "Das Laufwerk ist nicht verfügbar."},
        {std::errc::read_only_file_system, "Der Datenträger ist schreibgeschützt."},
        {std::errc::file_exists, "Die Datei gibt es bereits."},
        {std::errc::filename_too_long, "Der Pfad ist zu lang."},
        {std::errc::invalid_argument, "Der Dateiname ist ungültig."},
        {std::errc::device_or_resource_busy,
         "Die Datei wird gerade von einem anderen Programm "
         "verwendet."},
        {std::errc::text_file_busy, "Die Datei wird gerade von einem anderen Programm verwendet."},
        {std::errc::too_many_files_open, "Es sind zu viele Dateien geöffnet."},
        {std::errc::not_enough_memory, "Zu wenig Arbeitsspeicher."},
        {std::errc::io_error, "Lese- oder Schreibfehler des Datenträgers."},
        {std::errc::timed_out, "Das Laufwerk antwortet nicht (Zeitüberschreitung)."},
        {std::errc::network_unreachable, "Das Netzlaufwerk ist nicht erreichbar."},
        {std::errc::host_unreachable, "Das Netzlaufwerk ist nicht erreichbar."},
        {std::errc::directory_not_empty, "Der Ordner ist nicht leer."},
        {std::errc::cross_device_link,
         "Die Datei kann nicht auf ein anderes Laufwerk verschoben "
         "werden."},
    };
    if (!ec) return "Unbekannter Fehler des Systems.";
    std::string satz = "Fehler des Systems.";
    bool bekannt = false;
    for (const Satz& s : SAETZE) {
        if (ec == s.fall) {
            satz = s.text;
            bekannt = true;
            break;
        }
    }
    // The system's own words follow only where they say more than the sentence: for a failure
    // without a sentence of its own, and for the messages of Windows, which come in the language
    // of the system and name the exact cause (a file locked by another program behind "access
    // denied"). The C library's words for an errno value only repeat the sentence, mostly in
    // English.
#ifdef _WIN32
    const bool eigene_worte = ec.category() == std::system_category();
#else
    const bool eigene_worte = false;
#endif
    if (bekannt && !eigene_worte) return satz;
    // Windows words its messages in the ANSI code page; they reach the window as UTF-8.
    const std::string worte = importer::csv::dekodieren(ec.message());
    if (worte.empty()) return satz;
    satz.pop_back();  // the period goes after the bracket
    return satz + " (" + worte + ").";
}

std::string systemgrund(int fehlernummer) {
    return systemgrund(std::error_code(fehlernummer, std::generic_category()));
}

}  // namespace kelvaro
