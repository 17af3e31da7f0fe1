/*
 * Tests the conversions between cents and text or cell values. parse_cent reads table cells and
 * texts leniently, while parse_eingabe_cent reads what a user types and refuses ambiguous input
 * with UnklarerBetrag. apply_percent scales an amount, and fmt, to_euro, fmt_percent and
 * parse_percent turn values into text or numbers and back. Each test walks a table of cases, and a
 * SCOPED_TRACE names the case that fails. The round trip fmt then parse_cent must return every
 * amount unchanged, including both ends of the Cent range.
 */
#include <kelvaro/money.h>

#include <pruefen.h>

#include <cmath>
#include <limits>

using namespace kelvaro;

namespace {

// One accepted case: the cell handed to parse_cent and the cents it must give.
struct CentFall {
    Zelle eingabe;
    Cent erwartet;
};

// Makes a text cell from a literal by going through std::string, so the case clearly holds the
// string alternative.
Zelle t(const char* s) {
    return std::string(s);
}
// Makes an integer cell, so literals such as 30 are read as whole euros (30 gives 3000) rather
// than as a double.
Zelle i(std::int64_t v) {
    return v;
}

}  // namespace

// Empty cells read as 0. Doubles round half away from zero at the cent, by their shortest decimal
// text: 0.125 gives 13, -0.125 gives -13, and 2.675 gives 268. Texts accept either separator
// convention. A single separator before exactly three digits is taken as a decimal mark, so
// "12,345" gives 1235 and "1.000" gives 100. A trailing minus negates, so "-8-" turns positive.
// Currency marks and blanks are dropped. Very long digit strings are rounded exactly: 0.00499…
// gives 0 and 0.00500…1 gives 1.
TEST(ParseCent, liestZellenUndTexte) {
    const CentFall faelle[] = {
        {std::monostate{}, 0},
        {i(30), 3000},
        {i(-8), -800},
        {12.5, 1250},
        {0.125, 13},
        {-0.125, -13},
        {1.005, 101},
        {2.675, 268},  // binary value lies below the half; the shortest text does not
        {-0.005, -1},
        {1e-300, 0},
        {t("1.234,56"), 123456},
        {t("1,234.56"), 123456},
        {t("1.234.567,89"), 123456789},
        {t("12.50 €"), 1250},
        {t("  12,50 EUR  "), 1250},
        {t("12 345,67"), 1234567},
        {t("5\u00a0\u20ac"), 500},
        {t("8-"), -800},
        {t("-8"), -800},
        {t("-8-"), 800},
        {t("+5"), 500},
        {t("1e3"), 100000},
        {t("1E-2"), 1},
        {t("1,5"), 150},
        {t("12,345"), 1235},
        {t("12,345-"), -1235},
        {t("1.234"), 123},
        {t("1.000"), 100},
        {t("1,000"), 100},
        {t("0,005"), 1},
        {t("0,004"), 0},
        {t("-0,005"), -1},
        {t(".5"), 50},
        {t("5."), 500},
        {t(""), 0},
        {t("   "), 0},
        {t("\u20ac"), 0},
        {t(" EUR € "), 0},
        {t("\t12,50\n"), 1250},
        {t("0e999999999999"), 0},
        {t("0.00000000000000000000000000000000000000000000000000000000000000000000000000049"), 0},
        {t("0.0049999999999999999999999999999999999999999999999"), 0},
        {t("0.0050000000000000000000000000000000000000000000001"), 1},
        {t("1234567890123456789012345678901234567890e-30"), 123456789012},
        {t("92233720368547758,07"), std::numeric_limits<Cent>::max()},
        {t("-92233720368547758,08"), std::numeric_limits<Cent>::min()},
        {i(92233720368547758), 9223372036854775800},
    };
    // zelle_text gives the trace a readable form of the cell, whatever alternative it holds.
    for (const auto& f : faelle) {
        SCOPED_TRACE(zelle_text(f.eingabe));
        EXPECT_EQ(parse_cent(f.eingabe), f.erwartet);
    }
}

