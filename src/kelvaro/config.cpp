/*
 * Finds and creates the data folder, reads the settings by laying the file's keys over DEFAULTS,
 * writes them through a neighbouring ".neu" file that is then renamed over the real one, and
 * derives the database path from them. Loading calls app_dir, so reading settings also creates the
 * folder. The typed readers at the end fall back to the caller's default for any absent or
 * ill-typed value.
 */
#include <kelvaro/config.h>
#include <kelvaro/fehler.h>
#include <kelvaro/text.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace kelvaro::config {

namespace fs = std::filesystem;

namespace {

// The home folder: USERPROFILE on Windows; elsewhere HOME, then the user's passwd entry. The
// current directory is the last resort.
fs::path heimordner() {
#ifdef _WIN32
    if (auto profil = text::umgebung("USERPROFILE"); !profil.empty())
        return text::pfad_aus_utf8(profil);
#else
    if (auto home = text::umgebung("HOME"); !home.empty()) return text::pfad_aus_utf8(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
#endif
    return fs::current_path();
}

}  // namespace

const Einstellungen& DEFAULTS() {
    // Built once on first call; the order of these keys is the order of a newly written file.
    static const Einstellungen defaults = [] {
        Einstellungen d = Einstellungen::object();
        d["db_pfad"] = nullptr;
        d["export_ordner"] = nullptr;
        d["import_ordner"] = nullptr;
        d["export_kopfzeile"] = false;
        d["export_summe"] = true;
        d["export_anbieter_getrennt"] = false;
        d["export_null_weglassen"] = true;
        d["export_pdf"] = false;
        d["export_email_entwurf"] = false;
        return d;
    }();
    return defaults;
}

fs::path datenordner_fuer(std::string_view kelvaro_home, std::string_view appdata, bool windows,
                          const fs::path& home) {
    if (!kelvaro_home.empty()) return text::pfad_aus_utf8(kelvaro_home);
    if (windows && !appdata.empty()) return text::pfad_aus_utf8(appdata) / APP_DIR_NAME;
    return home / ".config" / APP_DIR_NAME;
}

fs::path app_dir() {
#ifdef _WIN32
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    fs::path ordner = datenordner_fuer(text::umgebung("KELVARO_HOME"), text::umgebung("APPDATA"),
                                       windows, heimordner());
    std::error_code ec;
    fs::create_directories(ordner, ec);
    // The is_directory check reports not_a_directory when no error code was set but the path is
    // still no folder.
    if (ec || !fs::is_directory(ordner))
        throw Fehler("Der Datenordner „" + text::utf8_aus_pfad(ordner) +
                     "“ kann nicht angelegt werden: " +
                     systemgrund(ec ? ec : std::make_error_code(std::errc::not_a_directory)));
    return ordner;
}

Einstellungen load() {
    Einstellungen einstellungen = DEFAULTS();
    std::string inhalt;
    try {
        std::ifstream datei(app_dir() / EINSTELLUNGEN_DATEI, std::ios::binary);
        if (!datei) return einstellungen;
        inhalt.assign(std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>());
        if (datei.bad()) return einstellungen;
    } catch (const std::ios_base::failure&) {
        return einstellungen;  // e.g. a folder in the file's place
    }
    // Any invalid UTF-8 byte discards the whole file.
    if (text::utf8_gueltig_bis(inhalt) != inhalt.size()) return einstellungen;
    // Without exceptions, bad JSON comes back as a discarded value instead of throwing.
    auto gelesen = Einstellungen::parse(inhalt, nullptr, false);
    if (gelesen.is_discarded() || !gelesen.is_object()) return einstellungen;
    // Known keys are replaced in place and unknown ones appended. For example, {"export_pdf":
    // true, "x": 1} keeps export_pdf at its default position and puts x last.
    for (auto& [schluessel, wert] : gelesen.items()) einstellungen[schluessel] = wert;
    return einstellungen;
}

void save(const Einstellungen& einstellungen) {
    fs::path ziel = app_dir() / EINSTELLUNGEN_DATEI;
    fs::path neu = ziel;
    neu += ".neu";
    std::string inhalt = einstellungen.dump(2, ' ', false);
    const auto nicht_gespeichert = [&](std::error_code grund) {
        std::error_code ignoriert;
        fs::remove(neu, ignoriert);
        throw Fehler(
            "Die Einstellungen können nicht gespeichert werden: " + text::utf8_aus_pfad(ziel) +
            "\n" + systemgrund(grund ? grund : std::make_error_code(std::errc::io_error)));
    };
    {
        // Cleared so a stale errno is not reported. If it stays 0, nicht_gespeichert reports
        // io_error instead.
        errno = 0;
        std::ofstream datei(neu, std::ios::binary | std::ios::trunc);
        datei << inhalt;
        datei.flush();
        if (!datei) nicht_gespeichert({errno, std::generic_category()});
    }
    std::error_code ec;
    // The old file stays whole until this rename; a failure removes the ".neu" file and throws.
    fs::rename(neu, ziel, ec);
    if (ec) nicht_gespeichert(ec);
}

fs::path db_path(const Einstellungen& einstellungen) {
    // This does not recurse endlessly: load always returns at least the non-empty DEFAULTS.
    if (einstellungen.is_null() || einstellungen.empty()) return db_path();
    auto it = einstellungen.find("db_pfad");
    if (it != einstellungen.end() && it->is_string() && !it->get<std::string>().empty())
        return text::pfad_aus_utf8(it->get<std::string>());
    return app_dir() / DB_DATEI;
}

fs::path db_path() {
    return db_path(load());
}

namespace {

const Einstellungen* wert(const Einstellungen& e, std::string_view key) {
    if (!e.is_object()) return nullptr;
    auto it = e.find(std::string(key));
    return it == e.end() ? nullptr : &*it;
}

}  // namespace

bool lies_bool(const Einstellungen& e, std::string_view key, bool standard) {
    const Einstellungen* w = wert(e, key);
    return w && w->is_boolean() ? w->get<bool>() : standard;
}

std::int64_t lies_zahl(const Einstellungen& e, std::string_view key, std::int64_t standard,
                       std::int64_t min, std::int64_t max) {
    const Einstellungen* w = wert(e, key);
    if (!w || !w->is_number_integer()) return standard;
    // Non-negative JSON integers are stored as unsigned. Testing against max before the cast keeps
    // values above INT64_MAX out. For example, 20 with max 10 gives the default.
    if (w->is_number_unsigned()) {
        const auto u = w->get<std::uint64_t>();
        return max >= 0 && u <= static_cast<std::uint64_t>(max) ? static_cast<std::int64_t>(u)
                                                                : standard;
    }
    const auto i = w->get<std::int64_t>();
    return i >= min && i <= max ? i : standard;
}

std::optional<std::string> lies_text(const Einstellungen& e, std::string_view key) {
    const Einstellungen* w = wert(e, key);
    // get_ref tests for emptiness without copying the text.
    if (!w || !w->is_string() || w->get_ref<const std::string&>().empty()) return std::nullopt;
    return w->get<std::string>();
}

}  // namespace kelvaro::config
