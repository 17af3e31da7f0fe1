// The value of one cell of a statement or workbook, shared by the importer and the export.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kelvaro {

using Datum = std::chrono::year_month_day;
// Date with time of day, without a time zone, as spreadsheets hold it.
using DatumZeit = std::chrono::local_time<std::chrono::microseconds>;

// Time of day without a date.
struct Uhrzeit {
    std::chrono::microseconds seit_mitternacht{0};
    auto operator<=>(const Uhrzeit&) const = default;
};

// Absent, text (UTF-8), whole number, real number, truth value, date, date with time, time.
using Zelle = std::variant<std::monostate, std::string, std::int64_t, double, bool, Datum,
                           DatumZeit, Uhrzeit>;

// The usual text form of a cell: "" for absent, "True"/"False", the shortest round-trip form
// of a real (1.5, 1e+20), ISO dates "2026-10-01", "2026-10-01 12:30:00", "12:30:00"
// (fractions of a second as ".ffffff" only when present).
std::string zelle_text(const Zelle& z);

// The date of year, month and day; empty when they name no calendar day.
std::optional<Datum> kalendertag(std::int64_t jahr, std::int64_t monat, std::int64_t tag);

// ISO form YYYY-MM-DD of a date.
std::string iso_datum(const Datum& d);

// The text form of a date with time as zelle_text gives it, appended to `out`.
void datum_zeit_an(std::string& out, const DatumZeit& dz);

}  // namespace kelvaro
