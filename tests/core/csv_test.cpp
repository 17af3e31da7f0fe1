// The CSV reader: decoding, delimiter detection, the splitting rules, and whole files read back.
#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/csv.h>

#include <blatt_sammler.h>
#include <pruefen.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvaro::importer {
namespace {

using test::BlattSammler;
using test::TempOrdner;
using Texte = std::vector<std::vector<std::string>>;

// Folder of sample CSV files, given to the build as KELVARO_FIXTURES.
const std::filesystem::path fixtures = KELVARO_FIXTURES;

std::filesystem::path schreiben(const TempOrdner& ordner, const std::string& name,
                                const std::string& inhalt) {
    auto pfad = ordner.pfad() / name;
    // Binary mode writes the test bytes unchanged, so encoding detection sees exactly these bytes.
    std::ofstream(pfad, std::ios::binary) << inhalt;
    return pfad;
}

// The rows as texts; fails the test for any cell that is not text.
Texte texte(const std::vector<Zeile>& zeilen) {
    Texte aus;
    for (const auto& zeile : zeilen) {
        aus.emplace_back();
        for (const auto& zelle : zeile) {
            // A non-text cell fails the test but is then skipped, so that row comes back shorter.
            EXPECT_TRUE(std::holds_alternative<std::string>(zelle));
            if (auto* t = std::get_if<std::string>(&zelle)) aus.back().push_back(*t);
        }
    }
    return aus;
}

Texte zerlegt(std::string_view text, char trenn = ';') {
    Texte aus;
    // Collects every row the splitter hands over, copying the views into strings before the
    // callback returns.
    csv::zerlegen(text, trenn, [&](const std::vector<std::string_view>& felder) {
        aus.emplace_back(felder.begin(), felder.end());
        return true;
    });
    return aus;
}

// Raw bytes, the UTF-8 text expected from them, and the encoding dekodieren should report.
struct DekodierFall {
    std::string bytes;
    std::string text;
    csv::Kodierung kodierung;
};

TEST(CsvDekodieren, WaehltUtf8DannCp1252DannLatin1) {
    using enum csv::Kodierung;
    // Valid UTF-8 is taken first, and only a leading byte-order mark is dropped. Otherwise
    // Windows-1252 is used if every byte has a character in it. Bytes 0x81, 0x8D, 0x8F, 0x90 and
    // 0x9D have none, so any one of them sends the whole input to Latin-1, where each byte becomes
    // the code point of the same value. Example: F4 90 80 80 contains 0x90, so it becomes U+00F4
    // U+0090 U+0080 U+0080.
    const std::vector<DekodierFall> faelle = {
        {"", "", utf8},
        {"Zeitraum;Betrag", "Zeitraum;Betrag", utf8},
        {"\xEF\xBB\xBFZeitraum", "Zeitraum", utf8},  // byte-order mark dropped
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF", utf8},    // only a leading one
        {"Verg\xC3\xBCtungsart", "Vergütungsart", utf8},
        {"Verg\xFCtungsart", "Vergütungsart", cp1252},
        {"\x80 5,00", "€ 5,00", cp1252},
        {"\x84Zitat\x93 \x9F", "„Zitat“ Ÿ", cp1252},
        {"\xEF\xBB\xBF\xFC", "ï»¿ü", cp1252},                 // BOM of a file that is no UTF-8
        {"\xC0\xAF", "À¯", cp1252},                           // overlong form is no UTF-8
        {"\xED\xA0\x80", "í\u00A0€", cp1252},                 // surrogate is no UTF-8
        {"\xF4\x90\x80\x80", "ô\u0090\u0080\u0080", latin1},  // above U+10FFFF; 0x90 undefined
        {"\xE2\x82", "â‚", cp1252},                           // cut-off sequence
        {"a\x81z", "a\u0081z", latin1},
        {"\x8D\x8F\x90\x9D", "\u008D\u008F\u0090\u009D", latin1},
        {std::string("a\0b", 3), std::string("a\0b", 3), utf8},
    };
    for (const auto& f : faelle) {
        csv::Kodierung erkannt{};
        EXPECT_EQ(csv::dekodieren(f.bytes, &erkannt), f.text) << f.bytes;
        EXPECT_EQ(erkannt, f.kodierung) << f.bytes;
    }
}

TEST(CsvDekodieren, JederEinzelneByteWirdLesbar) {
    // Decoding valid UTF-8 a second time picks UTF-8 and returns it unchanged, so equality shows
    // that no byte from 0 to 255 yields broken output.
    for (int b = 0; b < 256; ++b) {
        std::string text = csv::dekodieren(std::string(1, static_cast<char>(b)));
        EXPECT_FALSE(text.empty()) << b;
        EXPECT_EQ(csv::dekodieren(text), text) << b;  // the result is valid UTF-8
    }
}

TEST(CsvTrennzeichen, FindetDasGleichmaessigTrennendeZeichen) {
    const std::string freenet =
        "Zeitraum;Verguetungsart;Unterhaendler;Betrag\r\n"
        "2026.10.01-2026.10.07;SIM-Karten;111;8,00\r\n"
        "2026.10.01-2026.10.07;Sonderbonus, Aktion;111;170,50\r\n";
    const std::string mit_titel = "freenet Abrechnung, KW 40\n\n" + freenet;
    std::string umlaute;
    for (int k = 0; k < 2500; ++k) umlaute += "ä";
    // The winner is the character that gives the same field count on the lines. With the pipe,
    // "1;2|3|4" has four fields and the semicolon appears only once. The last two cases differ
    // only in the first line's length: 2500 "ä" (5000 bytes) still let the comma lines decide, but
    // 5000 "x" do not, so the examined stretch is bounded by characters, not bytes.
    const std::vector<std::pair<std::string, char>> faelle = {
        {freenet, ';'},
        {mit_titel, ';'},
        {"a,b,c\n1,2,3\n", ','},
        {"a\tb\tc\n1,5\t2,5\t3\n", '\t'},
        {"a|b|c\n1;2|3|4\n", '|'},
        {"\"a;b\",c\n\"1;2\",3\n", ','},  // delimiters in quotes do not count
        {"a,b\nc,d,e\nf;g\n", ';'},       // no two lines agree: the default
        {"nur eine Spalte\nzweite Zeile\n", ';'},
        {"", ';'},
        {"a;b\n1;2\nx,y,z\n", ';'},
        {umlaute + "\n" + "a,b\n1,2\n", ','},  // 5000 characters, not bytes
        {std::string(5000, 'x') + "\na,b\n1,2\n", ';'},
    };
    for (const auto& [text, trenn] : faelle)
        EXPECT_EQ(csv::trennzeichen_erkennen(text), trenn) << text.substr(0, 80);
}

TEST(CsvZerlegen, FolgtDenUeblichenCsvRegeln) {
    // CRLF, LF and a lone CR each end a record, and a final line end adds no empty record. An
    // empty line gives an empty row, and spaces are kept. A doubled quote inside quotes is one
    // quote. Text after a closing quote is appended literally. A quote not at the very start of a
    // field is plain text. An unclosed quote runs to the end of the input.
    const std::vector<std::pair<std::string, Texte>> faelle = {
        {"", {}},
        {"a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a;b\nc", {{"a", "b"}, {"c"}}},
        {"a;;\n", {{"a", "", ""}}},
        {"a;", {{"a", ""}}},
        {";", {{"", ""}}},
        {"\n\r\n\na\n", {{}, {}, {}, {"a"}}},
        {"a\rb\r\nc", {{"a"}, {"b"}, {"c"}}},
        {" a ; b \t", {{" a ", " b \t"}}},
        {"\"x\"\"y\";\"z\nw\"\n", {{"x\"y", "z\nw"}}},
        {"\"a\r\nb\";c\r\n", {{"a\r\nb", "c"}}},
        {"\"\";\"\"\"\"", {{"", "\""}}},
        {"\"ab\"cd;e", {{"abcd", "e"}}},
        {"\"ab\" \"c\";e", {{"ab \"c\"", "e"}}},
        {"ab\"cd\";e", {{"ab\"cd\"", "e"}}},
        {"a; \"b\"", {{"a", " \"b\""}}},
        {"\"offen;x\ny", {{"offen;x\ny"}}},
        {"\"a;b\"\r\n\"c\"", {{"a;b"}, {"c"}}},
    };
    for (const auto& [text, zeilen] : faelle) EXPECT_EQ(zerlegt(text), zeilen) << text;
}

TEST(CsvLesen, Utf8MitBomUndSemikolon) {
    BlattSammler s;
    lies_csv(fixtures / "csv_utf8_bom.csv", s);
    ASSERT_EQ(s.blaetter.size(), 1u);
    // A CSV file yields a single sheet with an empty name.
    EXPECT_EQ(s.blaetter[0].name, "");
    auto t = texte(s.blaetter[0].zeilen);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0][0], "Zeitraum");
    EXPECT_EQ(t[0][1], "Vergütungsart");
    EXPECT_EQ(t[0].size(), 17u);
    EXPECT_EQ(t[1][12], "Müller GmbH");
    EXPECT_EQ(t[2][16], "170,00 €");
    // nummern holds the 1-based record number of each row.
    EXPECT_EQ(s.blaetter[0].nummern, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(CsvLesen, Windows1252MitCrLf) {
    BlattSammler s;
    lies_csv(fixtures / "csv_cp1252.csv", s);
    auto t = texte(s.blaetter.at(0).zeilen);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0][1], "Vergütungsart");
    EXPECT_EQ(t[0][3], "Unterhändler");
    EXPECT_EQ(t[1][16], "8,00");  // no CR left at the end of the line
    EXPECT_EQ(t[2][16], "170,00 €");
    for (const auto& zeile : t) EXPECT_EQ(zeile.size(), 17u);
}

