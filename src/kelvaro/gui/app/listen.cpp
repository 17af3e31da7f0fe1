/*
 * Turns position rows and dealers into the texts and orderings the main window shows: German short
 * dates and periods, group names and group sums for the position table, the dealer list rows with
 * counts and payout sums, the export order, and title and status-bar strings. All are free
 * functions over PositionZeile, Haendler and Gruppe; nothing is kept between calls. The view value
 * ansicht (ALLE, UNZUGEORDNET, EIGEN or a dealer id) decides which positions belong to a view and
 * how they are grouped. Texts are UTF-8 std::string; sums are Cent, formatted with fmt.
 */
#include <kelvaro/config.h>
#include <kelvaro/gui/app/listen.h>
#include <kelvaro/importer.h>
#include <kelvaro/money.h>
#include <kelvaro/regeln.h>
#include <kelvaro/text.h>

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace kelvaro::gui {

namespace {

using text::feld;

// Separator between the two halves of a group name, built by verbunden.
constexpr std::string_view PUNKT = " · ";

// False when the range runs past the end, so callers can test digits at any offset without a
// separate length check.
bool ziffern(std::string_view s, std::size_t von, std::size_t anzahl) {
    if (von + anzahl > s.size()) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(von),
                       s.begin() + static_cast<std::ptrdiff_t>(von + anzahl),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A date "YYYY.MM.DD" at s[i]; advances i past it and returns "DD.MM.".
std::optional<std::string> punktdatum(std::string_view s, std::size_t& i) {
    // ziffern and the i + 10 test both run before s[i + 4] and s[i + 7] are read, so a short tail
    // returns nullopt without reading past the end; on failure i stays unchanged.
    if (!ziffern(s, i, 4) || i + 10 > s.size() || s[i + 4] != '.' || !ziffern(s, i + 5, 2) ||
        s[i + 7] != '.' || !ziffern(s, i + 8, 2))
        return std::nullopt;
    // The year is dropped: the day is s[i+8..i+9], the month s[i+5..i+6].
    std::string kurz =
        std::string(s.substr(i + 8, 2)) + "." + std::string(s.substr(i + 5, 2)) + ".";
    i += 10;
    return kurz;
}

// Skips only blanks and tabs, not other whitespace.
void leer_ueberspringen(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

std::string verbunden(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + PUNKT.size() + b.size());
    s += a;
    s += PUNKT;
    s += b;
    return s;
}

// Used to show a placeholder for an empty field.
std::string oder(std::string_view s, std::string_view ersatz) {
    return std::string(s.empty() ? ersatz : s);
}

}  // namespace

// Maps dealer id to name for gruppe_von and tabellen_titel.
HaendlerNamen haendler_namen(const std::vector<Haendler>& haendler) {
    HaendlerNamen namen;
    for (const auto& h : haendler) namen.emplace(h.id, h.name);
    return namen;
}

// Only the exact ten-character form YYYY-MM-DD becomes DD.MM.YYYY; any other text comes back
// unchanged, and a missing value gives an empty string.
std::string datum_de(std::optional<std::string_view> iso) {
    if (!iso) return {};
    std::string_view d = *iso;
    if (d.size() == 10 && ziffern(d, 0, 4) && d[4] == '-' && ziffern(d, 5, 2) && d[7] == '-' &&
        ziffern(d, 8, 2))
        return std::string(d.substr(8, 2)) + "." + std::string(d.substr(5, 2)) + "." +
               std::string(d.substr(0, 4));
    return std::string(d);
}

// Accepts "YYYY.MM.DD - YYYY.MM.DD", with optional blanks or tabs around the dash and outer
// whitespace stripped, and returns "DD.MM.–DD.MM." joined by an en dash; the second date must end
// the text.
std::string zeitraum_kurz(std::optional<std::string_view> zeitraum) {
    if (!zeitraum) return {};
    std::string_view t = text::strip_view(*zeitraum);
    std::size_t i = 0;
    auto von = punktdatum(t, i);
    if (von) {
        leer_ueberspringen(t, i);
        if (i < t.size() && t[i] == '-') {
            ++i;
            leer_ueberspringen(t, i);
            auto bis = punktdatum(t, i);
            if (bis && i == t.size()) return *von + "\u2013" + *bis;
        }
    }
    // A single date, trailing text or any other form is returned exactly as given, not stripped.
    return std::string(*zeitraum);
}

// A yearly bonus counts as tiered when it has no percentage, no manual value and a positive dealer
// id.
bool ist_staffel(const PositionZeile& p) {
    return p.typ == JAHRESBONUS && !p.prozent && p.manuell == 0 && p.haendler_id > 0;
}

// ALLE shows every position except those of own identifiers; any other view value shows only
// positions whose dealer id equals it, so the unassigned and own views pick up their own rows the
// same way.
bool in_ansicht(std::int64_t ansicht, const PositionZeile& p) {
    return ansicht == ALLE ? p.haendler_id != EIGEN : p.haendler_id == ansicht;
}

// Unassigned and own views group by provider and identifier; ALLE by dealer name and commission
// type, with ids missing from namen shown as unassigned; a dealer's own view by provider and
// commission type.
std::string gruppe_von(std::int64_t ansicht, const PositionZeile& p, const HaendlerNamen& namen) {
    if (ansicht == UNZUGEORDNET || ansicht == EIGEN)
        return verbunden(anbieter_name(p.anbieter), "Kennung " + oder(feld(p.kennung), "(leer)"));
    if (ansicht == ALLE) {
        auto it = namen.find(p.haendler_id);
        std::string_view haendler =
            it == namen.end() ? std::string_view("(Nicht zugeordnet)") : it->second;
        return verbunden(haendler, oder(feld(p.provisionsart), "(ohne)"));
    }
    return verbunden(anbieter_name(p.anbieter),
                     oder(feld(p.provisionsart), "(ohne Provisionsart)"));
}

// Pattern and such_text both lowercase through text::klein, so comparing the two ignores case.
std::string such_muster(std::string_view eingabe) {
    return text::klein(text::strip_view(eingabe));
}

std::string such_text(const PositionZeile& p) {
    std::string s;
    for (const auto* f : {&p.rufnummer, &p.vorname, &p.name, &p.tarif, &p.provisionsart, &p.kennung,
                          &p.zeitraum, &p.aktionscode, &p.imei}) {
        // Single blanks between fields, none before the first.
        if (f != &p.rufnummer) s += ' ';
        s += feld(*f);
    }
    return text::klein(s);
}

// Settled or duplicate wins over manual, which wins over an amount that differs from the original.
Markierung markierung(const PositionZeile& p) {
    if (p.abgerechnet || p.doppelt) return Markierung::abgerechnet;
    if (p.manuell != 0) return Markierung::manuell;
    if (p.betrag != p.betrag_orig) return Markierung::abw;
    return Markierung::keine;
}

// A duplicate adds nothing to payout sums, while its original amount still counts in the orig sums
// of gruppieren and haendler_zeilen.
Cent summenbetrag(const PositionZeile& p) {
    return p.doppelt ? 0 : p.betrag;
}

// Joins first and last name with one blank, or returns whichever one is present.
std::string kunde(const PositionZeile& p) {
    std::string_view vorname = feld(p.vorname);
    std::string_view name = feld(p.name);
    if (vorname.empty() && name.empty()) return "(ohne Name)";
    if (vorname.empty()) return std::string(name);
    if (name.empty()) return std::string(vorname);
    return std::string(vorname) + " " + std::string(name);
}

std::string kennung_text(const PositionZeile& p) {
    std::string s(feld(p.kennung));
    if (p.haendler_fest) s += " (fest)";
    return s;
}

// The checks run in the same order of precedence as markierung: settled first, then manual, then
// tiered, else the percentage itself.
std::string prozent_text(const PositionZeile& p) {
    if (p.abgerechnet || p.doppelt) return "abgerechnet";
    // A percentage chosen by hand shows that percentage, a typed amount "manuell".
    if (p.manuell != 0 && !p.prozent) return "manuell";
    if (ist_staffel(p)) return "Staffel";
    return fmt_percent(p.prozent);
}

namespace {

// For each row, the rank of its text in one field among the field's distinct texts, in code point
// order (std::string_view compares bytes as unsigned char; on UTF-8 that is code point order).
template <class Feld>
std::vector<std::uint32_t> raenge(const std::vector<PositionZeile>& zeilen, Feld feld_von) {
    // Keys are views into the rows' fields, so zeilen must stay alive and unchanged during the
    // call.
    std::unordered_map<std::string_view, std::uint32_t> nummern;
    std::vector<std::string_view> werte;
    std::vector<std::uint32_t> nummer(zeilen.size());
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        std::string_view w = feld(feld_von(zeilen[i]));
        auto [it, neu] = nummern.try_emplace(w, static_cast<std::uint32_t>(werte.size()));
        // Equal texts share one number, so the sort below handles each distinct text once rather
        // than each row.
        if (neu) werte.push_back(w);
        nummer[i] = it->second;
    }
    std::vector<std::uint32_t> folge(werte.size());
    for (std::uint32_t n = 0; n < folge.size(); ++n) folge[n] = n;
    // Example: texts "b", "a", "b" get numbers 0, 1, 0; sorting orders number 1 before 0, so
    // rang_von is {1, 0} and the rows get ranks 1, 0, 1.
    std::sort(folge.begin(), folge.end(),
              [&](std::uint32_t a, std::uint32_t b) { return werte[a] < werte[b]; });
    std::vector<std::uint32_t> rang_von(werte.size());
    for (std::uint32_t r = 0; r < folge.size(); ++r) rang_von[folge[r]] = r;
    for (auto& n : nummer) n = rang_von[n];
    return nummer;
}

}  // namespace

// Returns a permutation of row indices: by period, then commission type, then date, each compared
// by its text rank, then by reihenfolge.
std::vector<std::uint32_t> export_reihe(const std::vector<PositionZeile>& zeilen) {
    auto zeitraum = raenge(
        zeilen, [](const PositionZeile& p) -> auto& { return p.zeitraum; });
    auto art = raenge(
        zeilen, [](const PositionZeile& p) -> auto& { return p.provisionsart; });
    auto datum = raenge(
        zeilen, [](const PositionZeile& p) -> auto& { return p.datum; });
    std::vector<std::uint32_t> reihe(zeilen.size());
    for (std::uint32_t i = 0; i < reihe.size(); ++i) reihe[i] = i;
    // The index last keeps rows of equal keys in their given order.
    std::sort(reihe.begin(), reihe.end(), [&](std::uint32_t a, std::uint32_t b) {
        // Ranks compare as numbers in the same order as the texts, avoiding string comparisons
        // inside the sort.
        return std::tuple(zeitraum[a], art[a], datum[a], zeilen[a].reihenfolge, a) <
               std::tuple(zeitraum[b], art[b], datum[b], zeilen[b].reihenfolge, b);
    });
    return reihe;
}

// Each group keeps its positions in input order and stores pointers to them, so the rows behind
// positionen must outlive the result.
std::vector<Gruppe> gruppieren(const std::vector<const PositionZeile*>& positionen,
                               std::int64_t ansicht, const HaendlerNamen& namen) {
    std::vector<Gruppe> gruppen;
    std::unordered_map<std::string, std::size_t> nach_name;
    for (const PositionZeile* p : positionen) {
        auto [it, neu] = nach_name.try_emplace(gruppe_von(ansicht, *p, namen), gruppen.size());
        // The group's name is copied from the map key, so group names are unique.
        if (neu) gruppen.push_back(Gruppe{it->first, {}, 0, 0});
        Gruppe& g = gruppen[it->second];
        g.positionen.push_back(p);
        // orig sums every original amount, ausz the payout with duplicates counted as zero.
        g.orig += p->betrag_orig;
        g.ausz += summenbetrag(*p);
    }
    // std::string compares bytes as unsigned char: on UTF-8 that is code point order.
    std::sort(gruppen.begin(), gruppen.end(),
              [](const Gruppe& a, const Gruppe& b) { return a.name < b.name; });
    return gruppen;
}

std::string gruppen_text(const Gruppe& g) {
    return g.name + "  (" + std::to_string(g.positionen.size()) + ")";
}

// Example: two positions at the same percentage show that percentage; one with a percentage and
// one without show "gemischt" when the original sum is nonzero, else nothing; an empty group also
// shows nothing.
std::string gruppen_prozent(const Gruppe& g) {
    if (!g.positionen.empty() &&
        std::all_of(g.positionen.begin(), g.positionen.end(),
                    [](const PositionZeile* p) { return ist_staffel(*p); }))
        return "Staffel";
    if (!g.positionen.empty()) {
        const auto& erste = g.positionen.front()->prozent;
        if (erste && std::all_of(g.positionen.begin(), g.positionen.end(),
                                 [&](const PositionZeile* p) { return p->prozent == erste; }))
            return fmt_percent(erste);
    }
    return g.orig != 0 ? "gemischt" : "";
}

std::vector<HaendlerListenZeile> haendler_zeilen(const std::vector<PositionZeile>& positionen,
                                                 const std::vector<Haendler>& haendler) {
    struct Zahl {
        std::int64_t anzahl = 0;
        Cent ausz = 0;
        Cent orig = 0;
    };
    std::unordered_map<std::int64_t, Zahl> je_haendler;
    Zahl alle;
    for (const auto& p : positionen) {
        // operator[] adds an entry for every dealer id seen, even one not in haendler; such
        // positions count toward the "(Alle Positionen)" row but get no row of their own.
        Zahl& z = je_haendler[p.haendler_id];
        ++z.anzahl;
        z.ausz += summenbetrag(p);
        z.orig += p.betrag_orig;
        if (p.haendler_id != EIGEN) {
            // Own-identifier positions stay out of the "(Alle Positionen)" totals, matching
            // in_ansicht for ALLE.
            ++alle.anzahl;
            alle.ausz += summenbetrag(p);
        }
    }
    auto zahl_von = [&](std::int64_t hid) {
        auto it = je_haendler.find(hid);
        return it == je_haendler.end() ? Zahl{} : it->second;
    };

    std::vector<HaendlerListenZeile> zeilen;
    // Room for each dealer plus the "(Alle Positionen)", unassigned and own rows.
    zeilen.reserve(haendler.size() + 3);
    zeilen.push_back(
        {ALLE, "(Alle Positionen)", std::to_string(alle.anzahl), fmt(alle.ausz), false, true});
    for (const auto& h : haendler) {
        Zahl z = zahl_von(h.id);
        // A dealer without positions keeps its row, with empty count and sum texts.
        if (z.anzahl == 0)
            zeilen.push_back({h.id, h.name, "", "", true, false});
        else
            zeilen.push_back({h.id, h.name, std::to_string(z.anzahl), fmt(z.ausz), false, false});
    }
    if (Zahl z = zahl_von(UNZUGEORDNET); z.anzahl > 0)
        zeilen.push_back({UNZUGEORDNET, "(Nicht zugeordnet)", std::to_string(z.anzahl), fmt(z.ausz),
                          true, false});
    if (Zahl z = zahl_von(EIGEN); z.anzahl > 0)
        zeilen.push_back(
            {EIGEN, "(Eigene – ausgeblendet)", std::to_string(z.anzahl), fmt(z.orig), true, false});
    return zeilen;
}

std::string abrechnung_titel(std::string_view titel, bool erledigt) {
    std::string s(titel);
    if (erledigt) s += " – erledigt";
    return s;
}

std::string fenster_titel(const std::optional<std::string>& titel,
                          const std::optional<std::string>& andere_db) {
    std::string s(APP_NAME);
    if (titel) s += " - [" + *titel + "]";
    // Appended only when andere_db is set.
    if (andere_db) s += " – Datenbank: " + *andere_db + " (statt der eingestellten)";
    return s;
}

std::string info_text(const std::optional<std::string>& titel) {
    if (titel) return " Abrechnung: " + *titel;
    return " Keine Abrechnung geöffnet – Datei > Neue Abrechnung oder Import";
}

// A dealer id missing from namen leaves the name empty, giving just "Positionen – ".
std::string tabellen_titel(std::int64_t ansicht, const HaendlerNamen& namen) {
    std::string name;
    if (ansicht == ALLE) {
        name = "Alle Positionen";
    } else if (ansicht == UNZUGEORDNET) {
        name = "Nicht zugeordnet";
    } else if (ansicht == EIGEN) {
        name = "Eigene Kennungen (ausgeblendet, werden nicht exportiert)";
    } else if (auto it = namen.find(ansicht); it != namen.end()) {
        name = it->second;
    }
    return "Positionen – " + name;
}

Statustexte status_gesamt(const Summen& s) {
    // Singular only for exactly one; zero reads " 0 Positionen".
    return {" " + std::to_string(s.anzahl) + (s.anzahl == 1 ? " Position" : " Positionen"),
            " Provision: " + fmt(s.orig), " Auszahlung: " + fmt(s.ausz)};
}

Statustexte status_auswahl(const Summen& s) {
    return {" " + std::to_string(s.anzahl) + " ausgewählt", " Provision: " + fmt(s.orig),
            " Auszahlung: " + fmt(s.ausz)};
}

}  // namespace kelvaro::gui
