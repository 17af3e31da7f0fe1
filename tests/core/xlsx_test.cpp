/*
 * Tests the XLSX reader end to end, feeding sample workbooks and archives built at run time
 * through lies_xlsx or xlsx::lies into Sammler. Sammler is a receiver that records every sheet and
 * row and checks the delivery rules as rows arrive. Results are compared as "kind:text" strings
 * per cell reference, so each expectation names the sheet, the reference and the exact value. The
 * error tests build archives part by part with libzip from a standard one-sheet workbook whose
 * parts can be replaced, then damage bytes, header fields or bounds to pin the exact ImportFehler
 * message. format_art is checked on its own against number format codes and built-in format ids.
 */
#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/xlsx.h>
#include <kelvaro/zelle.h>

#include <pruefen.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kelvaro::importer {
namespace {

namespace fs = std::filesystem;
using test::TempOrdner;

// Folder of the sample workbooks, taken from the macro KELVARO_FIXTURES; the round-trip test also
// reads every .xlsx file found there.
const fs::path fixtures = KELVARO_FIXTURES;

// The kind and text form of a cell, so that a failing comparison reads well: "real:12.5".
std::string art_und_text(const Zelle& z) {
    // The names follow the order of Zelle's alternatives, since index() picks one: a double at
    // index 3 gives "real", and an empty Zelle{} at index 0 gives "leer:" with empty text.
    static const char* const arten[] = {"leer", "text",  "ganz",      "real",
                                        "wahr", "datum", "datumzeit", "uhrzeit"};
    return std::string(arten[z.index()]) + ":" + zelle_text(z);
}

// Collects what the reader delivers and checks the delivery rules on every row: numbers rise
// strictly, and no row ends in an absent cell.
class Sammler : public ZeilenEmpfaenger {
  public:
    // One sheet as delivered; rows are keyed by their number, so a row the reader never delivered
    // is simply absent from the map and reads as "fehlt".
    struct Blatt {
        std::string name;
        std::map<std::uint64_t, Zeile> zeilen;
    };
    // One entry per blatt() call, in delivery order; zeile() always writes into the last one.
    std::vector<Blatt> blaetter;
    std::size_t zeilen_je_blatt = SIZE_MAX;  // returns false after this many rows of a sheet
    bool kopieren = false;  // keeps a copy of each row instead of taking it, as the importer does

    // Opens a new sheet; zeile() relies on this having been called first, because it writes into
    // blaetter.back().
    void blatt(const std::string& name) override { blaetter.push_back({name, {}}); }

    // Each row is checked first: its number must exceed the highest stored one, and a non-empty
    // row must end in a present cell. It is then stored under its number, and the return value
    // tells the reader whether it may go on with this sheet.
    bool zeile(std::uint64_t nummer, Zeile& zeile) override {
        auto& b = blaetter.back();
        if (!b.zeilen.empty()) {
            EXPECT_GT(nummer, b.zeilen.rbegin()->first) << b.name;
        }
        if (!zeile.empty()) {
            EXPECT_FALSE(std::holds_alternative<std::monostate>(zeile.back()))
                << b.name << " Zeile " << nummer;
        }
        // Copying leaves the reader's Zeile as it was, so its cells are still there when the next
        // row starts; moving hands them over. The round-trip test compares both ways.
        if (kopieren)
            b.zeilen[nummer] = zeile;
        else
            b.zeilen[nummer] = std::move(zeile);
        // Counted after storing: with zeilen_je_blatt = 1 the first row makes the size 1, 1 < 1 is
        // false, and the reader is told to stop this sheet.
        return b.zeilen.size() < zeilen_je_blatt;
    }

    // Sheet names in delivery order, for comparing with the expected list.
    std::vector<std::string> namen() const {
        std::vector<std::string> aus;
        for (const auto& b : blaetter) aus.push_back(b.name);
        return aus;
    }