TEST(CsvLesen, KommaTabUndPipe) {
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {"csv_komma.csv", "Müller, Hans"},
        {"csv_tab.csv", "Müller, Hans"},
        {"csv_pipe.csv", "Müller; Hans"},
    };
    // Comma, tab and pipe are detected. In the comma and tab files, "Müller, Hans" stays one
    // field.
    for (const auto& [datei, name] : faelle) {
        BlattSammler s;
        lies_csv(fixtures / datei, s);
        EXPECT_EQ(texte(s.blaetter.at(0).zeilen), (Texte{{"Zeitraum", "Betrag", "Kundename"},
                                                         {"2026.10.01-2026.10.07", "8,00", name}}))
            << datei;
    }
}

TEST(CsvLesen, AnfuehrungszeichenZeilenumbruecheUndLeerzeilen) {
    BlattSammler s;
    lies_csv(fixtures / "csv_quotes.csv", s);
    // The quoted field keeps its CRLF, the empty line becomes an empty row, and the padding spaces
    // stay.
    EXPECT_EQ(texte(s.blaetter.at(0).zeilen), (Texte{{"Nr", "Bemerkung", "Betrag"},
                                                     {"1", "zwei\r\nZeilen", "8,00"},
                                                     {"2", "sagt \"Hallo\" dann", "170"},
                                                     {},
                                                     {"3", "a;b danach", "  frei  "}}));
    // Numbers count records, not physical lines.
    EXPECT_EQ(s.blaetter[0].nummern, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
}

TEST(CsvLesen, LeereDateiGibtEinBlattOhneZeilen) {
    TempOrdner ordner;
    BlattSammler s;
    lies_csv(schreiben(ordner, "leer.csv", ""), s);
    ASSERT_EQ(s.blaetter.size(), 1u);
    EXPECT_TRUE(s.blaetter[0].zeilen.empty());
}

TEST(CsvLesen, EmpfaengerKannAbbrechen) {
    // Made with 2, the collector ends up with two rows of the five-record file, so reading stops
    // when the receiver declines more.
    BlattSammler s(2);
    lies_csv(fixtures / "csv_quotes.csv", s);
    EXPECT_EQ(s.blaetter.at(0).zeilen.size(), 2u);
}

TEST(CsvLesen, BinaerdatenWerdenAlsLatin1Gelesen) {
    TempOrdner ordner;
    std::string bytes;
    // Since 7919 is odd, it is coprime to 256, so k*7919+13 runs through all 256 byte values every
    // 256 steps; 4096 bytes are 16 full cycles.
    for (int k = 0; k < 4096; ++k) bytes.push_back(static_cast<char>((k * 7919 + 13) % 256));
    BlattSammler s;
    lies_csv(schreiben(ordner, "zufall.csv", bytes), s);
    ASSERT_EQ(s.blaetter.size(), 1u);
    EXPECT_FALSE(s.blaetter[0].zeilen.empty());
    std::size_t zeichen = 0;
    for (const auto& zeile : texte(s.blaetter[0].zeilen))
        for (const auto& feld : zeile)
            for (unsigned char c : feld) zeichen += (c & 0xC0) != 0x80;
    // Every byte except the delimiters, quotes and line ends arrives as one character.
    EXPECT_GT(zeichen, 3500u);
}

TEST(CsvLesen, FelderWieAusDemGanzDekodiertenText) {
    // The reader splits the file's bytes and decodes field by field; that must give exactly
    // what decoding the whole file first and splitting the text gives.
    TempOrdner ordner;
    std::vector<std::filesystem::path> dateien;
    // Every fixture, plus files that only the per-field path could get wrong. zitate.csv has
    // Windows-1252 bytes inside and outside quotes, a doubled quote, a CRLF in a quoted field and
    // a last line without a line end. latin1.csv contains 0x81, 0x8D and 0x9D, which are missing
    // from Windows-1252, so the whole file must be read as Latin-1.
    for (const auto& e : std::filesystem::directory_iterator(fixtures))
        if (e.path().extension() == ".csv") dateien.push_back(e.path());
    std::string binaer;
    for (int k = 0; k < 4096; ++k) binaer.push_back(static_cast<char>((k * 7919 + 13) % 256));
    dateien.push_back(schreiben(ordner, "zufall.csv", binaer));
    dateien.push_back(schreiben(ordner, "zitate.csv",
                                "Art;\"Bemerkung\";Betrag\r\n\x84"
                                "a\x93;\"\xFC\"\"ber\r\nzwei\";\x80 "
                                "5\r\n;\"\";\"\xE4\"\xF6 nach\";\r\n\xFC"));
    dateien.push_back(schreiben(ordner, "latin1.csv",
                                "a|\x81"
                                "b|\"c\x8D\"\n\x9D|d\n"));
    for (const auto& d : dateien) {
        SCOPED_TRACE(d.filename().string());
        std::ifstream ein(d, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
        std::string text = csv::dekodieren(bytes);
        BlattSammler s;
        lies_csv(d, s);
        // The expected rows use the delimiter detected from the decoded text, the same choice the
        // reader has to make.
        EXPECT_EQ(texte(s.blaetter.at(0).zeilen), zerlegt(text, csv::trennzeichen_erkennen(text)));
    }
}

TEST(CsvLesen, NichtLesbareDatei) {
    TempOrdner ordner;
    // A throwaway collector, destroyed at the end of the statement. The message names only the
    // file name, in German quotes, along with the reason.
    EXPECT_THROW_MSG(lies_csv(ordner.pfad() / "fehlt.csv", *std::make_unique<BlattSammler>()),
                     ImportFehler,
                     "„fehlt.csv“ kann nicht gelesen werden: Die Datei existiert nicht.");
    std::filesystem::create_directory(ordner.pfad() / "ordner.csv");
    EXPECT_THROW_MSG(lies_csv(ordner.pfad() / "ordner.csv", *std::make_unique<BlattSammler>()),
                     ImportFehler,
                     "„ordner.csv“ kann nicht gelesen werden: Das ist ein Ordner, keine Datei.");
}

}  // namespace
}  // namespace kelvaro::importer
