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

// A typed amount that could mean two things, is finer than a cent or carries its minus
// behind: refused rather than guessed. what() says why in German, ready to be shown, with both
// readings where there are two ("„0.500“ ist nicht eindeutig: 500,00 € oder 0,50 €? …").
class UnklarerBetrag : public UngueltigerWert {
  public:
    using UngueltigerWert::UngueltigerWert;
};

// An amount typed by the user, read as a German shop owner writes it: "1.234,56", "12,5",
// "1.234" (a point groups thousands: first group 1 to 3 digits not starting with 0, every
// further group exactly 3), "10,-" (whole euros), "-8" (a minus only in front), "€", "EUR"
// and blanks anywhere. The English form "1,234.56" is read when its groups are well formed.
// Throws UnklarerBetrag for a separator before exactly three digits that is no well-formed
// thousands point ("0.500", "1234.567", "12,345"), for more than two decimal places
// ("1.234,567") and for a minus behind ("8-"); UngueltigerWert ("Ungültiger Betrag: '…'") for
// anything else that is no amount (letters, exponents, groups out of order) or beyond 64-bit
// cents. Statement files keep the reading of parse_cent.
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