    // The cell "C5" of the named sheet as art_und_text; "fehlt" for a row not delivered.
    std::string zelle(const std::string& blatt, const std::string& bezug) const {
        // Leading capitals form the column in base 26 without a zero digit: "C5" gives column 3
        // and row 5, "AA1" gives 1 * 26 + 1 = 27 and row 1. Only capitals count, and the rest must
        // parse as a number.
        std::size_t i = 0;
        std::uint32_t spalte = 0;
        for (; i < bezug.size() && bezug[i] >= 'A' && bezug[i] <= 'Z'; ++i)
            spalte = spalte * 26 + static_cast<std::uint32_t>(bezug[i] - 'A' + 1);
        std::uint64_t zeile = std::stoull(bezug.substr(i));
        // The first sheet with this name answers.
        for (const auto& b : blaetter) {
            if (b.name != blatt) continue;
            auto it = b.zeilen.find(zeile);
            if (it == b.zeilen.end()) return "fehlt";
            // Rows end at their last present cell, so a column past the end reads as an empty cell
            // rather than as missing.
            if (spalte > it->second.size()) return art_und_text(Zelle{});
            // Columns count from 1, the row vector from 0.
            return art_und_text(it->second[spalte - 1]);
        }
        // No sheet of that name was delivered.
        return "kein Blatt " + blatt;
    }
};

// Reads a whole workbook into a fresh collector; any ImportFehler passes through to the test.
Sammler lies(const fs::path& pfad) {
    Sammler s;
    lies_xlsx(pfad, s);
    return s;
}

// One expected cell: sheet name, reference in capitals such as "B2", and the art_und_text form of
// the value.
struct Erwartung {
    const char* blatt;
    const char* bezug;
    const char* wert;
};

// Each mismatch is reported with its place as sheet!reference, and checking goes on with the
// remaining expectations.
void pruefe_zellen(const Sammler& s, const std::vector<Erwartung>& erwartungen) {
    for (const auto& e : erwartungen)
        EXPECT_EQ(s.zelle(e.blatt, e.bezug), e.wert) << e.blatt << "!" << e.bezug;
}

// ---------------------------------------------------------------------------------------------
// Workbooks as writers make them

TEST(XlsxLesen, OpenpyxlMappeMitDiagrammblatt) {
    // A workbook written by openpyxl that contains a chart sheet besides its two worksheets.
    Sammler s = lies(fixtures / "xlsx_openpyxl.xlsx");
    // The chart sheet does not appear among the delivered sheets.
    EXPECT_EQ(s.namen(), (std::vector<std::string>{"Werte", "Umsatz"}));
    // Row 3 is not in the file and reads "fehlt", while B4 and E5 are empty cells inside delivered
    // rows; dates, times and date-times come out as their own kinds according to the cells' number
    // formats.
    pruefe_zellen(s, {
                         {"Werte", "A1", "text:Kennung"},
                         {"Werte", "A2", "text:Vergütung Ä"},
                         {"Werte", "B2", "real:12.5"},
                         {"Werte", "C2", "ganz:42"},
                         {"Werte", "D2", "wahr:True"},
                         {"Werte", "E2", "datumzeit:2026-10-01 00:00:00"},
                         {"Werte", "F2", "uhrzeit:12:30:00"},
                         {"Werte", "G2", "datumzeit:2026-10-01 08:15:30"},
                         {"Werte", "A3", "fehlt"},
                         {"Werte", "A4", "text:nach Lücke"},
                         {"Werte", "B4", "leer:"},
                         {"Werte", "C4", "ganz:-7"},
                         {"Werte", "D4", "wahr:False"},
                         {"Werte", "A5", "real:1e+20"},
                         {"Werte", "B5", "real:0.1"},
                         {"Werte", "C5", "real:-0.5"},
                         {"Werte", "D5", "real:1.234567890123457e+16"},
                         {"Werte", "E5", "leer:"},  // formula without stored result
                         {"Werte", "A6", "datumzeit:2026-02-28 00:00:00"},
                         {"Werte", "B6", "uhrzeit:07:45:00"},
                         {"Werte", "C6", "datumzeit:2026-03-01 23:59:59"},
                         {"Werte", "D6", "datumzeit:1900-01-01 06:00:00"},
                         {"Werte", "E6", "uhrzeit:18:00:00"},
                         {"Werte", "A7", "real:45000.5"},
                         {"Werte", "B7", "real:45000.5"},
                         {"Werte", "C7", "real:45000.5"},
                         {"Werte", "D7", "real:45000.5"},
                         {"Umsatz", "B2", "text:zweites Blatt"},
                     });
    // the formula cell E5 is the last of its row and absent, so the row ends at D5
    EXPECT_EQ(s.blaetter[0].zeilen.at(5).size(), 4u);
}

// Serials in the 1904 date system come out as the same calendar values as in the 1900 system, as
// A1 matching E2 of the openpyxl workbook shows; the plain number D1 stays a whole number.
TEST(XlsxLesen, Datumssystem1904) {
    Sammler s = lies(fixtures / "xlsx_1904.xlsx");
    pruefe_zellen(s, {
                         {"Mac", "A1", "datumzeit:2026-10-01 00:00:00"},
                         {"Mac", "B1", "datumzeit:1904-01-01 06:00:00"},
                         {"Mac", "C1", "uhrzeit:18:00:00"},
                         {"Mac", "D1", "ganz:1000"},
                     });
}

// ---------------------------------------------------------------------------------------------
// A workbook written part by part

TEST(XlsxLesen, HandgeschriebeneTeile) {
    // Hand-written parts cover shared and inline strings, stored formula results, number literals
    // at the edges of 64-bit integers, date formats, and rows or cells without references.
    Sammler s = lies(fixtures / "xlsx_handgemacht.xlsx");
    // the chart sheet between the worksheets is skipped; the hidden sheet is read
    EXPECT_EQ(s.namen(), (std::vector<std::string>{"Formeln", "Ohne r", "Präfix"}));
    // C1 keeps a carriage return and an emoji and E1 keeps its spaces, so shared text is not
    // trimmed. F3 and G3 are the largest and smallest 64-bit integers, and H3 comes out as a real
    // of about the same size.
    pruefe_zellen(
        s, {
               // shared strings: rich-text runs joined, phonetic run left out, escapes decoded
               {"Formeln", "A1", "text:Provision"},
               {"Formeln", "B1", "text:Fett und normal"},
               {"Formeln", "C1", "text:A\rB _x000D_ \xF0\x9F\x98\x80"},
               {"Formeln", "D1", "text:"},
               {"Formeln", "E1", "text:  Leerzeichen  "},
               // stored formula results, never the formula
               {"Formeln", "A2", "ganz:2"},
               {"Formeln", "B2", "text:ab"},
               {"Formeln", "C2", "text:#DIV/0!"},
               {"Formeln", "D2", "wahr:True"},
               {"Formeln", "E2", "wahr:False"},
               {"Formeln", "F2", "leer:"},
               {"Formeln", "G2", "text:"},
               {"Formeln", "H2", "text:#N/A"},
               // integer literals that fit become whole numbers, all else reals
               {"Formeln", "A3", "real:1000.0"},
               {"Formeln", "B3", "ganz:0"},
               {"Formeln", "C3", "real:1.2345678901234568e+20"},
               {"Formeln", "D3", "ganz:17"},
               {"Formeln", "E3", "real:0.1"},
               {"Formeln", "F3", "ganz:9223372036854775807"},
               {"Formeln", "G3", "ganz:-9223372036854775808"},
               {"Formeln", "H3", "real:9.223372036854776e+18"},
               {"Formeln", "I3", "real:-0.0015"},
               {"Formeln", "J3", "real:2.0"},
               {"Formeln", "A4", "fehlt"},
               // dates and times by built-in and custom formats
               {"Formeln", "A5", "datumzeit:2026-10-01 00:00:00"},
               {"Formeln", "B5", "datumzeit:2026-10-01 12:00:00"},
               {"Formeln", "C5", "uhrzeit:12:30:00"},
               {"Formeln", "D5", "datumzeit:1900-01-01 12:00:00"},
               {"Formeln", "E5", "ganz:7"},  // "Tag" 0: the d is quoted
               {"Formeln", "F5", "ganz:7"},  // 0.00 \h: the h is escaped
               {"Formeln", "G5", "datumzeit:2026-10-01 00:00:00"},
               {"Formeln", "H5", "uhrzeit:00:01:00"},
               {"Formeln", "I5", "real:-12.5"},
               // Excel's 1900-02-29 (serial 60) does not exist
               {"Formeln", "J5", "datumzeit:1900-03-01 00:00:00"},
               {"Formeln", "K5", "datumzeit:1900-02-28 00:00:00"},
               {"Formeln", "L5", "datumzeit:1900-03-01 00:00:00"},
               {"Formeln", "M5", "datumzeit:1900-01-01 06:00:00"},
               {"Formeln", "N5", "datumzeit:2026-10-01 08:15:00"},
               {"Formeln", "O5", "datumzeit:2026-10-01 00:00:00"},
               {"Formeln", "P5", "uhrzeit:12:30:00"},
               {"Formeln", "Q5", "uhrzeit:23:59:59.999000"},
               {"Formeln", "R5", "datumzeit:1900-01-01 00:00:00"},
               {"Formeln", "S5", "ganz:46296"},      // style index beyond cellXfs
               {"Formeln", "T5", "text:Provision"},  // a date style on text changes nothing
                                                     // inline strings
               {"Formeln", "A6", "text:inline"},
               {"Formeln", "B6", "text:Teil1Teil2"},
               {"Formeln", "C6", "text:Zeile\n2"},
               {"Formeln", "D6", "leer:"},
               {"Formeln", "E6", "leer:"},
               // rows and cells without references follow their predecessors
               {"Ohne r", "A1", "text:Provision"},
               {"Ohne r", "B1", "ganz:1"},
               {"Ohne r", "A4", "leer:"},
               {"Ohne r", "B4", "ganz:2"},
               {"Ohne r", "C4", "ganz:3"},
               {"Ohne r", "A5", "ganz:4"},
               // prefixed element names, lower-case reference
               {"Präfix", "B2", "text:präfix"},
           });
    // Formeln is the first delivered sheet, since the chart sheet is skipped.
    const auto& formeln = s.blaetter[0].zeilen;
    EXPECT_EQ(formeln.at(6).size(), 3u);  // C6 is the last present cell
    EXPECT_TRUE(formeln.at(7).empty());   // styled cells without values: a row without cells
    // The expectations above place the cells of "Ohne r" in rows 1, 4 and 5, and no further rows
    // may be delivered.
    EXPECT_EQ(s.blaetter[1].zeilen.size(), 3u);
}

// Stopping after one row affects only the current sheet: all three sheets are still announced and
// each gets its first row.
TEST(XlsxLesen, EmpfaengerUeberspringtRestDesBlatts) {
    Sammler s;
    s.zeilen_je_blatt = 1;
    lies_xlsx(fixtures / "xlsx_handgemacht.xlsx", s);
    ASSERT_EQ(s.blaetter.size(), 3u);
    for (const auto& b : s.blaetter) EXPECT_EQ(b.zeilen.size(), 1u) << b.name;
    // The first row of a later sheet still reads correctly after the earlier sheets were cut
    // short.
    EXPECT_EQ(s.zelle("Ohne r", "B1"), "ganz:1");
}

// format_art is tried on format code strings and, separately, on built-in format ids.
TEST(XlsxFormat, DatumsUndZeitformateErkennen) {
    using xlsx::FormatArt;
    struct Fall {
        const char* code;
        FormatArt art;
    };
    // Quoted or backslash-escaped letters, literal text, colours, locales and bracketed conditions
    // do not make a date. m counts as minutes next to h or s, as in "mm:ss.0", and as a month
    // otherwise, as in "mmm". Bracketed elapsed units such as [h] or [SS] make a time.
    const Fall faelle[] = {
        {"General", FormatArt::zahl},
        {"0.00", FormatArt::zahl},
        {"#,##0.00 \"Stück\"", FormatArt::zahl},
        {"0.00E+00", FormatArt::zahl},
        {"[Red]#,##0.00;[Blue]-#,##0.00", FormatArt::zahl},
        {"#,##0 [$€-407]", FormatArt::zahl},
        {"_-* #,##0.00 _€_-;-* #,##0.00 _€_-", FormatArt::zahl},
        {"0 \\d\\a\\y\\s", FormatArt::zahl},
        {"\"dd.mm.yyyy\"", FormatArt::zahl},
        {"0;dd.mm.yyyy", FormatArt::zahl},  // only the first section counts
        {"dd.mm.yyyy", FormatArt::datum},
        {"DD.MM.YYYY HH:MM", FormatArt::datum},
        {"[$-407]mmmm yyyy", FormatArt::datum},
        {"mmm", FormatArt::datum},
        {"d", FormatArt::datum},
        {"[<1]hh:mm;dd.mm.yyyy", FormatArt::zeit},
        {"hh:mm", FormatArt::zeit},
        {"h:mm AM/PM", FormatArt::zeit},
        {"mm:ss.0", FormatArt::zeit},
        {"[h]:mm:ss", FormatArt::zeit},
        {"[mm]", FormatArt::zeit},
        {"[SS]", FormatArt::zeit},
    };
    // Each failure prints the code that was misjudged.
    for (const auto& f : faelle) EXPECT_EQ(xlsx::format_art(f.code), f.art) << f.code;

    // Built-in ids are judged without any format table; ids outside the date and time groups, such
    // as 0, 49 and 164, count as numbers.
    for (std::uint32_t id : {14u, 15u, 16u, 17u, 22u})
        EXPECT_EQ(xlsx::format_art(id), FormatArt::datum) << id;
    for (std::uint32_t id : {18u, 19u, 20u, 21u, 45u, 46u, 47u})
        EXPECT_EQ(xlsx::format_art(id), FormatArt::zeit) << id;
    for (std::uint32_t id : {0u, 1u, 4u, 13u, 23u, 44u, 48u, 49u, 164u})
        EXPECT_EQ(xlsx::format_art(id), FormatArt::zahl) << id;
}

// ---------------------------------------------------------------------------------------------
// Damaged and hostile files, written into a temporary folder

using Teile = std::vector<std::pair<std::string, std::string>>;

// Writes a zip archive of the given parts (deflated, or stored).
fs::path zip_schreiben(const fs::path& pfad, const Teile& teile, bool gespeichert = false) {
    int fehler = 0;
    zip_t* z = zip_open(text::utf8_aus_pfad(pfad).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
    if (!z) throw std::runtime_error("zip_open");
    for (const auto& [name, inhalt] : teile) {
        // With freep 0, libzip does not take the buffer and reads it only when the archive is
        // closed, so each inhalt must live until zip_close below; teile outlives the call.
        zip_source_t* q = zip_source_buffer(z, inhalt.data(), inhalt.size(), 0);
        // ZIP_FL_OVERWRITE lets a later part with the same name replace an earlier one instead of
        // failing.
        zip_int64_t i = zip_file_add(z, name.c_str(), q, ZIP_FL_OVERWRITE);
        if (i < 0) throw std::runtime_error("zip_file_add");
        // Stored parts keep their bytes verbatim in the archive, which lets a test find and change
        // them.
        if (gespeichert) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    // The archive is written only on close, and a failure there throws like the other steps.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
    return pfad;
}

// The main SpreadsheetML namespace as the default and the relationships namespace as r, so sheet
// elements are recognised and r:id attributes resolve.
const std::string ns =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Prefix of the relationship types; beziehung appends the short kind such as "worksheet" or
// "styles".
const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string mappe_xml(const std::string& blaetter) {
    return "<workbook " + ns + "><sheets>" + blaetter + "</sheets></workbook>";
}

std::string beziehungen_xml(const std::string& eintraege) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships\">" +
           eintraege + "</Relationships>";
}

// One relationship element: id, full type URI and target path relative to the xl folder.
std::string beziehung(const std::string& id, const std::string& typ, const std::string& ziel) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + rel + typ + "\" Target=\"" + ziel + "\"/>";
}

// A workbook of one worksheet with the given sheetData content, and optional further parts
// (shared strings, styles) that replace or join the standard ones.
Teile mappe(const std::string& zeilen, const Teile& weitere = {}) {
    Teile t = {
        {"xl/workbook.xml", mappe_xml("<sheet name=\"Blatt\" sheetId=\"1\" r:id=\"rId1\"/>")},
        {"xl/_rels/workbook.xml.rels",
         beziehungen_xml(beziehung("rId1", "worksheet", "worksheets/sheet1.xml") +
                         beziehung("rId2", "sharedStrings", "sharedStrings.xml") +
                         beziehung("rId3", "styles", "styles.xml"))},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + ns + "><sheetData>" + zeilen + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst " + ns + "><si><t>eins</t></si></sst>"},
        {"xl/styles.xml", "<styleSheet " + ns +
                              "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"
                              "</styleSheet>"},
    };
    // A further part replaces the standard one of the same name, or is added after the standard
    // parts.
    for (const auto& [name, inhalt] : weitere) {
        bool ersetzt = false;
        for (auto& [n, i] : t)
            if (n == name) i = inhalt, ersetzt = true;
        if (!ersetzt) t.emplace_back(name, inhalt);
    }
    return t;
}

// n copies of s; n = 0 gives an empty string.
std::string wiederholt(const std::string& s, std::size_t n) {
    std::string aus;
    aus.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) aus += s;
    return aus;
}

