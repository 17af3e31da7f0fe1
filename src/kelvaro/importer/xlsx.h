// Internals of the XLSX/XLSM reader that the tests reach: the limits that keep a hostile
// workbook from exhausting memory or time, and the recognition of date and time formats.
// Private to the importer.
#pragma once

#include <kelvaro/importer/blatt.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvaro::importer::xlsx {

// Upper bounds for one workbook. Inflated sizes are counted while reading, so sizes that the
// archive's headers claim play no part. A real statement of 100,000 rows (20-40 MB of sheet
// XML, a few MB of shared strings) stays far below every bound.
struct Grenzen {
    std::uint64_t blatt_bytes = 1ull << 30;     // inflated size of one worksheet part
    std::uint64_t teil_bytes = 256ull << 20;    // shared strings, styles, workbook, relations
    std::uint64_t gesamt_bytes = 2ull << 30;    // all parts read from the workbook together
    std::uint64_t verhaeltnis = 200;            // inflated : compressed size of one part ...
    std::uint64_t verhaeltnis_ab = 8ull << 20;  // ... checked once a part has inflated this much
    std::uint64_t zellen = 50'000'000;          // sum of delivered row lengths over all sheets
    std::uint64_t text_bytes = 32ull << 20;     // one cell text or shared string
    unsigned tiefe = 256;                       // XML element nesting
};

// Reads like importer::lies_xlsx, with the given bounds.
void lies(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger, const Grenzen& grenzen);

// What a number format makes of a numeric cell.
enum class FormatArt : std::uint8_t {
    zahl,   // a plain number
    datum,  // a date or date with time of day
    zeit,   // a time of day (or elapsed time) without a date
};

// The kind of a built-in number format id (0-163) or of a custom format code.
FormatArt format_art(std::uint32_t num_fmt_id);
FormatArt format_art(std::string_view format_code);

// A serial day number of the 1900 or 1904 date system as a date with time; as a time of day
// when `art` is zeit and the number lies within the first day. Nothing for a number outside the
// years 1-9999. Also used for XLS workbooks, which count days the same way.
std::optional<Zelle> aus_seriell(double wert, bool datum1904, FormatArt art);

}  // namespace kelvaro::importer::xlsx
