// Internals of the XLS reader that the tests reach: turning the text that FreeXL gives for a
// date, date-with-time or time cell back into a cell value. Private to the importer.
#pragma once

#include <kelvaro/zelle.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::importer::xls {

// The largest sheet the BIFF format allows; a workbook claiming more is damaged.
inline constexpr std::uint32_t max_zeilen = 65536;
inline constexpr std::uint32_t max_spalten = 256;

// The kind of date cell FreeXL reports.
enum class DatumsArt { datum, datum_zeit, zeit };

// The cell value for FreeXL's text of a date cell ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS") in a workbook of the 1900 or the 1904 date system:
// - a date, with or without time, becomes a date with time (midnight for a date alone). FreeXL
//   counts every fourth year as a leap year, 2100 included; its text is mapped back to the day
//   number and converted with the real calendar, so dates after February 2100 are right too.
// - a time alone becomes a date with time on the day before day 1 of the date system
//   (1899-12-31 or 1904-01-01), the way spreadsheets count a time without a date.
// - Excel's fictitious 29 February 1900 and any text that is no such date stay text.
Zelle datum_zelle(std::string_view text, DatumsArt art, bool system_1904);

// Checks a file's bytes before FreeXL sees them, since FreeXL trusts the lengths and indices in
// a file and reads beyond its buffers on a malformed one. Returns a German reason if the file is
// no well-formed XLS: a compound document (sector chains inside the file, no loops, sane
// directory entries) whose Workbook or Book stream is a BIFF5/BIFF8 record sequence in which
// every record FreeXL reads holds the fields it expects (string lengths inside the record,
// shared strings that add up, dimensions inside the BIFF limits). Nothing if it is fine.
std::optional<std::string> struktur_fehler(std::string_view datei);

// The reason struktur_fehler gives for a workbook encrypted with a password.
inline constexpr std::string_view kennwort_geschuetzt = "mit Kennwort verschlüsselt";

}  // namespace kelvaro::importer::xls