std::string inhalt_von(const fs::path& pfad) {
    // The whole file as raw bytes; binary mode avoids any line-ending translation.
    std::ifstream ein(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

void schreibe(const fs::path& pfad, const std::string& inhalt) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read again.
    std::ofstream(pfad, std::ios::binary) << inhalt;
}

// Expected messages for a file that cannot be opened as a workbook and for too much unpacked data;
// every damaged-file test writes to kaputt.xlsx, so that name is fixed in the text.
const std::string kein_xlsx =
    "„kaputt.xlsx“ ist keine gültige Excel-Arbeitsmappe (beschädigt oder kein XLSX).";
const std::string zu_gross =
    "„kaputt.xlsx“ ist zu groß oder beschädigt (entpackt mehr als erlaubt).";

// Message for a damaged workbook, with the detail inserted before the final full stop.
std::string beschaedigt(const std::string& was) {
    return "„kaputt.xlsx“ ist beschädigt: " + was + ".";
}

TEST(XlsxLesen, ZeilenGleichObEmpfaengerSieNimmtOderBehaelt) {
    // The reader keeps its cells from row to row when the receiver leaves them: a row with
    // fewer, other or differently typed cells than the one before must read as if fresh.
    TempOrdner ordner;
    // Row 1 fills A to C; row 2 has only B, so A2 must be empty and the row ends after B; row 3
    // has A and C but not B, so the shared string from B1 must not reappear in B3; row 4 has no
    // cells.
    const fs::path pfad = zip_schreiben(
        ordner.pfad() / "wechsel.xlsx",
        mappe("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ein Text mit mehr als 16 "
              "Zeichen</t></is></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>3</v></c></row>"
              "<row r=\"2\"><c r=\"B2\"><v>2.5</v></c></row>"
              "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c><c r=\"C3\" t=\"inlineStr\"><is>"
              "<t>neu</t></is></c></row>"
              "<row r=\"4\"/>"));
    Sammler s;
    // Keeping copies leaves the reader's row holding the previous cells when the next row starts.
    s.kopieren = true;
    lies_xlsx(pfad, s);
    pruefe_zellen(s, {{"Blatt", "A2", "leer:"},
                      {"Blatt", "B2", "real:2.5"},
                      {"Blatt", "A3", "text:eins"},
                      {"Blatt", "B3", "leer:"},
                      {"Blatt", "C3", "text:neu"}});
    EXPECT_EQ(s.blaetter.at(0).zeilen.at(2).size(), 2u);
    EXPECT_TRUE(s.blaetter[0].zeilen.at(4).empty());

    // Then every sample workbook, plus the one above, must give identical rows whether the
    // receiver takes or copies them.
    std::vector<fs::path> dateien{pfad};
    for (const auto& e : fs::directory_iterator(fixtures))
        if (e.path().extension() == ".xlsx") dateien.push_back(e.path());
    for (const auto& d : dateien) {
        SCOPED_TRACE(d.filename().string());
        Sammler genommen = lies(d);
        Sammler behalten;
        behalten.kopieren = true;
        lies_xlsx(d, behalten);
        // A different sheet count ends the check for this file before sheets are compared by
        // index.
        ASSERT_EQ(behalten.blaetter.size(), genommen.blaetter.size());
        for (std::size_t i = 0; i < genommen.blaetter.size(); ++i)
            EXPECT_TRUE(behalten.blaetter[i].zeilen == genommen.blaetter[i].zeilen)
                << genommen.blaetter[i].name;
    }
}

// Files that are no zip archive, or a zip that was cut short, all give the same kein_xlsx message.
TEST(XlsxFehler, KeinArchivOderUnvollstaendig) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    // Bytes of a valid workbook, to be cut in half or stripped of their last 10 bytes.
    const std::string echt = inhalt_von(fixtures / "xlsx_handgemacht.xlsx");
    struct Fall {
        const char* name;
        std::string inhalt;
    };
    const Fall faelle[] = {
        {"Textdatei", "Vergütungsart;Betrag\nA;1,00\n"},
        {"leer", ""},
        {"halbes Archiv", echt.substr(0, echt.size() / 2)},
        {"Ende abgeschnitten", echt.substr(0, echt.size() - 10)},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        schreibe(pfad, f.inhalt);
        EXPECT_THROW_MSG(lies(pfad), ImportFehler, kein_xlsx);
    }

    // A valid zip without any workbook parts is not a workbook either.
    zip_schreiben(pfad, {{"readme.txt", "kein Excel"}});
    EXPECT_THROW_MSG(lies(pfad), ImportFehler, kein_xlsx);

    // 512 bytes: a fixed eight-byte header followed by zeros, which the reader must report with
    // its own advice rather than as a broken archive.
    schreibe(pfad, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    EXPECT_THROW_MSG(lies(pfad), ImportFehler,
                     "„kaputt.xlsx“ ist kennwortgeschützt oder eine alte Excel-Datei (XLS) mit "
                     "falscher Endung; bitte in Excel ohne Kennwort als XLSX speichern.");

    // A missing file gives a read error that names it, not the damage message.
    EXPECT_THROW_MSG(lies(ordner.pfad() / "fehlt.xlsx"), ImportFehler,
                     "„fehlt.xlsx“ kann nicht gelesen werden: Die Datei existiert nicht.");
}

TEST(XlsxFehler, BeschaedigterInhaltEinesTeils) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    // a stored part whose bytes were changed after packing: the checksum no longer fits
    Teile t = mappe("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>AAAAAAAA</t></is></c></row>");
    // Packed stored, so the sheet's text appears as plain bytes in the archive.
    std::string archiv = inhalt_von(zip_schreiben(pfad, t, true));
    // Changing one of the A's inside the file data keeps the archive layout intact; only the
    // CRC-32 of the part no longer matches, and that must be reported as a badly packed part.
    archiv[archiv.find("AAAAAAAA") + 3] = 'B';
    schreibe(pfad, archiv);
    EXPECT_THROW_MSG(lies(pfad), ImportFehler,
                     beschaedigt("der Teil xl/worksheets/sheet1.xml ist fehlerhaft gepackt"));
}

