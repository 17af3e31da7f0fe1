/*
 * Tests how a commission line is classed as normal, airtime or annual bonus: from its texts, or
 * from fixed types keyed by the exact commission type. Also tests the tier table (Staffel) that
 * decides the bonus per card count. staffel_pruefen and staffel_laden both yield sorted tiers.
 * stufe and bonus_betrag look up the tier reached by a card count, and staffel_beschreibung
 * renders the table as text.
 */
#include <kelvaro/regeln.h>

#include <pruefen.h>

using namespace kelvaro;

// Matching ignores case. The annual bonus is found only in the commission type. Airtime is found
// in any field, with fields joined by a blank, so "Air" and "time" match. The annual bonus wins
// over airtime.
TEST(Erkennen, typAusDenTexten) {
    struct Fall {
        const char* art;
        const char* dienst;
        const char* tarif;
        std::string_view erwartet;
    };
    const Fall faelle[] = {
        {"Jahresbonus 2026", "", "", JAHRESBONUS},
        {"Bonus Neuaktivierung", "", "", JAHRESBONUS},
        {"JAHRESBONUS", "", "", JAHRESBONUS},
        {"Bonus", "", "", NORMAL},
        {"Bonus", "Airtime", "", AIRTIME},
        {"Provision", "Airtime-Gutschrift", "", AIRTIME},
        {"Provision", "", "Umsatzbeteiligung Q3", AIRTIME},
        {"Jahresbonus Airtime", "", "", JAHRESBONUS},
        {"Provision", "Jahresbonus", "", NORMAL},  // only the commission type counts for the bonus
        {"Air", "time", "", AIRTIME},              // joined with a blank across two fields
        {"Provision", "air", "time", AIRTIME},
        {"AIR-TIME", "", "", AIRTIME},
        {"UMSATZBETEILIGUNG", "", "", AIRTIME},
        {"Umsatzbeteiligung", "", "", AIRTIME},
        {"Provision", "Neuaktivierung", "Bonus", NORMAL},
        {"", "", "", NORMAL},
        {"Aktivierungsprämie", "Ärger", "", NORMAL},
    };
    // Each case is traced by its commission type.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.art);
        EXPECT_EQ(erkennen(f.art, f.dienst, f.tarif), f.erwartet);
    }
    // The service and tariff arguments may be left out.
    EXPECT_EQ(erkennen("Jahresbonus"), JAHRESBONUS);
}

// Capital umlauts next to the keywords do not stop the case-insensitive match.
TEST(Erkennen, umlauteStoerenNicht) {
    EXPECT_EQ(erkennen("BONUS FÜR NEUAKTIVIERUNGEN"), JAHRESBONUS);
    EXPECT_EQ(erkennen("Provision", "ÜBER AIRTIME"), AIRTIME);
}

// A fixed type applies only when the commission type matches its key exactly. Otherwise the type
// comes from the texts, as with erkennen.
TEST(TypVon, festerTypGehtVor) {
    struct P {
        std::string provisionsart;
        std::optional<std::string> dienst;
        std::string tarif;
    };
    // "Jahresbonus 2026" is forced to normal, so the fixed entry overrides what the text would
    // give.
    FesteTypen fest{{"Jahresbonus 2026", std::string(NORMAL)}, {"Provision", std::string(AIRTIME)}};
    EXPECT_EQ(typ_von(P{"Jahresbonus 2026", std::nullopt, ""}, fest), NORMAL);
    EXPECT_EQ(typ_von(P{"Provision", std::nullopt, ""}, fest), AIRTIME);
    EXPECT_EQ(typ_von(P{"provision", std::nullopt, ""}, fest), NORMAL);  // exact text only
    EXPECT_EQ(typ_von(P{"Bonus", std::string("Airtime"), ""}, fest), AIRTIME);
    EXPECT_EQ(typ_von(P{"Jahresbonus 2025", std::nullopt, ""}, FesteTypen{}), JAHRESBONUS);
}

// Valid tiers come back sorted by card count, and an amount of nullopt stays as it is. Errors
// throw UngueltigerWert with the message of the first failed check.
TEST(Staffel, pruefenSortiertUndMeldetErstenFehler) {
    EXPECT_EQ(staffel_pruefen({{10, 1000}, {1, 500}}), (Staffel{{1, 500}, {10, 1000}}));
    EXPECT_EQ(staffel_pruefen({{40, std::nullopt}, {1, 0}}), (Staffel{{1, 0}, {40, std::nullopt}}));
    struct Fall {
        Staffel staffel;
        const char* meldung;
    };
    const Fall faelle[] = {
        {{{0, 500}}, "Die Anzahl Karten muss mindestens 1 sein."},
        {{{-3, 500}}, "Die Anzahl Karten muss mindestens 1 sein."},
        {{{1, -5}}, "Der Betrag je Karte darf nicht negativ sein."},
        {{{5, 100}, {5, 200}}, "Jede Stufe braucht eine andere Anzahl Karten."},
        {{}, "Die Staffel braucht mindestens eine Stufe."},
        // Checks run step by step in the given order: the first failing step decides.
        {{{1, -5}, {0, 500}}, "Der Betrag je Karte darf nicht negativ sein."},
        {{{5, 1}, {5, 2}, {0, 3}}, "Die Anzahl Karten muss mindestens 1 sein."},
    };
    for (const auto& f : faelle)
        EXPECT_THROW_MSG(staffel_pruefen(f.staffel), UngueltigerWert, f.meldung);
}