// Refused input throws UngueltigerWert. Booleans and dates are refused although a Zelle can hold
// them. Refused texts appear quoted in the message, and numbers appear as printed.
TEST(ParseCent, lehntUnlesbaresUndZuGrossesAb) {
    // A boolean cell gets the bare message, with no value appended.
    EXPECT_THROW_MSG(parse_cent(true), UngueltigerWert, "Ungültiger Betrag");
    EXPECT_THROW_MSG(parse_cent(false), UngueltigerWert, "Ungültiger Betrag");
    // "1.234.567" fails while "1.234.567,89" passes: grouped points with no decimal part are
    // refused. "1e17" means 10^19 cents, above the Cent maximum of about 9.22·10^18.
    // "92233720368547758,08" is one cent past that maximum.
    const char* texte[] = {"-",     "1.234.567", "1,234,567",
                           "eur 5", "abc",       "1e",
                           "e5",    "--5",       "inf",
                           "NaN",   "1_0",       "5-5",
                           "12a",   "0x10",      "92233720368547758,08",
                           "1e17",  "8--",       "1e999999999999999999999"};
    for (const char* s : texte) {
        SCOPED_TRACE(s);
        EXPECT_THROW_MSG(parse_cent(t(s)), UngueltigerWert,
                         std::string("Ungültiger Betrag: '") + s + "'");
    }
    // A text holding an apostrophe is quoted with double quotes instead of single ones.
    EXPECT_THROW_MSG(parse_cent(t("it's")), UngueltigerWert, "Ungültiger Betrag: \"it's\"");
    // As whole euros, 92233720368547759 × 100 = 9223372036854775900, which exceeds the Cent
    // maximum 9223372036854775807. The value just below, …758, still fits as …800.
    EXPECT_THROW_MSG(parse_cent(i(92233720368547759)), UngueltigerWert,
                     "Ungültiger Betrag: 92233720368547759");
    EXPECT_THROW_MSG(parse_cent(std::numeric_limits<double>::infinity()), UngueltigerWert,
                     "Ungültiger Betrag: inf");
    EXPECT_THROW_MSG(parse_cent(std::nan("")), UngueltigerWert, "Ungültiger Betrag: nan");
    // The double appears in exponent form, as "1e+300".
    EXPECT_THROW_MSG(parse_cent(1e300), UngueltigerWert, "Ungültiger Betrag: 1e+300");
    EXPECT_THROW(parse_cent(Zelle{Datum{std::chrono::year{2026} / 10 / 1}}), UngueltigerWert);
}

// Typed amounts as a German shop owner writes them: a point groups thousands in well-formed
// groups, a comma starts the cents, ",-" means whole euros, a minus counts only in front.
TEST(ParseEingabeCent, liestWieEinDeutscherNutzerSchreibt) {
    // Unlike parse_cent, a point followed by well-formed three-digit groups reads as thousands
    // here, so "1.234" gives 123400 where parse_cent gives 123. One or two digits after a point
    // make it decimal ("1.23" gives 123). ",-" and ",--" mean whole euros.
    const struct {
        const char* eingabe;
        Cent erwartet;
    } faelle[] = {
        {"1.234", 123400},
        {"1.000", 100000},
        {"12.345.678", 1234567800},
        {"-1.234", -123400},
        {"1.234 €", 123400},
        {"1.234 EUR", 123400},
        {" 1.234\u00a0\u20ac ", 123400},
        {"1.23", 123},
        {"1.2", 120},
        {"1.234,5", 123450},
        {"1.234,56", 123456},
        {"12.345.678,9", 1234567890},
        {"1234,56", 123456},
        {"1,234.56", 123456},
        {"25", 2500},
        {"12,50", 1250},
        {"12,5", 1250},
        {"0,5", 50},
        {",5", 50},
        {"5,", 500},
        {"+5", 500},
        {"-0,01", -1},
        {"10,-", 1000},
        {"5,-", 500},
        {"10,--", 1000},
        {"1.234,-", 123400},
        {"-10,-", -1000},
        {"0,-", 0},
        {"12 345,67", 1234567},
        {"0", 0},
        {"", 0},
        {"   ", 0},
        {"92.233.720.368.547.758,07", std::numeric_limits<Cent>::max()},
        {"-92.233.720.368.547.758,08", std::numeric_limits<Cent>::min()},
    };
    // The plain text is the trace.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        EXPECT_EQ(parse_eingabe_cent(f.eingabe), f.erwartet);
    }
}