TEST(XlsxFehler, DeflateDatenPassenNichtZumKopf) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    std::string zeilen;
    // 200 rows give deflated data long enough that halving its stated size cuts the stream in the
    // middle.
    for (int r = 1; r <= 200; ++r)
        zeilen += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>Zeile " +
                  std::to_string(r) + "</t></is></c></row>";
    const std::string echt = inhalt_von(zip_schreiben(pfad, mappe(zeilen)));
    const std::string name = "xl/worksheets/sheet1.xml";
    // Changes a 32-bit field of the sheet's local (offset in it) and central header (offset).
    auto aendern = [&](std::size_t lokal, std::size_t zentral, auto wie) {
        std::string archiv = echt;
        for (auto p = archiv.find(name); p != std::string::npos; p = archiv.find(name, p + 1)) {
            std::size_t feld = SIZE_MAX;
            if (p >= 30 && archiv.compare(p - 30, 4, "PK\x03\x04") == 0) feld = p - 30 + lokal;
            if (p >= 46 && archiv.compare(p - 46, 4, "PK\x01\x02") == 0) feld = p - 46 + zentral;
            // Occurrences not preceded by either header signature are left alone.
            if (feld == SIZE_MAX) continue;
            std::uint32_t wert;
            std::memcpy(&wert, &archiv[feld], 4);
            wert = wie(wert);
            std::memcpy(&archiv[feld], &wert, 4);
        }
        return archiv;
    };
    struct Fall {
        const char* name;
        std::string archiv;
    };
    // Offsets 14 and 16 hold the CRC-32 and 18 and 20 the compressed size; one case flips the
    // lowest CRC bit, the other halves the packed length.
    const Fall faelle[] = {
        {"Prüfsumme", aendern(14, 16, [](std::uint32_t crc) { return crc ^ 1u; })},
        {"gepackte Daten gekürzt", aendern(18, 20, [](std::uint32_t n) { return n / 2; })},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        schreibe(pfad, f.archiv);
        EXPECT_THROW_MSG(lies(pfad), ImportFehler,
                         beschaedigt("der Teil xl/worksheets/sheet1.xml ist fehlerhaft gepackt"));
    }
    // The untouched archive reads fully, so the failures above come from the edits alone; A200
    // also shows that the first cell without r lands in column A.
    schreibe(pfad, echt);
    EXPECT_EQ(lies(pfad).zelle("Blatt", "A200"), "text:Zeile 200");
}

