// What the main window's two lists show, without any widget: the positions of a view, the search
// filter, the groups of the position table (name, order, sums, percentage text), the texts and
// colour mark of a position row, the rows of the dealer list with their counts and sums, and the
// title and status-bar texts. Texts are UTF-8; amounts are formatted by the money module only.
// The two list models (haendler_modell.h, positionen_modell.h) are built on these functions.
#pragma once

#include <kelvaro/db.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The main window's view of all positions, beside a dealer id (> 0), UNZUGEORDNET and EIGEN.
inline constexpr std::int64_t ALLE = -1;

}  // namespace kelvaro

namespace kelvaro::gui {

// Dealer id → name, for every dealer (active or not).
using HaendlerNamen = std::map<std::int64_t, std::string>;
HaendlerNamen haendler_namen(const std::vector<Haendler>& haendler);

// A column of one of the two lists: heading, width and least width in pixels, right-aligned.
struct Tabellenspalte {
    std::string_view kopf;
    int breite;
    int minimum;
    bool rechts;
};

// ---- texts of single values ---------------------------------------------------------------------

// "2026-10-01" → "01.10.2026"; empty or absent gives ""; a text of any other form stays as it is.
std::string datum_de(std::optional<std::string_view> iso);
inline std::string datum_de(const std::optional<std::string>& iso) {
    return iso ? datum_de(std::optional<std::string_view>(*iso)) : std::string();
}

// "2026.10.01-2026.10.07" (blanks around the hyphen allowed, surrounding white space ignored)
// → "01.10.–07.10."; any other text stays as it is; absent gives "".
std::string zeitraum_kurz(std::optional<std::string_view> zeitraum);
inline std::string zeitraum_kurz(const std::optional<std::string>& zeitraum) {
    return zeitraum ? zeitraum_kurz(std::optional<std::string_view>(*zeitraum)) : std::string();
}

// ---- positions ---------------------------------------------------------------------------------

// True for an annual-bonus position whose payout came from the bonus scale: type jahresbonus, no
// percentage, not set by hand, and belonging to a dealer.
bool ist_staffel(const PositionZeile& p);

// True when the view shows the position: the view of all positions shows everything but own
// identifiers, every other view the positions whose derived dealer id is the view's value.
bool in_ansicht(std::int64_t ansicht, const PositionZeile& p);

// The name of the position's group in the view (see the table's group rows):
// unassigned and own identifiers "{Anbieter} · Kennung {Kennung}", all positions
// "{Händlername} · {Provisionsart}", one dealer "{Anbieter} · {Provisionsart}".
std::string gruppe_von(std::int64_t ansicht, const PositionZeile& p, const HaendlerNamen& namen);

// The search pattern of a typed text: trimmed and in lower case; empty means no filter.
std::string such_muster(std::string_view eingabe);
// The lower-case text a search looks in: phone number, first name, surname, tariff, commission
// type, identifier, period, campaign code and IMEI joined by single blanks, so that a pattern can
// span two neighbouring fields ("ute kra").
std::string such_text(const PositionZeile& p);
inline bool gefunden(std::string_view such_text, std::string_view muster) {
    return such_text.find(muster) != std::string_view::npos;
}

// Colour mark of a position row, first match wins: settled or paid before elsewhere (grey), set by
// hand (blue), payout different from the carrier amount (red).
enum class Markierung { keine, abgerechnet, manuell, abw };
Markierung markierung(const PositionZeile& p);

// What a position adds to the payout sums of both lists and the status bar: nothing for one
// paid before (`doppelt`), which no export pays again, else its payout. The sums so show what
// the export pays; a settled position counts, it was paid with this settlement.
Cent summenbetrag(const PositionZeile& p);

// Tree column of a position row: first name and surname, "(ohne Name)" when both are empty.
std::string kunde(const PositionZeile& p);
// The identifier, with " (fest)" when the position has a fixed dealer.
std::string kennung_text(const PositionZeile& p);
// The % column of a position row: "abgerechnet", "manuell", "Staffel" or its percentage.
std::string prozent_text(const PositionZeile& p);

// ---- groups of the position table -------------------------------------------------------------

// The indexes of the rows in export order, the order of `sortiert` (export.h): by zeitraum,
// provisionsart, datum and reihenfolge, absent texts as empty, texts by code point, stable. The
// rows themselves are not moved: a settlement has tens of thousands of large rows.
std::vector<std::uint32_t> export_reihe(const std::vector<PositionZeile>& zeilen);

struct Gruppe {
    std::string name;
    std::vector<const PositionZeile*> positionen;  // in display order
    Cent orig = 0;                                 // sum of the carrier amounts
    Cent ausz = 0;                                 // sum of the payouts
};

// Distributes positions (already in display order, which each group keeps) into groups by
// gruppe_von; the groups come ordered by name in character-code order.
std::vector<Gruppe> gruppieren(const std::vector<const PositionZeile*>& positionen,
                               std::int64_t ansicht, const HaendlerNamen& namen);

// "{Gruppenname}  ({Anzahl})".
std::string gruppen_text(const Gruppe& g);
// The % column of a group row: "Staffel" when every position is a scale-bonus position, the one
// percentage all positions share, else "gemischt" when the carrier sum is not 0, else "".
std::string gruppen_prozent(const Gruppe& g);

// ---- dealer list -------------------------------------------------------------------------------

struct HaendlerListenZeile {
    std::int64_t wert = ALLE;  // the view the row stands for
    std::string text;
    std::string anzahl;
    std::string summe;
    bool grau = false;
    bool fett = false;
};

// The rows of the dealer list over all positions of the settlement: "(Alle Positionen)" with the
// number and payout of every position but own identifiers; every dealer in the given order (grey
// and without figures when it has no position); "(Nicht zugeordnet)" and "(Eigene – ausgeblendet)"
// (the latter with the carrier sum) only when they have positions.
std::vector<HaendlerListenZeile> haendler_zeilen(const std::vector<PositionZeile>& positionen,
                                                 const std::vector<Haendler>& haendler);

// ---- titles and status bar ---------------------------------------------------------------------

// The settlement's title, with " – erledigt" when it is closed.
std::string abrechnung_titel(std::string_view titel, bool erledigt);
// "Kelvaro - [{titel}]", or "Kelvaro" with no settlement open; with " – Datenbank: {andere_db}
// (statt der eingestellten)" behind it while the program works on a database other than the one
// in the settings.
std::string fenster_titel(const std::optional<std::string>& titel,
                          const std::optional<std::string>& andere_db = std::nullopt);
// Status field info: " Abrechnung: {titel}" or the hint to create or import one.
std::string info_text(const std::optional<std::string>& titel);
// Title of the positions pane: "Positionen – {Name der Ansicht}".
std::string tabellen_titel(std::int64_t ansicht, const HaendlerNamen& namen);

struct Summen {
    std::size_t anzahl = 0;
    Cent orig = 0;
    Cent ausz = 0;
};

// The status fields pos, orig and ausz.
struct Statustexte {
    std::string pos;
    std::string orig;
    std::string ausz;
};
// Over the shown positions: " {n} Positionen", " Provision: …", " Auszahlung: …".
Statustexte status_gesamt(const Summen& s);
// Over the selected positions: " {n} ausgewählt", " Provision: …", " Auszahlung: …".
Statustexte status_auswahl(const Summen& s);

}  // namespace kelvaro::gui
