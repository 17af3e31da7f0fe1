/*
 * Tests the text helpers and the text form of cells. They cover stripping Unicode whitespace,
 * lowercasing, case folding for comparisons, Windows-style uppercasing, letter and digit
 * classification, quoting, and how each kind of Zelle prints. In every helper a byte that is not
 * valid UTF-8 passes through unchanged while the letters around it still change.
 */
#include <kelvaro/text.h>
#include <kelvaro/zelle.h>

#include <pruefen.h>

using namespace kelvaro;

TEST(Text, stripEntferntUnicodeLeerraum) {
    EXPECT_EQ(text::strip("  a b \t\r\n"), "a b");
    // No-break, em, ideographic and narrow no-break spaces all count as whitespace at either end.
    EXPECT_EQ(text::strip("\u00a0\u2003x\u3000\u202f"), "x");
    EXPECT_EQ(text::strip("\u00e4"), "\u00e4");
    EXPECT_EQ(text::strip(""), "");
    EXPECT_EQ(text::strip(" \u00a0 "), "");
    EXPECT_EQ(text::strip("x\xa0"), "x\xa0");  // a lone byte is no space
}

TEST(Text, kleinFaltetUmlaute) {
    EXPECT_EQ(text::klein("ÄÖÜ Straße VF"), "äöü straße vf");
    EXPECT_EQ(text::klein("\u0130"), "i\u0307");
    EXPECT_EQ(text::klein("A\xff"
                          "B"),
              "a\xff"
              "b");
}

// Two names are the same without regard to case exactly when their folded forms are equal.
TEST(Text, faltenVergleichtOhneGrossUndKlein) {
    // Each case pairs two strings with whether their folded forms must compare equal.
    const struct {
        const char* a;
        const char* b;
        bool gleich;
    } faelle[] = {
        {"Müller", "MÜLLER", true},       {"Straße", "STRASSE", true},  // ß folds to ss
        {"Straße", "STRAẞE", true},                                     // so does the capital ẞ
        {"Mu\u0308ller", "Müller", true},  // an umlaut typed as two characters
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},      // final sigma
        {"Müller", "Muller", false},      {"Müller", "Müller ", false},  // spaces count
        {"A\xff", "a\xff", true},  // a stray byte stays, the letters fold
        {"A\xff", "a\xfe", false},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(text::falten(f.a) == text::falten(f.b), f.gleich) << f.a << " / " << f.b;
    // Folding lowercases and also turns ß into ss, so "Straße" becomes "strasse".
    EXPECT_EQ(text::falten("ÄÖÜ Straße"), "äöü strasse");
    EXPECT_EQ(text::falten(""), "");
}

TEST(Text, grossWieWindowsDateinamen) {
    const std::pair<const char*, const char*> faelle[] = {
        {"äöü Straße vf", "ÄÖÜ STRAßE VF"},  // Windows gives ß no capital
        {"ẞ", "ẞ"},
        {"σς", "ΣΣ"},
        {"a\xff", "A\xff"},  // a stray byte stays
    };
    // Final sigma uppercases to the ordinary capital sigma.
    for (auto [eingabe, erwartet] : faelle) EXPECT_EQ(text::gross(eingabe), erwartet) << eingabe;
}

TEST(Text, buchstabenUndZiffernJederSchrift) {
    // Letters and digits of any script count, the superscript two at 0xB2 among them; space,
    // hyphen, underscore, the replacement character, the euro sign and -1 do not.
    for (std::int32_t cp :
         {0x61, 0x5A, 0x37, 0xE4, 0x3B1, 0x4E2D, 0x661 /* arabic-indic 1 */, 0xB2})
        EXPECT_TRUE(text::ist_buchstabe_oder_ziffer(cp)) << cp;
    for (std::int32_t cp : {0x20, 0x2D, 0x5F, 0xFFFD, 0x20AC, -1})
        EXPECT_FALSE(text::ist_buchstabe_oder_ziffer(cp)) << cp;
}

TEST(Text, quotierteForm) {
    EXPECT_EQ(text::quotiert("abc"), "'abc'");
    // A single quote inside switches the delimiters to double quotes; when both kinds appear,
    // single quotes are kept and the inner one is escaped.
    EXPECT_EQ(text::quotiert("it's"), "\"it's\"");
    EXPECT_EQ(text::quotiert("a'\"b"), "'a\\'\"b'");
    // Backslashes and newlines are escaped, while non-ASCII letters stay literal.
    EXPECT_EQ(text::quotiert("a\\b\n"), "'a\\\\b\\n'");
    EXPECT_EQ(text::quotiert("Ä"), "'Ä'");
}

TEST(Zelle, textform) {
    using namespace std::chrono;
    struct Fall {
        Zelle z;
        const char* erwartet;
    };
    // Reals always show a fraction or an exponent, so 100.0 keeps ".0"; 1e16 and up, and 1e-5, use
    // exponent form with at least two exponent digits; times show six microsecond digits.
    const Fall faelle[] = {
        {std::monostate{}, ""},
        {std::string(" x "), " x "},
        {std::int64_t{-42}, "-42"},
        {1.5, "1.5"},
        {100.0, "100.0"},
        {15112345678.0, "15112345678.0"},
        {1e16, "1e+16"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {-2.5, "-2.5"},
        {1e14, "100000000000000.0"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {0.00012, "0.00012"},
        {-1234.5, "-1234.5"},
        {1.2345678901234568e+18, "1.2345678901234568e+18"},
        {true, "True"},
        {Datum{year{2026} / 10 / 5}, "2026-10-05"},
        {DatumZeit{local_days{year{2026} / 10 / 5} + hours{14} + minutes{30}},
         "2026-10-05 14:30:00"},
        {Uhrzeit{hours{8} + seconds{5} + microseconds{250}}, "08:00:05.000250"},
    };
    for (const auto& f : faelle) EXPECT_EQ(zelle_text(f.z), f.erwartet);
}
