// Product constants, the data folder and the settings file "einstellungen.json".
//
// The settings are one JSON object whose key order is kept: the defaults first, then keys read
// from the file (also keys this program does not know, so they survive a save), then keys added
// during the run.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro {

inline constexpr std::string_view VERSION = "1.4.0";
inline constexpr std::string_view APP_NAME = "Kelvaro";
inline constexpr std::string_view APP_ORG = "Velmora";

using Einstellungen = nlohmann::ordered_json;

namespace config {

inline constexpr std::string_view APP_DIR_NAME = "Kelvaro";
inline constexpr std::string_view EINSTELLUNGEN_DATEI = "einstellungen.json";
inline constexpr std::string_view DB_DATEI = "provisionen.db";
inline constexpr std::string_view FEHLER_LOG = "fehler.log";

// The default settings, in the key order of a newly written settings file.
const Einstellungen& DEFAULTS();

// Where the data folder lies: KELVARO_HOME itself when set and not empty; on Windows APPDATA
// joined with "Kelvaro" when set and not empty; otherwise ~/.config/Kelvaro.
std::filesystem::path datenordner_fuer(std::string_view kelvaro_home, std::string_view appdata,
                                       bool windows, const std::filesystem::path& home);

// The data folder, resolved anew and created with missing parents on every call.
// Throws std::runtime_error when it cannot be created.
std::filesystem::path app_dir();

// DEFAULTS merged with the settings file. A missing, unreadable, damaged, non-UTF-8 or non-object
// file gives the defaults without any message.
Einstellungen load();

// Writes the whole map (indent 2, UTF-8 as itself, key order kept), replacing the file only once
// the new content is completely on disk. Throws std::runtime_error when it cannot be written.
void save(const Einstellungen& einstellungen);

// The database file: db_pfad when it is a non-empty text, else "provisionen.db" in the data
// folder. Without settings (or with an empty map) they are loaded first.
std::filesystem::path db_path();
std::filesystem::path db_path(const Einstellungen& einstellungen);

// Typed readers of one settings key: the default when the key is absent, null or of the wrong
// type (a text where a boolean belongs), so a hand-edited file never stops the start.
bool lies_bool(const Einstellungen& e, std::string_view key, bool standard);
// A whole number within [min, max]; a real, a text or a number outside the range gives the
// default.
std::int64_t lies_zahl(const Einstellungen& e, std::string_view key, std::int64_t standard,
                       std::int64_t min, std::int64_t max);
// A text; absent, null, empty or of another type gives nothing.
std::optional<std::string> lies_text(const Einstellungen& e, std::string_view key);

}  // namespace config
}  // namespace kelvaro