// The text form is a JSON-like list of pairs, with null for full. Loading sorts the tiers and
// takes 1.0 and "500" as whole numbers. Malformed, invalid or oversized input gives nullopt
// instead of throwing.
TEST(Staffel, textUndLaden) {
    Staffel s{{1, 500}, {40, std::nullopt}};
    EXPECT_EQ(staffel_text(s), "[[1, 500], [40, null]]");
    EXPECT_EQ(staffel_laden("[[1, 500], [40, null]]"), s);
    EXPECT_EQ(staffel_laden(staffel_text(STANDARD_STAFFEL)), STANDARD_STAFFEL);
    EXPECT_EQ(staffel_text(STANDARD_STAFFEL),
              "[[1, 500], [10, 1000], [15, 1500], [20, 2000], [25, 2500], [30, 3000], "
              "[35, 3500], [40, null]]");
    EXPECT_EQ(staffel_laden("[[10,1000],[1,500]]"), (Staffel{{1, 500}, {10, 1000}}));
    EXPECT_EQ(staffel_laden("[[1.0, \"500\"]]"), (Staffel{{1, 500}}));
    for (const char* kaputt : {"", "null", "[]", "{}", "[[1]]", "[[1, 2, 3]]", "[[0, 5]]",
                               "[[1, -1]]", "[[1, 5], [1, 6]]", "[[\"x\", 5]]", "[[1, true]]",
                               "[[1, 5]", "kaputt", "[[1e300, 5]]", "[[1, 99999999999999999999]]"})
        EXPECT_EQ(staffel_laden(kaputt), std::nullopt) << kaputt;
}

// stufe tells whether any tier is reached and gives that tier's amount, or nullopt for full. 9
// cards fall in the tier starting at 1, and 400 cards fall in the last tier.
TEST(Staffel, stufeUndBonusBetrag) {
    EXPECT_EQ(stufe(STANDARD_STAFFEL, 0), (std::pair<bool, std::optional<Cent>>{false, 0}));
    EXPECT_EQ(stufe(STANDARD_STAFFEL, 9), (std::pair<bool, std::optional<Cent>>{true, 500}));
    EXPECT_EQ(stufe(STANDARD_STAFFEL, 10), (std::pair<bool, std::optional<Cent>>{true, 1000}));
    EXPECT_EQ(stufe(STANDARD_STAFFEL, 400),
              (std::pair<bool, std::optional<Cent>>{true, std::nullopt}));
    struct Fall {
        std::int64_t karten;
        Cent orig;
        Cent erwartet;
    };
    // The bonus is the original capped in size by the tier amount, keeping the original's sign.
    // With 5 cards: 4000 gives 500, 300 stays 300, and -4000 gives -500. From 40 cards the
    // original passes whole. The Cent minimum with 1 card gives -500.
    const Fall faelle[] = {
        {0, 4000, 0},
        {5, 4000, 500},
        {5, 300, 300},
        {5, -4000, -500},
        {12, 4000, 1000},
        {39, 4000, 3500},
        {40, 4000, 4000},
        {40, -4000, -4000},
        {5, -300, -300},
        {5, 0, 0},
        {41, 123456, 123456},
        {40, 0, 0},
        {1, std::numeric_limits<Cent>::min(), -500},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::to_string(f.karten) + " Karten, " + std::to_string(f.orig));
        EXPECT_EQ(bonus_betrag(STANDARD_STAFFEL, f.karten, f.orig), f.erwartet);
    }
}

// Each range ends one card before the next tier starts. A one-card range shows a single number,
// and the last tier reads "ab N". With true the parts are joined by ", ", and by default by a line
// break.
TEST(Staffel, beschreibung) {
    EXPECT_EQ(staffel_beschreibung(STANDARD_STAFFEL, true),
              "1-9: 5,00 €, 10-14: 10,00 €, 15-19: 15,00 €, 20-24: 20,00 €, 25-29: 25,00 €, "
              "30-34: 30,00 €, 35-39: 35,00 €, ab 40: voll");
    EXPECT_EQ(staffel_beschreibung({{1, 500}, {2, 700}}), "1: 5,00 €\nab 2: 7,00 €");
    EXPECT_EQ(staffel_beschreibung({{3, std::nullopt}}, true), "ab 3: voll");
}

// TYPEN holds the three type keys, each with its label, in this order.
TEST(Typen, reihenfolgeUndBeschriftung) {
    ASSERT_EQ(TYPEN.size(), 3u);
    EXPECT_EQ(TYPEN[0],
              (std::pair<std::string_view, std::string_view>{"normal", "Normale Provision"}));
    EXPECT_EQ(TYPEN[1], (std::pair<std::string_view, std::string_view>{"airtime", "Airtime"}));
    EXPECT_EQ(TYPEN[2], (std::pair<std::string_view, std::string_view>{
                            "jahresbonus", "Jahresbonus Neuaktivierung (Staffel)"}));
}