// An empty sheet list, and a list with only a chart sheet, both leave no worksheet to read.
TEST(XlsxFehler, KeineTabellenblaetter) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    const std::string meldung = "„kaputt.xlsx“ enthält keine Tabellenblätter.";
    zip_schreiben(pfad, mappe("", {{"xl/workbook.xml", mappe_xml("")}}));
    EXPECT_THROW_MSG(lies(pfad), ImportFehler, meldung);

    // The only sheet points to a chartsheet relationship, which is skipped like the chart sheets
    // in the samples.
    zip_schreiben(
        pfad,
        mappe("", {{"xl/workbook.xml",
                    mappe_xml("<sheet name=\"Diagramm\" sheetId=\"1\" r:id=\"rId1\"/>")},
                   {"xl/_rels/workbook.xml.rels",
                    beziehungen_xml(beziehung("rId1", "chartsheet", "chartsheets/sheet1.xml"))}}));
    EXPECT_THROW_MSG(lies(pfad), ImportFehler, meldung);
}

TEST(XlsxFehler, FehlendeOderKaputteTeile) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    const std::string zeile = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    struct Fall {
        const char* name;
        Teile teile;
        std::string meldung;
    };
    // In mappe's part order, index 2 is the sheet and index 1 the workbook relationships.
    Teile ohne_blatt = mappe(zeile);
    ohne_blatt.erase(ohne_blatt.begin() + 2);
    Teile ohne_beziehungen = mappe(zeile);
    ohne_beziehungen.erase(ohne_beziehungen.begin() + 1);
    // Nested entities that would expand &d; to 10 × 10 × 10 × 10 = 10,000 characters; the reader
    // must reject the DTD itself.
    const std::string lachen =
        "<!DOCTYPE lol [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;"
        "&c;\">]>";
    // Verweis ins Leere uses rId9, which has no relationship; kein XML never closes its c element;
    // zu tief nests 300 elements inside sheetData.
    const Fall faelle[] = {
        {"Blatt fehlt", ohne_blatt, beschaedigt("der Teil xl/worksheets/sheet1.xml fehlt")},
        {"Beziehungen fehlen", ohne_beziehungen,
         beschaedigt("der Teil xl/_rels/workbook.xml.rels fehlt")},
        {"Verweis ins Leere",
         mappe(zeile,
               {{"xl/workbook.xml", mappe_xml("<sheet name=\"X\" sheetId=\"1\" r:id=\"rId9\"/>")}}),
         beschaedigt("das Tabellenblatt „X“ fehlt in der Arbeitsmappe")},
        {"kein XML", mappe("<row><c><v>1</v></row>"),
         beschaedigt("xl/worksheets/sheet1.xml ist kein gültiges XML (Zeile 1)")},
        {"falsche Wurzel", mappe(zeile, {{"xl/styles.xml", "<html/>"}}),
         beschaedigt("xl/styles.xml hat nicht den erwarteten Inhalt")},
        {"Billion Laughs",
         mappe(zeile, {{"xl/sharedStrings.xml", lachen + "<sst><si><t>&d;</t></si></sst>"}}),
         beschaedigt("xl/sharedStrings.xml enthält eine unzulässige DTD")},
        {"zu tief", mappe(wiederholt("<x>", 300) + wiederholt("</x>", 300)),
         beschaedigt("xl/worksheets/sheet1.xml ist zu tief verschachtelt")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case overwrites the same archive before reading it.
        zip_schreiben(pfad, f.teile);
        EXPECT_THROW_MSG(lies(pfad), ImportFehler, f.meldung);
    }
}

