/*
 * Classifies commission positions by type and handles the annual-bonus scale. A scale is a list of
 * Stufe steps. staffel_pruefen validates a scale and sorts it by ab, staffel_laden reads the
 * stored JSON text and passes it through staffel_pruefen, and staffel_text writes the same form
 * back. stufe, bonus_betrag and staffel_beschreibung walk the steps in order and rely on that
 * ascending sort.
 */
#include <kelvaro/regeln.h>
#include <kelvaro/text.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvaro {

// Cents per card by number of cards: 12 cards fall on the 10-card step and get 1000 cents; from 40
// on, the absent amount pays the full original.
const Staffel STANDARD_STAFFEL{{1, 500},   {10, 1000}, {15, 1500}, {20, 2000},
                               {25, 2500}, {30, 3000}, {35, 3500}, {40, std::nullopt}};

namespace {

bool enthaelt(std::string_view text, std::string_view wort) {
    return text.find(wort) != std::string_view::npos;
}

}  // namespace

std::string erkennen(std::string_view provisionsart, std::string_view dienst,
                     std::string_view tarif) {
    std::string art = text::klein(provisionsart);
    // Checked on the commission type alone and before the airtime words, so a bonus text that also
    // mentions airtime stays jahresbonus.
    if (enthaelt(art, "jahresbonus") || (enthaelt(art, "bonus") && enthaelt(art, "neuaktiv")))
        return std::string(JAHRESBONUS);
    std::string alle = text::klein(std::string(provisionsart) + " " + std::string(dienst) + " " +
                                   std::string(tarif));
    for (auto wort : AIRTIME_WOERTER)
        if (enthaelt(alle, wort)) return std::string(AIRTIME);
    return std::string(NORMAL);
}

std::string typ_von(std::string_view provisionsart, std::string_view dienst, std::string_view tarif,
                    const FesteTypen& fest) {
    // Exact match on the commission type text; the transparent comparator lets the string_view key
    // be looked up directly.
    if (auto it = fest.find(provisionsart); it != fest.end()) return it->second;
    return erkennen(provisionsart, dienst, tarif);
}

Staffel staffel_pruefen(Staffel staffel) {
    for (const auto& s : staffel) {
        if (s.ab < 1) throw UngueltigerWert("Die Anzahl Karten muss mindestens 1 sein.");
        if (s.cent && *s.cent < 0)
            throw UngueltigerWert("Der Betrag je Karte darf nicht negativ sein.");
    }
    // Sorting by ab brings equal counts next to each other, which the following neighbour check
    // needs in order to find every duplicate.
    std::stable_sort(staffel.begin(), staffel.end(),
                     [](const Stufe& a, const Stufe& b) { return a.ab < b.ab; });
    for (std::size_t i = 1; i < staffel.size(); ++i)
        if (staffel[i].ab == staffel[i - 1].ab)
            throw UngueltigerWert("Jede Stufe braucht eine andere Anzahl Karten.");
    // An empty scale passes the loops above and is refused only here.
    if (staffel.empty()) throw UngueltigerWert("Die Staffel braucht mindestens eine Stufe.");
    return staffel;
}

namespace {

// A stored number of cards or cents as a whole number: whole numbers as they are, reals cut
// towards zero, texts of digits read; anything else is no step.
std::optional<std::int64_t> ganzzahl(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        // Unsigned values above INT64_MAX would wrap on conversion, so they are refused.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX) return std::nullopt;
        return v.get<std::int64_t>();
    }
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        // The 9e18 bound stays below INT64_MAX, so the cast is defined; 12.9 gives 12 and -3.7
        // gives -3.
        if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (v.is_string()) {
        std::string s = text::strip(v.get<std::string>());
        std::string_view z = s;
        // from_chars takes no leading plus, so it is dropped; the whole remaining text must then
        // be consumed, so "12.5" or an empty text is refused.
        if (!z.empty() && z.front() == '+') z.remove_prefix(1);
        std::int64_t wert = 0;
        auto [ende, ec] = std::from_chars(z.data(), z.data() + z.size(), wert);
        if (ec != std::errc{} || ende != z.data() + z.size() || z.empty()) return std::nullopt;
        return wert;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Staffel> staffel_laden(std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    Staffel staffel;
    for (const auto& schritt : json) {
        if (!schritt.is_array() || schritt.size() != 2) return std::nullopt;
        auto ab = ganzzahl(schritt[0]);
        if (!ab) return std::nullopt;
        std::optional<Cent> cent;
        if (!schritt[1].is_null()) {
            cent = ganzzahl(schritt[1]);
            if (!cent) return std::nullopt;
        }
        staffel.push_back({*ab, cent});
    }
    try {
        return staffel_pruefen(std::move(staffel));
    } catch (const UngueltigerWert&) {
        // A failed validation, including an empty array, becomes absent just like damaged text.
        return std::nullopt;
    }
}

std::string staffel_text(const Staffel& staffel) {
    std::string out = "[";
    for (std::size_t i = 0; i < staffel.size(); ++i) {
        if (i > 0) out += ", ";
        out += "[" + std::to_string(staffel[i].ab) + ", " +
               (staffel[i].cent ? std::to_string(*staffel[i].cent) : "null") + "]";
    }
    return out + "]";
}

std::pair<bool, std::optional<Cent>> stufe(const Staffel& staffel, std::int64_t karten) {
    std::pair<bool, std::optional<Cent>> treffer{false, 0};
    for (const auto& s : staffel)
        if (s.ab <= karten) treffer = {true, s.cent};
    return treffer;
}

Cent bonus_betrag(const Staffel& staffel, std::int64_t karten, Cent betrag_orig) {
    auto [gefunden, je_karte] = stufe(staffel, karten);
    if (!gefunden) return 0;
    if (!je_karte) return betrag_orig;
    // The tier caps the amount: 1000 per card against 2500 paid gives 1000, and against 300 gives
    // 300; a cancellation of -2500 gives -1000.
    if (betrag_orig >= 0) return std::min(*je_karte, betrag_orig);
    // -betrag_orig cannot overflow here: the smaller of both is taken in the negative range.
    return std::max(-*je_karte, betrag_orig);
}

std::string staffel_beschreibung(const Staffel& staffel, bool kurz) {
    std::string out;
    for (std::size_t i = 0; i < staffel.size(); ++i) {
        const auto& s = staffel[i];
        std::string bereich;
        if (i + 1 < staffel.size()) {
            std::int64_t bis = staffel[i + 1].ab - 1;
            // The range ends one before the next step; when that equals the step itself only one
            // number is shown, so steps 1 and 2 give "1".
            bereich = std::to_string(s.ab) + (bis == s.ab ? "" : "-" + std::to_string(bis));
        } else {
            bereich = "ab " + std::to_string(s.ab);
        }
        if (i > 0) out += kurz ? ", " : "\n";
        out += bereich + ": " + (s.cent ? fmt(*s.cent) : std::string("voll"));
    }
    return out;
}

}  // namespace kelvaro
