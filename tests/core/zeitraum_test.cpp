/*
 * Checks the date handling of settlements. Settlement-period texts are read into a date, and the
 * reference date is chosen by basis with a fallback. Membership in a `Zeitraum` with open bounds
 * is tested for both the database row and the importer line. The remaining tests cover a period's
 * text and equality, date input in German and ISO form with its error messages, and the previous
 * month's bounds.
 */
#include <kelvaro/db.h>
#include <kelvaro/importer.h>
#include <kelvaro/zeitraum.h>

#include <pruefen.h>

using namespace kelvaro;
using namespace std::chrono;

namespace {
// Shorthand for a calendar date built from year, month and day with chrono's `operator/`.
Datum d(int j, unsigned m, unsigned t) {
    return year{j} / month{m} / day{t};
}
}  // namespace

// A week range gives its first day, a single date itself, and VF or CY in either case followed by
// YYMM or YYYYMM the first of that month, even with trailing letters as in "CY202609UM".
// Surrounding spaces are ignored. Month 00 or 13, an impossible day, the hyphen form, an unknown
// prefix and empty text give no date.
TEST(Abrechnungsdatum, liestWochenUndLaeufe) {
    struct Fall {
        const char* text;
        std::optional<Datum> erwartet;
    };
    const Fall faelle[] = {
        {"2026.10.01-2026.10.07", d(2026, 10, 1)},
        {"  2026.09.28-2026.10.04 ", d(2026, 9, 28)},
        {"2026.10.01", d(2026, 10, 1)},
        {"VF2609", d(2026, 9, 1)},
        {"CY202609UM", d(2026, 9, 1)},
        {"vf2609", d(2026, 9, 1)},
        {"cy2612", d(2026, 12, 1)},
        {"VF202601", d(2026, 1, 1)},
        {"VF2613", std::nullopt},
        {"VF2600", std::nullopt},
        {"2026.13.01-2026.13.07", std::nullopt},
        {"2026.02.30", std::nullopt},
        {"", std::nullopt},
        {"VF", std::nullopt},
        {"VF26", std::nullopt},
        {"XY2609", std::nullopt},
        {"2026-10-01", std::nullopt},
        {"Woche 40", std::nullopt},
    };
    for (const auto& f : faelle) EXPECT_EQ(abrechnungsdatum(f.text), f.erwartet) << f.text;
}