TEST(XlsxFehler, ZellenUndZeilenAusserhalbDerGrenzen) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    struct Fall {
        std::string zeilen;
        std::string meldung;
    };
    // XFD is the last allowed column, and a 26-letter column must not wrap into a valid one; a
    // cell without r after XFD1 falls past the end and is reported with an empty reference. Row
    // numbers must lie between 1 and 1,048,576, also when counted on by a row without r, and must
    // rise strictly.
    const Fall faelle[] = {
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>",
         "die Zelle „XFE1“ im Blatt „Blatt“ liegt hinter der letzten Spalte XFD"},
        {"<row r=\"1\"><c r=\"AAAAAAAAAAAAAAAAAAAAAAAAAA1\"><v>1</v></c></row>",
         "die Zelle „AAAAAAAAAAAAAAAAAAAAAAAAAA1“ im Blatt „Blatt“ liegt hinter der letzten "
         "Spalte XFD"},
        {"<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>",
         "die Zelle „“ im Blatt „Blatt“ liegt hinter der letzten Spalte XFD"},
        {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>",
         "ungültiger Zellbezug „1A“ im Blatt „Blatt“"},
        {"<row r=\"1000000000\"><c r=\"A1000000000\"><v>1</v></c></row>",
         "ungültige Zeilennummer „1000000000“ im Blatt „Blatt“"},
        {"<row r=\"99999999999999999999999\"/>",
         "ungültige Zeilennummer „99999999999999999999999“ im Blatt „Blatt“"},
        {"<row r=\"0\"/>", "ungültige Zeilennummer „0“ im Blatt „Blatt“"},
        {"<row r=\"1048576\"/><row/>",
         "die Zeilen im Blatt „Blatt“ stehen nicht in aufsteigender Folge (Zeile 1048577)"},
        {"<row r=\"5\"/><row r=\"3\"/>",
         "die Zeilen im Blatt „Blatt“ stehen nicht in aufsteigender Folge (Zeile 3)"},
        {"<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c></row>",
         "die Zelle B2 im Blatt „Blatt“ enthält „1“ statt eines Verweises auf einen gemeinsamen "
         "Text"},
        {"<row r=\"2\"><c r=\"B2\" t=\"s\"><v>-1</v></c></row>",
         "die Zelle B2 im Blatt „Blatt“ enthält „-1“ statt eines Verweises auf einen gemeinsamen "
         "Text"},
        {"<row r=\"2\"><c r=\"C2\"><v>1,5</v></c></row>",
         "die Zelle C2 im Blatt „Blatt“ enthält „1,5“ statt einer Zahl"},
        {"<row r=\"2\"><c r=\"C2\"><v>inf</v></c></row>",
         "die Zelle C2 im Blatt „Blatt“ enthält „inf“ statt einer Zahl"},
        {"<row r=\"2\"><c r=\"C2\" t=\"b\"><v>ja</v></c></row>",
         "die Zelle C2 im Blatt „Blatt“ enthält „ja“ statt eines Wahrheitswerts"},
        {"<row r=\"2\"><c r=\"C2\" t=\"d\"><v>2026-02-30</v></c></row>",
         "die Zelle C2 im Blatt „Blatt“ enthält „2026-02-30“ statt eines Datums"},
        {"<row r=\"2\"><c r=\"C2\" s=\"1\"><v>3000000</v></c></row>",
         "die Zelle C2 im Blatt „Blatt“ enthält „3000000“ statt eines gültigen Datums"},
        {"<row r=\"2\"><c r=\"C2\" s=\"1\"><v>1e308</v></c></row>",
         "die Zelle C2 im Blatt „Blatt“ enthält „1e308“ statt eines gültigen Datums"},
    };
    // Shared string index 1 is out of range because the standard table holds only index 0. Numbers
    // need a decimal point and must be finite, and a date style on serial 3000000 or 1e308 gives
    // no valid date.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeilen);
        zip_schreiben(pfad, mappe(f.zeilen));
        EXPECT_THROW_MSG(lies(pfad), ImportFehler, beschaedigt(f.meldung));
    }
}

