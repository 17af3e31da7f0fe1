// Money in whole euro cents and payout percentages: reading amounts from cells and texts,
// scaling by a percentage, German display text, and euros for workbook cells.
//
// All decimal work is exact: a real number enters through its shortest round-trip text, the
// arithmetic runs on whole numbers (128 bits), and rounding to a cent is half away from zero.
#pragma once

#include <kelvaro/fehler.h>
#include <kelvaro/zelle.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro {

using Cent = std::int64_t;

// A cell or text as cents. Absent and blank text give 0; a whole number counts whole euros;
// texts accept "1.234,56 €", "1,234.56", "12,50 EUR", "8-" and exponents.
// Throws UngueltigerWert ("Ungültiger Betrag" for a truth value, "Ungültiger Betrag: '…'"
// for unreadable text or an amount beyond 64-bit cents).
Cent parse_cent(const Zelle& value);

// An amount typed by the user. As parse_cent, except that a text without a comma whose points
// each stand after a digit and before exactly three digits writes thousands, as German users
// do: "1.234" is 1.234,00 € and "12.345.678" twelve million euros, while "1.23" stays 1,23 €
// and "1.234,5" is 1.234,50 €. Statement files keep the reading of parse_cent.
// Throws UngueltigerWert as parse_cent.
Cent parse_eingabe_cent(std::string_view eingabe);

// cent × prozent ÷ 100, rounded to a cent, halves away from zero.
// Throws UngueltigerWert when the percentage is not finite or the result exceeds 64-bit cents.
Cent apply_percent(Cent cent, double prozent);

// "1.234,56 €" (or "1.234,56" without the symbol); absent gives "".
std::string fmt(std::optional<Cent> cent, bool symbol = true);

// The real number of euros nearest to cent ÷ 100, for workbook cells.
double to_euro(Cent cent);

// "85,5 %", "100 %"; absent gives "".
std::string fmt_percent(std::optional<double> p);

// A typed percentage ("85,5 %", "8 5"); throws UngueltigerWert for text that is no number and
// "Prozentwert außerhalb des gültigen Bereichs" outside 0 to 1000.
double parse_percent(std::string_view text);

}  // namespace kelvaro
