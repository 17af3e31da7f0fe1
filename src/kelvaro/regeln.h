// Commission types and the annual-bonus scale: detecting the type of a position from its texts,
// and the scale's form, validation, stored JSON text, tier lookup, per-card amount and
// description. No state, no database.
#pragma once

#include <kelvaro/fehler.h>
#include <kelvaro/money.h>
#include <kelvaro/text.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro {

inline constexpr std::string_view NORMAL = "normal";
inline constexpr std::string_view AIRTIME = "airtime";
inline constexpr std::string_view JAHRESBONUS = "jahresbonus";

// Type keys and their labels, in the order the commission-type dialog offers them.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> TYPEN{{
    {NORMAL, "Normale Provision"},
    {AIRTIME, "Airtime"},
    {JAHRESBONUS, "Jahresbonus Neuaktivierung (Staffel)"},
}};

// Words that mark airtime in the joined texts of a position, in lower case.
inline constexpr std::array<std::string_view, 4> AIRTIME_WOERTER{"airtime", "air time", "air-time",
                                                                 "umsatzbeteiligung"};

// Commission type text → fixed type key, as the dealer's shop has set it.
using FesteTypen = std::map<std::string, std::string, std::less<>>;

// The type key of a position from its commission type, service and tariff (absent = empty).
std::string erkennen(std::string_view provisionsart, std::string_view dienst = {},
                     std::string_view tarif = {});

// The type key of a position: its fixed type when the commission type text has one, else detected.
std::string typ_von(std::string_view provisionsart, std::string_view dienst, std::string_view tarif,
                    const FesteTypen& fest);

// Any record with the fields provisionsart, dienst and tarif (text or absent text).
template <class P>
std::string typ_von(const P& p, const FesteTypen& fest) {
    return typ_von(text::feld(p.provisionsart), text::feld(p.dienst), text::feld(p.tarif), fest);
}

// One step of a bonus scale: from `ab` cards on, `cent` per card, or the full amount when absent.
struct Stufe {
    std::int64_t ab;
    std::optional<Cent> cent;
    bool operator==(const Stufe&) const = default;
};
using Staffel = std::vector<Stufe>;

// The built-in standard scale, used while the database holds none of its own.
extern const Staffel STANDARD_STAFFEL;

// Validates and sorts a scale. Throws UngueltigerWert with the message of the first failed check:
// "Die Anzahl Karten muss mindestens 1 sein.", "Der Betrag je Karte darf nicht negativ sein.",
// "Jede Stufe braucht eine andere Anzahl Karten.", "Die Staffel braucht mindestens eine Stufe.".
Staffel staffel_pruefen(Staffel staffel);

// The scale from its stored JSON text; absent for an empty, damaged or invalid text. Never throws.
std::optional<Staffel> staffel_laden(std::string_view text);

// The stored text: [[1, 500], [10, 1000], [40, null]].
std::string staffel_text(const Staffel& staffel);

// (found, cents per card or absent for the full amount) for a number of cards; (false, 0) when
// fewer cards than the first step.
std::pair<bool, std::optional<Cent>> stufe(const Staffel& staffel, std::int64_t karten);

// The payout of one annual-bonus position: the tier amount, never more than the provider paid;
// a cancellation is deducted at the same tier.
Cent bonus_betrag(const Staffel& staffel, std::int64_t karten, Cent betrag_orig);

// "1-9: 5,00 €, 10-14: 10,00 €, …, ab 40: voll" (short form) or one line per step.
std::string staffel_beschreibung(const Staffel& staffel, bool kurz = false);

}  // namespace kelvaro