TEST(XlsxLesen, LetzteZelleDerTabelleAlsEinzigeZelle) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "weit.xlsx";
    // The largest cell, XFD1048576, is alone in the sheet: both the last row and the last column
    // are accepted.
    zip_schreiben(pfad, mappe("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"));
    Sammler s = lies(pfad);
    ASSERT_EQ(s.blaetter.at(0).zeilen.size(), 1u);
    const Zeile& z = s.blaetter[0].zeilen.at(1048576);
    // The row is delivered with 16384 entries, so XFD is column 16384 and the columns before it
    // are filled in as empty cells.
    EXPECT_EQ(z.size(), 16384u);
    EXPECT_EQ(art_und_text(z.back()), "ganz:1");
}

TEST(XlsxFehler, ZipBombe) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    // 12 MiB of blanks pack into a few kilobytes
    zip_schreiben(pfad, mappe("<row r=\"1\"/>" + std::string(12u << 20, ' ')));
    EXPECT_THROW_MSG(lies(pfad), ImportFehler, zu_gross);
}

TEST(XlsxFehler, ZipBombeMitFalschenGroessenImKopf) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    std::string archiv =
        inhalt_von(zip_schreiben(pfad, mappe("<row r=\"1\"/>" + std::string(12u << 20, ' '))));
    // claim 1000 bytes uncompressed in the local and the central header of the sheet part
    const std::string name = "xl/worksheets/sheet1.xml";
    // Offset 22 of a local header and 24 of a central header hold the uncompressed size in
    // little-endian order, so the reader must count what the data really unpacks to rather than
    // trust the headers.
    auto setze = [&](std::size_t pos) {
        const char klein[4] = {static_cast<char>(0xE8), 0x03, 0, 0};
        std::memcpy(&archiv[pos], klein, 4);
    };
    // Same search for the part's two headers as in DeflateDatenPassenNichtZumKopf.
    for (std::size_t p = archiv.find(name); p != std::string::npos; p = archiv.find(name, p + 1)) {
        if (p >= 30 && archiv.compare(p - 30, 4, "PK\x03\x04") == 0) setze(p - 30 + 22);
        if (p >= 46 && archiv.compare(p - 46, 4, "PK\x01\x02") == 0) setze(p - 46 + 24);
    }
    schreibe(pfad, archiv);
    EXPECT_THROW_MSG(lies(pfad), ImportFehler, zu_gross);
}