// `ABRECHNUNG` takes the period's start and falls back to the date when the period is unreadable.
// `AKTIVIERUNG` takes only the date, with no fallback to the period, and an unknown basis acts
// like `AKTIVIERUNG`. An unreadable or impossible date gives no date rather than an error.
TEST(Bezugsdatum, basisUndRueckfall) {
    struct Fall {
        const char* zeitraum;
        const char* datum;
        std::string_view basis;
        std::optional<Datum> erwartet;
    };
    const Fall faelle[] = {
        {"2026.09.28-2026.10.04", "2026-10-02", ABRECHNUNG, d(2026, 9, 28)},
        {"2026.09.28-2026.10.04", "2026-10-02", AKTIVIERUNG, d(2026, 10, 2)},
        {"unlesbar", "2026-10-02", ABRECHNUNG, d(2026, 10, 2)},
        {"VF2609", "", ABRECHNUNG, d(2026, 9, 1)},
        {"VF2609", "", AKTIVIERUNG, std::nullopt},
        {"VF2609", "2026-10-02", "irgendwas", d(2026, 10, 2)},
        {"", "", ABRECHNUNG, std::nullopt},
        {"", "kaputt", AKTIVIERUNG, std::nullopt},
        {"", "2026-02-30", AKTIVIERUNG, std::nullopt},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(bezugsdatum(f.zeitraum, f.datum, f.basis), f.erwartet)
            << f.zeitraum << " / " << f.datum << " / " << f.basis;
}

TEST(Zeitraum, enthaeltMitOffenenGrenzen) {
    struct Zeile {
        std::string zeitraum;
        std::string datum;
    };
    // September by settlement period holds the week, because its period starts on 28.09 even
    // though it was activated on 02.10.
    Zeitraum september{d(2026, 9, 1), d(2026, 9, 30), std::string(ABRECHNUNG)};
    Zeile woche{"2026.09.28-2026.10.04", "2026-10-02"};
    EXPECT_TRUE(september.enthaelt(woche));
    Zeitraum oktober{d(2026, 10, 1), d(2026, 10, 31), std::string(AKTIVIERUNG)};
    EXPECT_TRUE(oktober.enthaelt(woche));
    // Without a basis the period goes by activation date, and 02.10 lies outside September.
    EXPECT_FALSE((Zeitraum{d(2026, 9, 1), d(2026, 9, 30)}.enthaelt(woche)));

    // Both bounds inclusive; an open end takes every dated position.
    Zeitraum nur_bis{std::nullopt, d(2026, 10, 2)};
    EXPECT_TRUE(nur_bis.enthaelt(woche));
    // An open start takes every dated position, however early.
    EXPECT_TRUE(nur_bis.enthaelt(Zeile{"", "1999-01-01"}));
    EXPECT_FALSE(nur_bis.enthaelt(Zeile{"", "2026-10-03"}));
    // The start bound is inclusive, so a period starting on 02.10 holds the activation of that
    // day.
    EXPECT_TRUE((Zeitraum{d(2026, 10, 2), std::nullopt}.enthaelt(woche)));

    // Without a reference date a position is outside every period.
    for (const auto& z : {september, oktober, nur_bis, Zeitraum{}})
        EXPECT_FALSE(z.enthaelt("", ""));
}

// Each case is checked in both row forms against September by settlement period and October by
// activation date.
TEST(Zeitraum, enthaeltPositionszeileUndGeleseneZeile) {
    // The database's row holds absent texts, the importer's line a text and a date: the same
    // line lies in the same periods in both forms.
    const Zeitraum september{d(2026, 9, 1), d(2026, 9, 30), std::string(ABRECHNUNG)};
    // Without a basis this period goes by activation date.
    const Zeitraum oktober{d(2026, 10, 1), d(2026, 10, 31)};
    struct Fall {
        std::optional<std::string> zeitraum;
        std::optional<std::string> datum;
        bool im_september;  // by settlement period
        bool im_oktober;    // by activation date
    };
    const Fall faelle[] = {
        {"2026.09.28-2026.10.04", "2026-10-02", true, true},
        {std::nullopt, "2026-10-02", false, true},
        {"unlesbar", "2026-09-15", true, false},
        {"VF2609", std::nullopt, true, false},
        {"VF2610", "2026-10-31", false, true},
        {"", "", false, false},
        {std::nullopt, std::nullopt, false, false},
    };
    // The database row keeps absent values absent, while the importer line turns an absent period
    // into empty text and parses the date only when one is present.
    for (const auto& f : faelle) {
        PositionZeile zeile;
        zeile.zeitraum = f.zeitraum;
        zeile.datum = f.datum;
        Position gelesen;
        gelesen.zeitraum = f.zeitraum.value_or("");
        // An empty date string reaches `datum_lesen` and gives no date, so the {"", ""} case lies
        // in no period.
        if (f.datum) gelesen.datum = datum_lesen(*f.datum);
        const std::string fall = f.zeitraum.value_or("-") + " / " + f.datum.value_or("-");
        EXPECT_EQ(september.enthaelt(zeile), f.im_september) << fall;
        EXPECT_EQ(september.enthaelt(gelesen), f.im_september) << fall;
        EXPECT_EQ(oktober.enthaelt(zeile), f.im_oktober) << fall;
        EXPECT_EQ(oktober.enthaelt(gelesen), f.im_oktober) << fall;
    }
}

// The text is "dd.mm.yyyy – dd.mm.yyyy (basis label)", with "Anfang" for an open start and "heute"
// for an open end. Equality also compares the basis. `BASEN` holds the activation entry first and
// the settlement entry second.
TEST(Zeitraum, textUndVergleich) {
    EXPECT_EQ((Zeitraum{d(2026, 9, 1), d(2026, 9, 30)}.text()),
              "01.09.2026 \u2013 30.09.2026 (nach Aktivierungsdatum)");
    EXPECT_EQ((Zeitraum{std::nullopt, d(2026, 9, 30), std::string(ABRECHNUNG)}.text()),
              "Anfang \u2013 30.09.2026 (nach Abrechnungszeitraum des Anbieters)");
    EXPECT_EQ((Zeitraum{d(2026, 9, 1), std::nullopt}.text()),
              "01.09.2026 \u2013 heute (nach Aktivierungsdatum)");
    EXPECT_EQ((Zeitraum{d(2026, 9, 1), std::nullopt}), (Zeitraum{d(2026, 9, 1), std::nullopt}));
    EXPECT_NE((Zeitraum{d(2026, 9, 1), std::nullopt}),
              (Zeitraum{d(2026, 9, 1), std::nullopt, std::string(ABRECHNUNG)}));
    ASSERT_EQ(BASEN.size(), 2u);
    EXPECT_EQ(BASEN[0].first, "aktivierung");
    EXPECT_EQ(BASEN[1].second, "nach Abrechnungszeitraum des Anbieters");
}

// D.M.YY, D.M.YYYY and Y-M-D are accepted with one- or two-digit day and month, and surrounding
// spaces are ignored. A two-digit year counts in the 2000s, so "1.1.99" is 2099. Empty, blank or
// absent input gives no date.
TEST(DatumLesen, deutscheUndIsoForm) {
    struct Fall {
        std::optional<std::string_view> text;
        std::optional<Datum> erwartet;
    };
    const Fall faelle[] = {
        {"1.10.2026", d(2026, 10, 1)},  {"01.10.2026", d(2026, 10, 1)},
        {"01.10.26", d(2026, 10, 1)},   {"1.2.26", d(2026, 2, 1)},
        {"2026-2-1", d(2026, 2, 1)},    {"2026-02-01", d(2026, 2, 1)},
        {"  1.2.2026 ", d(2026, 2, 1)}, {"29.02.2024", d(2024, 2, 29)},
        {"1.1.99", d(2099, 1, 1)},      {"", std::nullopt},
        {"   ", std::nullopt},          {std::nullopt, std::nullopt},
    };
    // An absent input is labelled "-" in the failure message.
    for (const auto& f : faelle) EXPECT_EQ(datum_lesen(f.text), f.erwartet) << f.text.value_or("-");
}

// A wrong form, such as slashes, a three-digit day or year, or trailing text, throws with the
// "bitte TT.MM.JJJJ" hint. A well-formed day that does not exist, including day 0 and 29.02 of a
// common year, throws with the calendar message.
TEST(DatumLesen, fehlerMitDerEingabe) {
    for (const char* s :
         {"2026/02/01", "1.10.226", "1.10", "heute", "001.10.2026", "1.10.2026x", " 2026-02 "})
        EXPECT_THROW_MSG(datum_lesen(s), UngueltigerWert,
                         std::string("Kein gültiges Datum: '") + s + "' (bitte TT.MM.JJJJ)");
    for (const char* s : {"31.02.2026", "1.13.2026", "2026-02-30", "0.1.2026", "29.02.2026"})
        EXPECT_THROW_MSG(
            datum_lesen(s), UngueltigerWert,
            std::string("Kein gültiges Datum: '") + s + "' (diesen Tag gibt es im Kalender nicht)");
}

// Gives the first and last day of the month before `heute`: January wraps to December of the year
// before, and February 2024 ends on the 29th.
TEST(Vormonat, ersterUndLetzterTag) {
    struct Fall {
        Datum heute, von, bis;
    };
    const Fall faelle[] = {
        {d(2026, 3, 15), d(2026, 2, 1), d(2026, 2, 28)},
        {d(2026, 1, 5), d(2025, 12, 1), d(2025, 12, 31)},
        {d(2024, 3, 1), d(2024, 2, 1), d(2024, 2, 29)},
        {d(2026, 12, 31), d(2026, 11, 1), d(2026, 11, 30)},
    };
    for (const auto& f : faelle) EXPECT_EQ(vormonat(f.heute), std::make_pair(f.von, f.bis));
    // Without an argument only the shape is checked, namely a start on the first of a month and a
    // valid end.
    auto [von, bis] = vormonat();
    EXPECT_EQ(von.day(), day{1});
    EXPECT_TRUE(bis.ok());
}