// What cannot be read for sure is refused with its reason: both readings of a separator before
// exactly three digits that is no well-formed thousands point, more than two decimal places, a
// minus behind the amount.
TEST(ParseEingabeCent, lehntUnklaresMitBeidenLesartenAb) {
    // An ambiguous amount lists both readings, with the sign carried into each, and gives one
    // example input for each reading. The second example is rounded to the cent: "1234.567"
    // suggests "1.234,57". The quoted input in the message is trimmed. A trailing minus is refused
    // with the leading form as an example; "-8-" gets no example.
    const struct {
        const char* eingabe;
        const char* meldung;
    } faelle[] = {
        {"0.500",
         "„0.500“ ist nicht eindeutig: 500,00 € oder 0,50 €? Bitte eindeutig eingeben, z. B. "
         "„500“ oder „0,50“."},
        {"0.050",
         "„0.050“ ist nicht eindeutig: 50,00 € oder 0,05 €? Bitte eindeutig eingeben, z. B. „50“ "
         "oder „0,05“."},
        {"1234.567",
         "„1234.567“ ist nicht eindeutig: 1.234.567,00 € oder 1.234,567 €? Bitte eindeutig "
         "eingeben, z. B. „1.234.567“ oder „1.234,57“."},
        {"12,345",
         "„12,345“ ist nicht eindeutig: 12.345,00 € oder 12,345 €? Bitte eindeutig eingeben, "
         "z. B. „12.345“ oder „12,35“."},
        {" -0.500 € ",
         "„-0.500 €“ ist nicht eindeutig: -500,00 € oder -0,50 €? Bitte eindeutig eingeben, z. B. "
         "„-500“ oder „-0,50“."},
        {"1.234,567",
         "„1.234,567“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau "
         "eingeben."},
        {"1,234.567",
         "„1,234.567“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau "
         "eingeben."},
        {"1.2345",
         "„1.2345“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau "
         "eingeben."},
        {",234", "„,234“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau eingeben."},
        {"0,005", "„0,005“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau eingeben."},
        {"1234,567",
         "„1234,567“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau "
         "eingeben."},
        {"92233720368547758.123",
         "„92233720368547758.123“ hat mehr als zwei Nachkommastellen. "
         "Bitte auf den Cent genau eingeben."},
        {"8-", "„8-“: Ein Minuszeichen gilt nur vor dem Betrag, z. B. „-8“."},
        {"1.234,50-", "„1.234,50-“: Ein Minuszeichen gilt nur vor dem Betrag, z. B. „-1.234,50“."},
        {"-8-", "„-8-“: Ein Minuszeichen gilt nur vor dem Betrag."},
    };
    // Only UnklarerBetrag satisfies these cases; any other exception or a parsed result fails
    // them.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        EXPECT_THROW_MSG(parse_eingabe_cent(f.eingabe), UnklarerBetrag, f.meldung);
    }
}

// These texts must throw UngueltigerWert with the text quoted. They must not throw the ambiguity
// report.
TEST(ParseEingabeCent, lehntUnlesbaresAb) {
    const char* texte[] = {"abc",       "1.234.5",
                           "1.23.456",  "12.34.567",
                           "1..234",    "1.234.567.89",
                           "€ 1.2.3",   "92.233.720.368.547.759",
                           "1,234,567", "0.500,00",
                           "1.2.3,45",  "1,2,3",
                           "1.234e2",   "1e3",
                           "-",         "--5",
                           "5-5",       ",-",
                           "10.5,-",    "1O,00",
                           ".",         ",",
                           "+-5",       "1,5.5"};
    for (const char* s : texte) {
        SCOPED_TRACE(s);
        // The UnklarerBetrag handler comes first, so an ambiguity report counts as a failure
        // before the UngueltigerWert handler could take it.
        try {
            parse_eingabe_cent(s);
            ADD_FAILURE() << "gelesen";
        } catch (const UnklarerBetrag& e) {
            ADD_FAILURE() << e.what();
        } catch (const UngueltigerWert& e) {
            EXPECT_EQ(e.what(), std::string("Ungültiger Betrag: '") + s + "'");
        }
    }
}

TEST(ApplyPercent, rundetExaktHalbVonNullWeg) {
    struct Fall {
        Cent cent;
        double prozent;
        Cent erwartet;
    };
    const Fall faelle[] = {
        {1999, 50, 1000},
        {-1999, 50, -1000},
        {3, 50, 2},
        {12345, 85.5, 10555},
        {333, 33.3, 111},
        {1, 50, 1},
        {-1, 50, -1},
        {1005, 0.5, 5},
        {10000, 72.5, 7250},
        {1, 0.1, 0},
        {0, 100, 0},
        {123456, 100, 123456},
        {123456, 0, 0},
        {7, 1000, 70},
        {-7, 1000, -70},
        {201, 0.25, 1},
        {1, 1e-300, 0},
        {std::numeric_limits<Cent>::max(), 100, std::numeric_limits<Cent>::max()},
        {std::numeric_limits<Cent>::min(), 100, std::numeric_limits<Cent>::min()},
        {std::numeric_limits<Cent>::max(), 50, 4611686018427387904},
        {10, 1e17, 10000000000000000},
    };
    // The trace shows the amount and the percentage, joined by "bei".
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::to_string(f.cent) + " bei " + std::to_string(f.prozent));
        EXPECT_EQ(apply_percent(f.cent, f.prozent), f.erwartet);
    }
}

// A result past the Cent range throws with the range message, for example the maximum at 200 %.
// NaN and infinite percentages are refused as well.
TEST(ApplyPercent, ueberlaufIstEinFehler) {
    EXPECT_THROW_MSG(apply_percent(std::numeric_limits<Cent>::max(), 200), UngueltigerWert,
                     "Betrag außerhalb des gültigen Bereichs");
    EXPECT_THROW_MSG(apply_percent(100, 1e300), UngueltigerWert,
                     "Betrag außerhalb des gültigen Bereichs");
    EXPECT_THROW(apply_percent(100, std::nan("")), UngueltigerWert);
    EXPECT_THROW(apply_percent(100, std::numeric_limits<double>::infinity()), UngueltigerWert);
}

