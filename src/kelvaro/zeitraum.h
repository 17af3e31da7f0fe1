// Periods and reference dates: the export can be limited to the positions whose activation date,
// or whose carrier settlement period, lies between two days. No state.
#pragma once

#include <kelvaro/fehler.h>
#include <kelvaro/text.h>
#include <kelvaro/zelle.h>

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvaro {

inline constexpr std::string_view AKTIVIERUNG = "aktivierung";
inline constexpr std::string_view ABRECHNUNG = "abrechnung";

// Basis key → label, in the order the export dialog offers them.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> BASEN{{
    {AKTIVIERUNG, "nach Aktivierungsdatum"},
    {ABRECHNUNG, "nach Abrechnungszeitraum des Anbieters"},
}};

// The date a carrier's settlement-period text names: the start of a freenet week
// ("2026.10.01-2026.10.07") or the first day of a Vodafone run month ("VF2609", "CY202609UM").
// Absent for anything else. Never throws.
std::optional<Datum> abrechnungsdatum(std::string_view zeitraum);

// The reference date of a position from its settlement-period text and its activation date
// (ISO text YYYY-MM-DD or empty, or the date itself as the importer reads it). Under "abrechnung"
// an unreadable period falls back to the activation date; every other basis uses the activation
// date. Never throws.
std::optional<Datum> bezugsdatum(std::string_view zeitraum, std::string_view datum,
                                 std::string_view basis);
std::optional<Datum> bezugsdatum(std::string_view zeitraum, std::optional<Datum> datum,
                                 std::string_view basis);

namespace detail {
// The two fields of a record as the period reads them: an absent text counts as empty, a date
// stays a date.
using text::feld;
inline std::optional<Datum> feld(const std::optional<Datum>& d) {
    return d;
}
}  // namespace detail

// A period from–to, both days inclusive, either open.
struct Zeitraum {
    std::optional<Datum> von;
    std::optional<Datum> bis;
    std::string basis{AKTIVIERUNG};

    bool operator==(const Zeitraum&) const = default;

    // True when the position's reference date lies in the period; a position without one never
    // does.
    bool enthaelt(std::string_view zeitraum, std::string_view datum) const;
    bool enthaelt(std::string_view zeitraum, std::optional<Datum> datum) const;

    // Any record with the fields zeitraum and datum: a position row (texts, either absent) or a
    // statement line as read (text and date).
    template <class P>
    bool enthaelt(const P& p) const {
        return enthaelt(detail::feld(p.zeitraum), detail::feld(p.datum));
    }

    // "01.09.2026 – 30.09.2026 (nach Aktivierungsdatum)", "Anfang – …", "… – heute".
    std::string text() const;
};

// A date typed by the user: "1.10.2026", "01.10.26", "2026-10-01"; absent for empty text.
// Throws UngueltigerWert "Kein gültiges Datum: '…' (bitte TT.MM.JJJJ)" for anything else, and
// for a text of the right shape that names no calendar day.
std::optional<Datum> datum_lesen(std::optional<std::string_view> text);

// The current local time.
std::tm lokalzeit_jetzt();

// First and last day of the month before today's (default: the current local date).
std::pair<Datum, Datum> vormonat(std::optional<Datum> heute = std::nullopt);

}  // namespace kelvaro