TEST(XlsxFehler, GrenzenDerMappe) {
    TempOrdner ordner;
    const fs::path pfad = ordner.pfad() / "kaputt.xlsx";
    struct Fall {
        const char* name;
        xlsx::Grenzen grenzen;
        std::string zeilen;
        std::string meldung;
    };
    // Builds default bounds with exactly one field, given as a pointer to member, set to wert.
    auto mit = [](auto feld, std::uint64_t wert) {
        xlsx::Grenzen g;
        g.*feld = wert;
        return g;
    };
    // 2,000 rows of 10 cells of random-looking numbers: about 200 KB, poorly compressible
    std::string zeilen;
    // A fixed seed makes the workbook the same on every run; each step is a wrapping 64-bit linear
    // congruential update, and x >> 20 keeps the upper 44 bits, numbers of up to 14 digits.
    std::uint64_t x = 12345;
    for (int r = 1; r <= 2000; ++r) {
        zeilen += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 10; ++c) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            zeilen += "<c><v>" + std::to_string(x >> 20) + "</v></c>";
        }
        zeilen += "</row>";
    }
    const std::string langer_text =
        "<row r=\"1\"><c t=\"inlineStr\"><is><t>" + std::string(3000, 'x') + "</t></is></c></row>";
    // longer than one piece fed to the parser, so the parser must hold it unfinished
    const std::string langes_attribut = "<row r=\"1\" x=\"" + std::string(200'000, 'x') + "\"/>";
    // Zellen: 2,000 rows of 10 cells are 20,000 cells, one more than 19,999. Text: 3,000
    // characters exceed 2,000. Verhältnis uses 100,000 blanks, which pack far tighter than the
    // numbers.
    const Fall faelle[] = {
        {"Blattgröße", mit(&xlsx::Grenzen::blatt_bytes, 100'000), zeilen, zu_gross},
        {"Summe", mit(&xlsx::Grenzen::gesamt_bytes, 100'000), zeilen, zu_gross},
        {"Verhältnis", mit(&xlsx::Grenzen::verhaeltnis_ab, 1000), std::string(100'000, ' '),
         zu_gross},
        {"Zellen", mit(&xlsx::Grenzen::zellen, 19'999), zeilen,
         "„kaputt.xlsx“ ist zu groß oder beschädigt (zu viele Zellen)."},
        {"Text", mit(&xlsx::Grenzen::text_bytes, 2000), langer_text,
         "„kaputt.xlsx“ ist zu groß oder beschädigt (übergroßer Text in "
         "xl/worksheets/sheet1.xml)."},
        {"Attribut", mit(&xlsx::Grenzen::text_bytes, 2000), langes_attribut,
         "„kaputt.xlsx“ ist zu groß oder beschädigt (übergroßer Eintrag in "
         "xl/worksheets/sheet1.xml)."},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        zip_schreiben(pfad, mappe(f.zeilen));
        Sammler s;
        EXPECT_THROW_MSG(xlsx::lies(pfad, s, f.grenzen), ImportFehler, f.meldung);
        // the same workbook passes the normal bounds
        Sammler normal;
        // The default Grenzen{} accept every case, so each failure comes from the one lowered
        // field.
        EXPECT_NO_THROW(xlsx::lies(pfad, normal, xlsx::Grenzen{}));
    }

    // A part limit of 1,000 bytes, met by the shared strings: 100 entries of 20 bytes plus the sst
    // tags make 2,011 bytes, while the sheet itself stays tiny.
    xlsx::Grenzen teil = mit(&xlsx::Grenzen::teil_bytes, 1000);
    zip_schreiben(pfad,
                  mappe("", {{"xl/sharedStrings.xml",
                              "<sst>" + wiederholt("<si><t>Text</t></si>", 100) + "</sst>"}}));
    Sammler s;
    EXPECT_THROW_MSG(xlsx::lies(pfad, s, teil), ImportFehler, zu_gross);
}

}  // namespace
}  // namespace kelvaro::importer