// Points group thousands, a comma starts the two cent digits, and the minus comes first. With
// symbol true, " €" is appended. An empty optional gives an empty string, whatever the symbol
// flag.
TEST(Fmt, schreibtDeutscheBetraege) {
    struct Fall {
        std::optional<Cent> cent;
        bool symbol;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {123456, true, "1.234,56 €"},
        {0, true, "0,00 €"},
        {-5, true, "-0,05 €"},
        {100000000, true, "1.000.000,00 €"},
        {123456, false, "1.234,56"},
        {-123456, true, "-1.234,56 €"},
        {99, true, "0,99 €"},
        {100, true, "1,00 €"},
        {99999, true, "999,99 €"},
        {std::nullopt, true, ""},
        {std::nullopt, false, ""},
        {std::numeric_limits<Cent>::max(), false, "92.233.720.368.547.758,07"},
        {std::numeric_limits<Cent>::min(), false, "-92.233.720.368.547.758,08"},
    };
    for (const auto& f : faelle) EXPECT_EQ(fmt(f.cent, f.symbol), f.erwartet);
}

// Text without the symbol must read back to the same cents through the lenient parser, including
// both range ends.
TEST(Fmt, ohneSymbolLiestSichZurueck) {
    for (Cent c : {Cent{0}, Cent{1}, Cent{-1}, Cent{99}, Cent{-100}, Cent{123456789},
                   std::numeric_limits<Cent>::max(), std::numeric_limits<Cent>::min()})
        EXPECT_EQ(parse_cent(fmt(c, false)), c) << c;
}

// EXPECT_EQ compares doubles exactly: to_euro must yield the very double that each decimal literal
// rounds to.
TEST(ToEuro, liefertDieNaechsteReelleZahl) {
    EXPECT_EQ(to_euro(123456), 1234.56);
    EXPECT_EQ(to_euro(-5), -0.05);
    EXPECT_EQ(to_euro(0), 0.0);
    EXPECT_EQ(to_euro(1), 0.01);
    EXPECT_EQ(to_euro(std::numeric_limits<Cent>::max()), 92233720368547758.07);
    EXPECT_EQ(to_euro(std::numeric_limits<Cent>::min()), -92233720368547758.08);
}

// At most two decimal places are kept, trailing zeros are dropped, and a comma is the decimal
// mark. The expected outputs show 0.125 as "0,12" and 12.345 as "12,35".
TEST(FmtPercent, zweiStellenOhneNullen) {
    struct Fall {
        std::optional<double> p;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {100, "100 %"},      {85.5, "85,5 %"},   {72.25, "72,25 %"}, {0, "0 %"},
        {33.333, "33,33 %"}, {1000, "1000 %"},   {0.125, "0,12 %"},  {12.345, "12,35 %"},
        {0.5, "0,5 %"},      {std::nullopt, ""},
    };
    for (const auto& f : faelle) EXPECT_EQ(fmt_percent(f.p), f.erwartet);
}

// Blanks inside the number are dropped ("8 5" gives 85). Point and comma are both decimal marks
// ("1.000" gives 1). Exponents are read, and an underflow such as 1e-400 gives 0.
TEST(ParsePercent, liestEingaben) {
    struct Fall {
        const char* text;
        double erwartet;
    };
    const Fall faelle[] = {
        {"85,5 %", 85.5},    {"1000", 1000}, {"8 5", 85},   {"0", 0},
        {"  72.5%  ", 72.5}, {"1.000", 1},   {"1,000", 1},  {"1e2", 100},
        {"+50", 50},         {".5", 0.5},    {"1e-400", 0}, {"100 %", 100},
    };
    for (const auto& f : faelle) EXPECT_EQ(parse_percent(f.text), f.erwartet) << f.text;
}

// Values are allowed from 0 to 1000. Anything beyond gets the range message, and text that is no
// number gets a message quoting it.
TEST(ParsePercent, lehntFalscheEingabenAb) {
    for (const char* s : {"1000,01", "-1", "1001", "1e4"})
        EXPECT_THROW_MSG(parse_percent(s), UngueltigerWert,
                         "Prozentwert außerhalb des gültigen Bereichs");
    for (const char* s : {"", "  ", "%", "abc", "inf", "nan", "1e400", "5,5,5", "1.2.3", "--1"})
        EXPECT_THROW_MSG(parse_percent(s), UngueltigerWert,
                         std::string("Keine gültige Zahl: '") + s + "'");
}
