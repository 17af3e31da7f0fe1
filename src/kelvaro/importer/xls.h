// Internals of the XLS reader (Excel 5.0/95 and 97-2003 workbooks, BIFF5/7 and BIFF8) that the
// tests reach: the bounds that keep a hostile workbook from exhausting memory, and the decoding
// of RK numbers. Private to the importer.
#pragma once

#include <kelvaro/importer/blatt.h>

#include <cstdint>
#include <filesystem>

namespace kelvaro::importer::xls {

// The largest sheet the BIFF format allows; a cell beyond it marks a damaged workbook.
inline constexpr std::uint32_t max_zeilen = 65536;
inline constexpr std::uint32_t max_spalten = 256;

// Upper bounds for one workbook. A real statement (tens of thousands of rows over a few dozen
// columns) stays far below each.
struct Grenzen {
    std::uint64_t datei_bytes = 512ull << 20;  // size of the file
    std::uint64_t zellen = 50'000'000;         // sum of delivered row lengths over all sheets
};

// Reads like importer::lies_xls, with the given bounds.
void lies(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger, const Grenzen& grenzen);

// The number an RK value stands for: bit 1 set, a 30-bit whole number, else the upper 30 bits
// of a double; bit 0 set, divided by 100.
double rk_zahl(std::uint32_t rk);

}  // namespace kelvaro::importer::xls
