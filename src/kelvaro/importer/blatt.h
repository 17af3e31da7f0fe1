// The neutral form in which every statement reader hands over a file: named sheets of rows of
// cell values, delivered row by row so that a large sheet is never held whole in memory.
// Private to the importer.
#pragma once

#include <kelvaro/zelle.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvaro::importer {

using Zeile = std::vector<Zelle>;

// Receives the sheets of one file in workbook order.
class ZeilenEmpfaenger {
  public:
    virtual ~ZeilenEmpfaenger() = default;

    // A new sheet begins; `name` is stripped of surrounding white space (empty for CSV).
    virtual void blatt(const std::string& name) = 0;

    // The row with 1-based number `nummer` of the current sheet. Numbers rise strictly; rows the
    // file leaves out are not delivered and count as rows without cells. The row may be moved
    // from. Returning false skips the rest of the current sheet.
    virtual bool zeile(std::uint64_t nummer, Zeile& zeile) = 0;

    // About how many rows the current sheet holds in all: an estimate for sizing memory that
    // may be wrong either way, never a reason to read more or fewer rows.
    virtual void zeilen_erwartet(std::uint64_t /*anzahl*/) {}
};

// Each reader throws ImportFehler (German message naming the file) for a damaged, truncated or
// hostile file, and closes everything it opened on every path.
void lies_csv(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger);
void lies_xlsx(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger);
void lies_xls(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger);

}  // namespace kelvaro::importer
