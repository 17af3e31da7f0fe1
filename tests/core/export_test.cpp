/*
 * Tests the spreadsheet export: value conversion, sort order, the airtime summary line, single
 * workbooks from schreibe_xlsx, per-dealer file sets from exportiere_haendler, file planning and
 * Windows-style path comparison. Each written workbook is checked in two ways. lies runs the
 * project's own xlsx reader through a BlattSammler and turns every row into a short "A=… K=…"
 * string, keyed by its real row number. Roh opens the ZIP with libzip and resolves each cell's
 * style index through cellXfs to a font and a number format. Failures are caught as ExportFehler
 * and compared by message, path and the access-denied flag.
 */
#include <kelvaro/export.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/money.h>
#include <kelvaro/text.h>
#include <kelvaro/zelle.h>

#include <blatt_sammler.h>
#include <ohne_root.h>
#include <pruefen.h>

#include <gtest/gtest.h>
#include <zip.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::TempOrdner;

// ---------------------------------------------------------------------------------------------
// Reading a written workbook back: cell values through our own reader, styles from the raw XML.

// A cell in a short, readable form: "text" quoted, numbers bare, dates as DD.MM.YYYY.
std::string zelle_kurz(const Zelle& z) {
    // Text is wrapped in quotes so it can be told apart from a number with the same digits, as in
    // C="VO12345" against C=4711.
    if (auto* t = std::get_if<std::string>(&z)) return "\"" + *t + "\"";
    if (auto* dz = std::get_if<DatumZeit>(&z)) {
        // A date-time is cut to its day. If that changed the value, the cell also held a time and
        // gets the suffix "+Zeit", so a stray time part makes the expected strings differ.
        auto tag = std::chrono::floor<std::chrono::days>(*dz);
        std::string iso = iso_datum(Datum(tag));
        // The ISO form is reordered by position: "2026-09-14" gives substr(8,2) "14", substr(5,2)
        // "09" and substr(0,4) "2026", so "14.09.2026".
        std::string s = iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
        return tag == *dz ? s : s + "+Zeit";
    }
    // Numbers and all other kinds go through zelle_text, so an amount reads as 1234.56 and an
    // integer as 4711.
    return zelle_text(z);
}

// A row as "A=… B=…" over its cells with a value.
std::string zeile_kurz(const importer::Zeile& zeile) {
    std::string s;
    for (std::size_t i = 0; i < zeile.size(); ++i) {
        // Empty cells are skipped, so a row lists only the columns that hold a value, and absent
        // fields simply don't appear.
        if (std::holds_alternative<std::monostate>(zeile[i])) continue;
        if (!s.empty()) s += ' ';
        // The column letter is 'A' plus the index, which fits columns A to Z; the export's columns
        // run from A to N.
        s += static_cast<char>('A' + i);
        s += '=' + zelle_kurz(zeile[i]);
    }
    return s;
}

// One sheet as read back. Both maps are keyed by the row number the reader reports, so a blank row
// left by the writer shows as a gap, e.g. rows 1, 2, 3 and 5 when the sum follows a blank line.
struct Gelesen {
    std::string blatt;
    std::map<std::uint64_t, std::string> zeilen;  // row number → zeile_kurz
    std::map<std::uint64_t, importer::Zeile> zellen;
};

Gelesen lies(const fs::path& pfad) {
    test::BlattSammler sammler;
    // Reads with the project's own importer, the same path an imported workbook takes, collecting
    // sheets in the sammler.
    importer::lies_xlsx(pfad, sammler);
    // Every export here writes a single sheet, so a second one is a failure; at(0) throws if there
    // is none.
    EXPECT_EQ(sammler.blaetter.size(), 1u);
    Gelesen g;
    const auto& b = sammler.blaetter.at(0);
    g.blatt = b.name;
    // nummern runs parallel to zeilen and gives each collected row its row number.
    for (std::size_t i = 0; i < b.zeilen.size(); ++i) {
        g.zeilen[b.nummern[i]] = zeile_kurz(b.zeilen[i]);
        g.zellen[b.nummern[i]] = b.zeilen[i];
    }
    return g;
}

// Reads one named part of the workbook's ZIP container into a string. A file that is no ZIP, or
// that lacks the part, records a non-fatal failure and yields an empty string, so the test goes on
// and its later checks fail with that context.
std::string teil_lesen(const fs::path& pfad, const char* name) {
    int fehler = 0;
    zip_t* zip = zip_open(text::utf8_aus_pfad(pfad).c_str(), ZIP_RDONLY, &fehler);
    if (!zip) {
        ADD_FAILURE() << "kein ZIP: " << pfad;
        return {};
    }
    std::string inhalt;
    if (zip_file_t* datei = zip_fopen(zip, name, 0)) {
        char puffer[4096];
        zip_int64_t n = 0;
        // zip_fread returns the bytes read, 0 at the end and a negative value on error; either of
        // the last two ends the loop, keeping what was read.
        while ((n = zip_fread(datei, puffer, sizeof puffer)) > 0)
            inhalt.append(puffer, static_cast<std::size_t>(n));
        zip_fclose(datei);
    } else {
        ADD_FAILURE() << name << " fehlt in " << pfad;
    }
    // The archive is closed on both branches, also when the part is missing.
    zip_close(zip);
    return inhalt;
}

std::string xml_text(std::string s) {
    // &amp; comes last: decoding it first would turn "&amp;lt;" into "&lt;" and then into "<", one
    // level too deep.
    const std::pair<const char*, const char*> ersetzungen[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto [alt, neu] : ersetzungen)
        for (auto i = s.find(alt); i != std::string::npos; i = s.find(alt, i + 1))
            s.replace(i, std::string(alt).size(), neu);
    return s;
}

// The sheet XML and, for each cell, its font and number format from styles.xml.
struct Roh {
    // The raw XML of the first worksheet, searched by hat.
    std::string blatt;
    // Maps a cell reference to "font | number format", both resolved from styles.xml.
    std::map<std::string, std::string> stil;  // "D2" → "Aptos Narrow 10 fett | DD.MM.YYYY"

    explicit Roh(const fs::path& pfad) : blatt(teil_lesen(pfad, "xl/worksheets/sheet1.xml")) {
        std::string stile = teil_lesen(pfad, "xl/styles.xml");
        // Built-in format ids have no numFmt element: id 0 stands here as "" and id 1 as "0".
        // Custom formats add their own ids.
        std::map<std::string, std::string> formate{{"0", ""}, {"1", "0"}};
        std::regex num_fmt(R"re(<numFmt numFmtId="(\d+)" formatCode="([^"]*)"/>)re");
        for (std::sregex_iterator i(stile.begin(), stile.end(), num_fmt), e; i != e; ++i)
            formate[(*i)[1]] = xml_text((*i)[2]);
        std::vector<std::string> schriften;
        std::regex font(R"re(<font>(.*?)</font>)re");
        std::regex sz(R"re(<sz val="([^"]*)"/>)re"), name(R"re(<name val="([^"]*)"/>)re");
        // Fonts are numbered by their order in styles.xml, which is what fontId in an xf counts.
        // Each becomes "name size", plus " fett" when it has a bold element, e.g. "Aptos Narrow 10
        // fett".
        for (std::sregex_iterator i(stile.begin(), stile.end(), font), e; i != e; ++i) {
            std::string f = (*i)[1], s;
            std::smatch m;
            if (std::regex_search(f, m, name)) s += m[1].str();
            if (std::regex_search(f, m, sz)) s += " " + m[1].str();
            if (f.find("<b/>") != std::string::npos) s += " fett";
            schriften.push_back(s);
        }
        // Only the cellXfs block is scanned, because a cell's s attribute counts xf elements in
        // that list alone; xf elements elsewhere, such as in cellStyleXfs, belong to another list.
        auto xfs_anfang = stile.find("<cellXfs");
        std::string xfs = stile.substr(xfs_anfang, stile.find("</cellXfs>") - xfs_anfang);
        std::vector<std::string> xf_stile;
        // The pattern requires numFmtId to stand before fontId in each xf.
        std::regex xf(R"re(<xf numFmtId="(\d+)" fontId="(\d+)")re");
        for (std::sregex_iterator i(xfs.begin(), xfs.end(), xf), e; i != e; ++i)
            xf_stile.push_back(schriften.at(std::stoul((*i)[2])) + " | " + formate.at((*i)[1]));
        std::regex zelle(R"re(<c r="([A-Z]+\d+)"(?: s="(\d+)")?)re");
        // A cell without an s attribute uses style 0. Every cell element, with or without a value,
        // gets an entry.
        for (std::sregex_iterator i(blatt.begin(), blatt.end(), zelle), e; i != e; ++i)
            stil[(*i)[1]] = xf_stile.at((*i)[2].matched ? std::stoul((*i)[2]) : 0);
    }

    // A plain substring search in the sheet XML, so expected pieces must match the writer's
    // attribute order exactly.
    bool hat(const std::string& stueck) const { return blatt.find(stueck) != std::string::npos; }
};

// The font every cell is expected to use, in the form Roh builds.
const std::string SCHRIFT = "Aptos Narrow 10";
const std::string EURO(EURO_FORMAT);

// ---------------------------------------------------------------------------------------------
// Positions for the tests.

PositionZeile freenet(std::int64_t reihenfolge, std::string zeitraum, std::string provisionsart,
                      Cent betrag, std::string typ = std::string(NORMAL)) {
    // id and reihenfolge both take the given number. kennung is the number-like "4711", which the
    // export writes as a number, so it reads back as C=4711.
    PositionZeile p;
    p.id = reihenfolge;
    p.reihenfolge = reihenfolge;
    p.anbieter = "freenet";
    p.zeitraum = std::move(zeitraum);
    p.provisionsart = std::move(provisionsart);
    p.kennung = "4711";
    p.betrag = betrag;
    p.typ = std::move(typ);
    return p;
}

PositionZeile vodafone(std::int64_t reihenfolge, std::string datum, Cent betrag,
                       std::string typ = std::string(NORMAL)) {
    // A Vodafone position carries a date, the fixed period "VF2609" and the identifier "VO12345",
    // which stays text in column C.
    PositionZeile p;
    p.id = reihenfolge;
    p.reihenfolge = reihenfolge;
    p.anbieter = "vodafone";
    p.zeitraum = "VF2609";
    p.provisionsart = "Aktivierung";
    p.kennung = "VO12345";
    p.datum = std::move(datum);
    p.betrag = betrag;
    p.typ = std::move(typ);
    return p;
}

// File names in a folder, sorted so that comparisons don't depend on directory order. A missing
// folder gives an empty list, which lets tests assert that nothing was created.
std::vector<std::string> dateien_in(const fs::path& ordner) {
    std::vector<std::string> namen;
    if (!fs::exists(ordner)) return namen;
    for (const auto& e : fs::directory_iterator(ordner))
        namen.push_back(text::utf8_aus_pfad(e.path().filename()));
    std::sort(namen.begin(), namen.end());
    return namen;
}

// ---------------------------------------------------------------------------------------------
// Cell values, order and names.

TEST(ExportWerte, ZahlOderText) {
    // After trimming, digits become an integer only when they have no leading zero and at most 15
    // digits. Longer runs, a leading zero ("0" alone too), a sign, an inner blank or digits of
    // another script stay text. Blank or absent input gives an empty cell, and text comes back
    // trimmed.
    struct Fall {
        std::optional<std::string> eingabe;
        Zelle erwartet;
    };
    const Fall faelle[] = {
        {std::nullopt, {}},
        {"", {}},
        {" \t ", {}},
        {"01511234567", std::string("01511234567")},  // leading 0: a phone number stays text
        {"4915112345678", std::int64_t{4915112345678}},
        {" 4711 ", std::int64_t{4711}},
        {"999999999999999", std::int64_t{999999999999999}},  // 15 digits, exact in a real
        {"1000000000000000", std::string("1000000000000000")},
        {"8949022123456789012", std::string("8949022123456789012")},  // 19-digit SIM number
        {"0", std::string("0")},
        {"+4915112345678", std::string("+4915112345678")},
        {"12 34", std::string("12 34")},
        {"١٢٣", std::string("١٢٣")},  // digits of another script are no number
        {" VO12345 ", std::string("VO12345")},
    };
    // value_or names the absent case in the failure message.
    for (const auto& f : faelle)
        EXPECT_EQ(_zahl_oder_text(f.eingabe), f.erwartet) << f.eingabe.value_or("(fehlt)");
}

TEST(ExportWerte, SpalteA) {
    using namespace std::chrono;
    // For a Vodafone position, column A shows the date as a date cell. An empty date falls back to
    // the period, and with both absent the cell is empty.
    PositionZeile vf = vodafone(1, "2026-09-14", 100);
    EXPECT_EQ(spalte_a(vf), Zelle(Datum(2026y / September / 14)));
    vf.datum = "";
    EXPECT_EQ(spalte_a(vf), Zelle(std::string("VF2609")));
    vf.datum = std::nullopt;
    vf.zeitraum = std::nullopt;
    EXPECT_EQ(spalte_a(vf), Zelle());
    // No ISO date, or none a workbook can hold: kept as text rather than lost.
    for (std::string datum : {"14.09.2026", "2026-02-30", "1899-12-31", "2026-9-14"}) {
        vf.datum = datum;
        EXPECT_EQ(spalte_a(vf), Zelle(datum));
    }

    // A freenet position shows its period even when it has a date. With an empty period, column A
    // stays empty rather than taking the date.
    PositionZeile fn = freenet(1, "2026.10.01-2026.10.07", "Aktivierung", 100);
    fn.datum = "2026-10-02";
    EXPECT_EQ(spalte_a(fn), Zelle(std::string("2026.10.01-2026.10.07")));
    fn.zeitraum = "";
    EXPECT_EQ(spalte_a(fn), Zelle());
}

TEST(ExportWerte, Dateiname) {
    // Characters Windows forbids in names, and control characters, become "_". Leading and
    // trailing blanks and dots go, and an empty result becomes "Export". A reserved device name in
    // any case, also before an extension, gets "_" after it ("Lpt1 " becomes "Lpt1_"). COM0,
    // CONRAD and a device name followed by more text stay as they are.
    const std::pair<const char*, const char*> faelle[] = {
        {"A/B: C? - 10/2026", "A_B_ C_ - 10_2026"},
        {"Händler A - Oktober 2026", "Händler A - Oktober 2026"},
        {R"(a<b>c"d\e|f*g)", "a_b_c_d_e_f_g"},
        {"Tab\there\nNeu\x1f", "Tab_here_Neu_"},
        {" .. Name. . ", "Name"},
        {" . ", "Export"},
        {"", "Export"},
        {"???", "___"},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"Lpt1 ", "Lpt1_"},
        {"COM0", "COM0"},
        {"CONRAD", "CONRAD"},
        {"NUL - Airtime", "NUL - Airtime"},
    };
    for (auto [eingabe, erwartet] : faelle) EXPECT_EQ(dateiname(eingabe), erwartet) << eingabe;
}

TEST(ExportSortierung, NachZeitraumArtDatumReihenfolgeStabil) {
    // Builds a position with only the sort keys set: period, commission type, date and
    // reihenfolge.
    auto p = [](std::int64_t id, std::optional<std::string> zeitraum,
                std::optional<std::string> art, std::optional<std::string> datum,
                std::int64_t reihenfolge) {
        PositionZeile z;
        z.id = id;
        z.zeitraum = std::move(zeitraum);
        z.provisionsart = std::move(art);
        z.datum = std::move(datum);
        z.reihenfolge = reihenfolge;
        return z;
    };
    // Keys are period, type, date and reihenfolge, compared bytewise, with absent equal to empty.
    // Trace: 7 and 6 share empty period, type and date, so reihenfolge 2 puts 7 first. Then come
    // "Z" and "a". Within "b", type "X" puts 8 first, then 10 (absent date), 2 (the 1st), and 1
    // and 9 keep input order. "Ä" is last, since its UTF-8 lead byte is above every ASCII one.
    std::vector<PositionZeile> eingabe{
        p(1, "b", "x", "2026-10-02", 1),
        p(2, "b", "x", "2026-10-01", 9),
        p(3, "Ä", "x", "", 0),  // U+00C4 sorts after every ASCII letter
        p(4, "Z", "x", "", 0),
        p(5, "a", "x", "", 0),
        p(6, std::nullopt, "x", "", 3),  // absent counts as empty, and empty comes first
        p(7, "", "x", "", 2),
        p(8, "b", "X", "2026-10-02", 5),  // capital letters before small ones
        p(9, "b", "x", "2026-10-02", 1),  // equal keys keep their order
        p(10, "b", "x", std::nullopt, 7),
    };
    std::vector<std::int64_t> ids;
    for (const auto& z : sortiert(eingabe)) ids.push_back(z.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 6, 4, 5, 8, 10, 2, 1, 9, 3}));
}

TEST(ExportAirtimeZeile, ZeitraumNurWennEindeutigUndSumme) {
    // The summary line takes a period only when every non-empty one is the same. Empty and absent
    // periods are ignored, and none at all leaves it absent.
    struct Fall {
        std::vector<std::optional<std::string>> zeitraeume;
        std::optional<std::string> erwartet;
    };
    const Fall faelle[] = {
        {{"2026.10.01-2026.10.07", "2026.10.01-2026.10.07"}, "2026.10.01-2026.10.07"},
        {{"2026.10.01-2026.10.07", "2026.10.08-2026.10.14"}, std::nullopt},
        {{"2026.10.01-2026.10.07", "", std::nullopt}, "2026.10.01-2026.10.07"},
        {{"", std::nullopt}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& f : faelle) {
        std::vector<PositionZeile> airtime;
        Cent betrag = 1, summe = 0;
        for (const auto& z : f.zeitraeume) {
            // Amounts alternate in sign and grow tenfold, -10, 100, -1000, so three positions sum
            // to -910, and the expected sum tracks each step.
            summe += betrag *= -10;
            PositionZeile p = freenet(1, "", "Airtime-Provision", betrag, "airtime");
            p.zeitraum = z;
            p.tarif = "Red M";
            p.rufnummer = "01511234567";
            airtime.push_back(p);
        }
        // The summary line is marked as a sum and names no provider. Kennung, date, phone number,
        // IMEI, name and service are absent, and the tariff column carries the label.
        ExportZeile z = airtime_zeile(airtime);
        EXPECT_EQ(z.zeitraum.value_or(""), f.erwartet.value_or(""));
        EXPECT_EQ(z.provisionsart, "Airtime");
        EXPECT_EQ(z.tarif, "Summe laut Airtime-Liste");
        EXPECT_EQ(z.betrag, summe);
        EXPECT_TRUE(z._summe);
        EXPECT_TRUE(z.anbieter.empty());
        EXPECT_FALSE(z.kennung || z.datum || z.rufnummer || z.imei || z.name || z.dienst);
    }
    // INT64_MAX plus one cent overflows the cent sum, which is refused with UngueltigerWert.
    std::vector<PositionZeile> zu_viel{freenet(1, "", "AT", INT64_MAX, "airtime"),
                                       freenet(2, "", "AT", 1, "airtime")};
    EXPECT_THROW_MSG(airtime_zeile(zu_viel), UngueltigerWert,
                     "Ungültiger Betrag: die Summe ist zu groß");
}

// ---------------------------------------------------------------------------------------------
// One workbook.

class ExportXlsx : public ::testing::Test {
  protected:
    // Each test gets its own temporary folder.
    TempOrdner ordner;
    // Two of the target's parent folders don't exist, so writing here also checks that
    // schreibe_xlsx creates them.
    fs::path ziel = ordner.pfad() / "neu" / "unter" / "Abrechnung.xlsx";

    // One of each kind of line: a Vodafone position with a date, a freenet one with text
    // numbers, one with number-like identifiers and nearly nothing else.
    std::vector<PositionZeile> positionen() const {
        // Reihenfolge runs 3, 2, 1 against the input order. Sorting by period puts both freenet
        // lines ("2026.…" before "VF2609") first, and "Aktivierung" before "Verlängerung", so
        // karg, fn and vf fill rows 2, 3 and 4 under a header.
        PositionZeile vf = vodafone(3, "2026-09-14", 123456);
        vf.rufnummer = "4915112345678";
        vf.imei = "353456789012345";
        vf.geraet = "iPhone 17";
        vf.vorname = "Jörg";
        vf.name = "MÜLLER";
        vf.tarif = "GigaMobil M";
        vf.netz = "D2";
        vf.dienst = "Mobilfunk";
        vf.aktionscode = "AK1";
        PositionZeile fn = freenet(2, "2026.10.01-2026.10.07", "Verlängerung", -123456);
        fn.datum = "2026-10-02";
        fn.rufnummer = "01511234567";
        fn.imei = "8949022123456789012";
        // A name with blanks around it; the export keeps them, as row 3 shows.
        fn.name = "  Leer  ";
        // karg has no kennung, so its column C is empty.
        PositionZeile karg = freenet(1, "2026.10.01-2026.10.07", "Aktivierung", 1);
        karg.kennung = std::nullopt;
        return {vf, fn, karg};
    }
};

TEST_F(ExportXlsx, KopfzeileDatenSchlussUndSumme) {
    // The closing line is a 500-cent airtime summary with a single period, so its column A keeps
    // that period.
    ExportZeile schluss = airtime_zeile({freenet(9, "2026.10.01-2026.10.07", "AT", 500)});
    auto pfad = schreibe_xlsx(ziel, positionen(), {.kopfzeile = true, .schluss = {schluss}});
    // schreibe_xlsx returns the path it wrote.
    EXPECT_EQ(pfad, ziel);

    Gelesen g = lies(ziel);
    EXPECT_EQ(g.blatt, "Tabelle1");
    // Header in row 1, positions in rows 2 to 4, the closing line in row 5, a blank row 6, and the
    // sum in row 7: 0.01 − 1234.56 + 1234.56 + 5 gives 5.01.
    const std::map<std::uint64_t, std::string> erwartet{
        {1,
         R"(A="Zeitraum" B="Provisionsart" C="Unterhändler" D="Datum" E="Rufnummer" F="IMEI/SN" )"
         R"(G="Gerät" H="Vorname" I="Name" J="Tarif" K="Betrag" L="Netz" M="Dienst" )"
         R"(N="Aktionscode")"},
        {2, R"(A="2026.10.01-2026.10.07" B="Aktivierung" K=0.01)"},
        {3, R"(A="2026.10.01-2026.10.07" B="Verlängerung" C=4711 D=02.10.2026 E="01511234567" )"
            R"(F="8949022123456789012" I="  Leer  " K=-1234.56)"},
        {4, R"(A=14.09.2026 B="Aktivierung" C="VO12345" D=14.09.2026 E=4915112345678 )"
            R"(F=353456789012345 G="iPhone 17" H="Jörg" I="MÜLLER" J="GigaMobil M" K=1234.56 )"
            R"(L="D2" M="Mobilfunk" N="AK1")"},
        {5, R"(A="2026.10.01-2026.10.07" B="Airtime" J="Summe laut Airtime-Liste" K=5)"},
        {7, R"(J="Summe" K=5.01)"},
    };
    EXPECT_EQ(g.zeilen, erwartet);

    Roh roh(ziel);
    // The sum formula covers the positions and the closing line, but not the blank row.
    EXPECT_TRUE(roh.hat("<f>SUM(K2:K5)</f>")) << roh.blatt;
    // The header row is frozen, and the page is fit to its width with free height, in landscape.
    EXPECT_TRUE(roh.hat(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" )"
                        R"(state="frozen"/>)"));
    EXPECT_TRUE(roh.hat(R"(<pageSetUpPr fitToPage="1"/>)"));
    EXPECT_TRUE(roh.hat(R"(<pageSetup fitToHeight="0" orientation="landscape"/>)"));
    // The stored widths carry the cell padding Excel adds to a width in characters.
    for (std::size_t i = 0; i < SPALTEN.size(); ++i) {
        // The expected width is the stored width plus 5/7 of a character, cut down to a multiple
        // of 1/256. For a real width of 10: 10 + 5/7 ≈ 10.714, times 256 is 2742.86, stored as
        // 2742 / 256 = 10.7109375.
        double breite = static_cast<int>((SPALTEN[i].breite * 7 + 5) / 7 * 256) / 256.0;
        std::string col = "<col min=\"" + std::to_string(i + 1) + "\" max=\"" +
                          std::to_string(i + 1) + "\" width=\"" + text::real_text(breite) + "\"";
        EXPECT_TRUE(roh.hat(col)) << col;
    }
}

TEST_F(ExportXlsx, SchriftenUndZahlenformateAufJederZeile) {
    // Here the closing line has an empty period, so row 5 has no cell in A.
    ExportZeile schluss = airtime_zeile({freenet(9, "", "AT", 500)});
    schreibe_xlsx(ziel, positionen(), {.kopfzeile = true, .schluss = {schluss}});
    Roh roh(ziel);

    // Per cell: n normal, f bold, d date, z "0", e euro, fe bold euro.
    const std::map<std::string, std::string> kurz{
        {"n", SCHRIFT + " | "},  {"f", SCHRIFT + " fett | "},   {"d", SCHRIFT + " | DD.MM.YYYY"},
        {"z", SCHRIFT + " | 0"}, {"e", SCHRIFT + " | " + EURO}, {"fe", SCHRIFT + " fett | " + EURO},
    };
    std::map<std::string, std::string> erwartet;
    // Turns "A=f B=n" into the entries "A<row>" and "B<row>" with their style strings, so each row
    // is given as its own list of cells.
    auto zeile = [&](int r, std::string zellen) {
        std::istringstream s(zellen);
        for (std::string z; s >> z;)
            erwartet[z.substr(0, 1) + std::to_string(r)] = kurz.at(z.substr(2));
    };
    zeile(1, "A=f B=f C=f D=f E=f F=f G=f H=f I=f J=f K=f L=f M=f N=f");
    // Empty date, number and amount cells still carry their format; empty text is no cell.
    zeile(2, "A=n B=n D=d E=z F=z K=e");
    // fn has no device, first name, tariff or network, so G, H, J and L are not cells in row 3.
    zeile(3, "A=n B=n C=n D=d E=z F=z I=n K=e");
    zeile(4, "A=d B=n C=n D=d E=z F=z G=n H=n I=n J=n K=e L=n M=n N=n");
    // The summary line: bold commission type and amount, nothing in A (no period given).
    zeile(5, "B=f D=d E=z F=z J=n K=fe");
    // The sum row: label and amount are both bold.
    zeile(7, "J=f K=fe");
    // The whole map must match, so a stray styled cell, e.g. in blank row 6, fails too.
    EXPECT_EQ(roh.stil, erwartet);
}

TEST_F(ExportXlsx, OhneKopfzeileSummeNachEinerLeerzeile) {
    // Defaults: no header, sum on. Row 4 stays blank and the sum in row 5 covers K1:K3; there is
    // no frozen pane without a header.
    schreibe_xlsx(ziel, positionen());
    Gelesen g = lies(ziel);
    std::vector<std::uint64_t> nummern;
    for (auto& [n, z] : g.zeilen) nummern.push_back(n);
    EXPECT_EQ(nummern, (std::vector<std::uint64_t>{1, 2, 3, 5}));
    EXPECT_EQ(g.zeilen[1], R"(A="2026.10.01-2026.10.07" B="Aktivierung" K=0.01)");
    EXPECT_EQ(g.zeilen[5], R"(J="Summe" K=0.01)");
    Roh roh(ziel);
    EXPECT_TRUE(roh.hat("<f>SUM(K1:K3)</f>"));
    EXPECT_FALSE(roh.hat("<pane"));
}

TEST_F(ExportXlsx, OhneSummeUndOhneZeilen) {
    // Without a sum, only the three position rows remain and no formula is written.
    schreibe_xlsx(ziel, positionen(), {.summe = false});
    EXPECT_EQ(lies(ziel).zeilen.size(), 3u);
    EXPECT_FALSE(Roh(ziel).hat("<f>"));

    // Nothing written: no sum either, but the header and the file are there.
    schreibe_xlsx(ziel, {}, {.kopfzeile = true});
    Gelesen g = lies(ziel);
    // Only the header row is read back.
    EXPECT_EQ(g.zeilen.size(), 1u);
    EXPECT_FALSE(Roh(ziel).hat("<f>"));
}

// The stored sum is computed from the cents: a thousand one-cent positions give exactly 10,
// where adding up the reals 0.01 would not.
TEST_F(ExportXlsx, BetraegeUndSummeCentgenau) {
    // A thousand one-cent positions, then two pairs that cancel, the last at 9 999 999 999,99 €.
    std::vector<PositionZeile> cents(1000, freenet(1, "W", "A", 1));
    cents.push_back(freenet(2, "W", "A", -123456));
    cents.push_back(freenet(3, "W", "A", 123456));
    cents.push_back(freenet(4, "W", "A", 999999999999));
    cents.push_back(freenet(5, "W", "A", -999999999999));
    schreibe_xlsx(ziel, cents);

    Gelesen g = lies(ziel);
    // 1004 position rows plus the sum in row 1006, after blank row 1005.
    ASSERT_EQ(g.zellen.size(), 1005u);
    // Column index 10 is K, the amount.
    auto betrag = [&](std::uint64_t r) { return g.zellen.at(r).at(10); };
    EXPECT_EQ(betrag(1), Zelle(0.01));
    EXPECT_EQ(betrag(1001), Zelle(-1234.56));
    EXPECT_EQ(betrag(1002), Zelle(1234.56));
    EXPECT_EQ(betrag(1003), Zelle(9999999999.99));
    EXPECT_EQ(betrag(1004), Zelle(-9999999999.99));
    // 1000 cents sum to exactly 10, which reads back as the integer 10.
    EXPECT_EQ(betrag(1006), Zelle(std::int64_t{10}));
    // The cached value next to the formula is that same 10.
    EXPECT_TRUE(Roh(ziel).hat("<f>SUM(K1:K1004)</f><v>10</v>"));
}

TEST_F(ExportXlsx, Blattname) {
    const std::pair<std::string, std::string> faelle[] = {
        {"Airtime", "Airtime"},
        {"", "Tabelle1"},
        {"Ärger über Übermäßige Größenangaben im Blattnamen", "Ärger über Übermäßige Größenang"},
        {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
        {"'Zitat'", "_Zitat_"},
    };
    for (const auto& [wunsch, name] : faelle) {
        // Each case overwrites the same file, which also exercises replacing it.
        schreibe_xlsx(ziel, positionen(), {.blattname = wunsch});
        EXPECT_EQ(lies(ziel).blatt, name) << wunsch;
    }
}

TEST_F(ExportXlsx, ErsetztVorhandeneDatei) {
    fs::create_directories(ziel.parent_path());
    // A 100 000-byte file that is no workbook stands at the target.
    std::ofstream(ziel) << std::string(100000, 'x');
    schreibe_xlsx(ziel, {freenet(1, "W", "Alt", 100)});
    // After the second write, without sum, only its one row remains; nothing of the earlier file
    // is read back.
    schreibe_xlsx(ziel, {freenet(1, "W", "Neu", 200)}, {.summe = false});
    EXPECT_EQ(lies(ziel).zeilen,
              (std::map<std::uint64_t, std::string>{{1, R"(A="W" B="Neu" C=4711 K=2)"}}));
}

TEST_F(ExportXlsx, SteuerzeichenUndUngueltigesUtf8BleibenLesbar) {
    // A control character in text is kept as it stands.
    PositionZeile p = freenet(1, "W",
                              "A\x01"
                              "B",
                              100);
    // The byte 0xFC alone is invalid UTF-8 and reads back as U+FFFD, so the cell stays readable.
    p.name =
        "M\xFC"
        "ller";  // Latin-1 byte, no UTF-8
    schreibe_xlsx(ziel, {p}, {.summe = false});
    EXPECT_EQ(lies(ziel).zeilen.at(1),
              "A=\"W\" B=\"A\x01"
              "B\" C=4711 I=\"M\uFFFDller\" K=1");
}

// The ExportFehler that `schreiben` throws; none when it throws nothing.
template <class F>
std::optional<ExportFehler> export_fehler(F&& schreiben) {
    // Runs the callable and returns a copy of the ExportFehler it throws. Any other exception
    // passes on and fails the test.
    try {
        schreiben();
    } catch (const ExportFehler& f) {
        return f;
    }
    return std::nullopt;
}

TEST_F(ExportXlsx, NichtSchreibbar) {
    // A folder where the file should be: the file cannot be opened for writing, and the reason
    // is the system's, in German (not a guess about Excel).
    fs::create_directories(ziel);
    // A folder stands at the target path; the message names the file and gives the system's
    // reason.
    EXPECT_THROW_MSG(schreibe_xlsx(ziel, positionen()), ExportFehler,
                     "Die Datei „" + text::utf8_aus_pfad(ziel) +
                         "“ kann nicht geschrieben werden: Unter diesem Namen gibt es "
                         "bereits einen Ordner.");
    auto ordner_fehler = export_fehler([&] { schreibe_xlsx(ziel, positionen()); });
    ASSERT_TRUE(ordner_fehler);
    // A folder in the way is no refusal of access, and grund holds only the reason after the
    // colon.
    EXPECT_FALSE(ordner_fehler->zugriff_verweigert());
    EXPECT_EQ(ordner_fehler->grund(), "Unter diesem Namen gibt es bereits einen Ordner.");

    // A file where a folder should be: the folder cannot be created.
    std::ofstream(ordner.pfad() / "datei") << "x";
    // "datei" is a file, so the target's parent folder cannot be created, and the message names
    // that folder.
    fs::path darunter = ordner.pfad() / "datei" / "ordner" / "A.xlsx";
    EXPECT_THROW_MSG(schreibe_xlsx(darunter, positionen()), ExportFehler,
                     "Die Datei „" + text::utf8_aus_pfad(darunter) +
                         "“ kann nicht geschrieben werden: der Ordner „" +
                         text::utf8_aus_pfad(darunter.parent_path()) +
                         "“ lässt sich nicht anlegen.");

    // A text longer than a cell holds: refused, and no file is left behind.
    std::vector<PositionZeile> lang = positionen();
    // 32 768 characters, one more than a cell holds. fn is row 2 without a header, and its tariff
    // is column J.
    lang[1].tarif = std::string(32768, 'x');
    fs::path datei = ordner.pfad() / "lang.xlsx";
    EXPECT_THROW_MSG(schreibe_xlsx(datei, lang), ExportFehler,
                     "Die Datei „" + text::utf8_aus_pfad(datei) +
                         "“ kann nicht geschrieben werden: der Text in Zeile 2, Spalte J ist "
                         "länger als die 32.767 Zeichen einer Zelle.");
    // The refused write leaves no partial file.
    EXPECT_FALSE(fs::exists(datei));
}

TEST_F(ExportXlsx, NichtSchreibbarOhneVerweigertenZugriff) {
    // Failures that are no refusal of access name the file but do not claim a denied access.
    fs::create_directories(ziel);
    std::ofstream(ordner.pfad() / "datei") << "x";
    std::vector<PositionZeile> lang = positionen();
    lang[1].tarif = std::string(32768, 'x');
    struct Fall {
        fs::path ziel;
        std::vector<PositionZeile> positionen;
    };
    // The same three failures as above, each checked for the path and the flag.
    const Fall faelle[] = {
        {ziel, positionen()},                                           // a folder in its place
        {ordner.pfad() / "datei" / "ordner" / "A.xlsx", positionen()},  // a file in the way
        {ordner.pfad() / "lang.xlsx", lang},                            // too long for a cell
    };
    for (const auto& f : faelle) {
        auto fehler = export_fehler([&] { schreibe_xlsx(f.ziel, f.positionen); });
        ASSERT_TRUE(fehler) << f.ziel;
        // The error names the target file itself, also when a folder is the cause.
        EXPECT_EQ(fehler->pfad(), f.ziel);
        EXPECT_FALSE(fehler->zugriff_verweigert()) << f.ziel;
    }
}

// Folders and files the user may not write to. Made with POSIX file modes and, when running as
// root, a switch to user nobody; Windows keeps access rights in ACLs that std::filesystem does not
// set, so this runs on Linux only.
#ifndef _WIN32

TEST_F(ExportXlsx, ZugriffVerweigert) {
    using test::OhneRootRechte;
    // A folder without the right to write, and a read-only file in an open folder.
    fs::path gesperrt = ordner.pfad() / "gesperrt";
    fs::path offen = ordner.pfad() / "offen";
    // Opens the temporary folder for group and others, so the test can still reach its subfolders
    // after switching to user nobody.
    fs::permissions(ordner.pfad(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
    fs::create_directories(gesperrt);
    fs::create_directories(offen);
    fs::path schreibgeschuetzt = offen / "Alt.xlsx";
    std::ofstream(schreibgeschuetzt) << "alt";
    // No write right for anyone, so no file can be created in gesperrt.
    fs::permissions(gesperrt, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(offen, fs::perms::all);
    // Read-only for all, inside a folder that is open to all.
    fs::permissions(schreibgeschuetzt,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Gives write rights back to gesperrt when the test leaves this scope, also on skip or
    // failure, so the temporary folder can be removed.
    struct Freigeben {
        fs::path ordner;
        ~Freigeben() {
            std::error_code ec;
            fs::permissions(ordner, fs::perms::owner_all, fs::perm_options::add, ec);
        }
    } freigeben{gesperrt};

    // Only a file that is there may be open in Excel; a new file names the folder that refuses
    // it.
    const std::string excel = " (vielleicht ist sie noch in Excel geöffnet).";
    struct Fall {
        fs::path ziel;
        std::string grund;
        bool datei_verweigert;
    };
    // A new file in the locked folder names the folder and is no denied access to the file. The
    // existing read-only file gets the hint that Excel may hold it, and sets zugriff_verweigert. A
    // subfolder under the locked one cannot be created.
    const Fall faelle[] = {
        {gesperrt / "A.xlsx",
         ": in den Ordner „" + gesperrt.string() +
             "“ darf nicht geschrieben werden (Zugriff verweigert).",
         false},
        {schreibgeschuetzt, excel, true},
        {gesperrt / "neu" / "A.xlsx",
         ": der Ordner „" + (gesperrt / "neu").string() + "“ lässt sich nicht anlegen.", false},
    };
    {
        // Drops root rights for this block; where that does not take effect, the test is skipped.
        OhneRootRechte als_nutzer;
        if (!als_nutzer.wirksam()) GTEST_SKIP() << "als root ohne Wechsel zu einem Nutzer";
        for (const auto& f : faelle) {
            auto fehler = export_fehler([&] { schreibe_xlsx(f.ziel, positionen()); });
            ASSERT_TRUE(fehler) << f.ziel;
            EXPECT_EQ(std::string(fehler->what()), "Die Datei „" + text::utf8_aus_pfad(f.ziel) +
                                                       "“ kann nicht geschrieben werden" + f.grund);
            EXPECT_EQ(fehler->pfad(), f.ziel);
            EXPECT_EQ(fehler->zugriff_verweigert(), f.datei_verweigert) << f.ziel;
        }
    }
    // Afterwards nothing was left in the locked folder, and the read-only file still holds "alt".
    EXPECT_TRUE(fs::is_empty(gesperrt));
    std::ifstream alt(schreibgeschuetzt);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(alt), {}), "alt");
}

#endif  // _WIN32

// ---------------------------------------------------------------------------------------------
// One dealer.

class ExportHaendler : public ::testing::Test {
  protected:
    TempOrdner ordner;
    // The Export folder does not exist until something is written into it.
    fs::path ziel = ordner.pfad() / "Export";

    static PositionZeile airtime(std::int64_t reihenfolge, std::string anbieter,
                                 std::string zeitraum, Cent betrag) {
        // An airtime position: type "airtime", commission type "Airtime", otherwise the freenet
        // defaults with the given provider.
        PositionZeile p = freenet(reihenfolge, std::move(zeitraum), "Airtime", betrag, "airtime");
        p.anbieter = std::move(anbieter);
        return p;
    }
};

TEST_F(ExportHaendler, NurNullbetraegeSchreibtNichts) {
    // By default zero amounts are left out, so nothing remains to write. With null_weglassen off,
    // no positions at all also give no file.
    std::vector<PositionZeile> null{freenet(1, "W", "A", 0), airtime(2, "freenet", "W", 0)};
    EXPECT_TRUE(exportiere_haendler(ziel, "Händler A", null, "Oktober 2026").empty());
    EXPECT_TRUE(
        exportiere_haendler(ziel, "Händler A", {}, "Oktober 2026", {.null_weglassen = false})
            .empty());
    // The target folder is created only when there is a file to write.
    EXPECT_FALSE(fs::exists(ziel));
}

TEST_F(ExportHaendler, NurAirtimeGibtSummenzeileUndListe) {
    // Amounts of 2.50, 10.01 and 0: the sum is 1251 cents, 12.51.
    std::vector<PositionZeile> p{airtime(2, "freenet", "2026.10.08-2026.10.14", 250),
                                 airtime(1, "freenet", "2026.10.01-2026.10.07", 1001),
                                 airtime(3, "freenet", "2026.10.01-2026.10.07", 0)};
    // With only airtime, the statement holds just the summary line, and the list holds the
    // positions.
    auto pfade = exportiere_haendler(ziel, "Händler A", p, "Oktober 2026", {.kopfzeile = true});
    ASSERT_EQ(pfade, (std::vector<fs::path>{
                         ziel / text::pfad_aus_utf8("Händler A - Oktober 2026.xlsx"),
                         ziel / text::pfad_aus_utf8("Händler A - Airtime - Oktober 2026.xlsx")}));

    // Two weeks: column A of the summary line stays empty; the sum equals the line.
    Gelesen abrechnung = lies(pfade[0]);
    EXPECT_EQ(abrechnung.blatt, "Tabelle1");
    // Row 1 is the header, row 3 blank and row 4 the sum. Column A is empty because the two weeks
    // differ.
    EXPECT_EQ(abrechnung.zeilen.at(2), R"(B="Airtime" J="Summe laut Airtime-Liste" K=12.51)");
    EXPECT_EQ(abrechnung.zeilen.at(4), R"(J="Summe" K=12.51)");
    EXPECT_EQ(abrechnung.zeilen.size(), 3u);
    EXPECT_TRUE(Roh(pfade[0]).hat("<f>SUM(K2:K2)</f>"));

    // The list holds the airtime positions in export order, the zero one left out.
    Gelesen liste = lies(pfade[1]);
    EXPECT_EQ(liste.blatt, "Airtime");
    // Sorted by period, the first week (10.01) comes before the second. The zero amount is gone,
    // so the sum sits in row 5 after blank row 4.
    EXPECT_EQ(liste.zeilen.at(2), R"(A="2026.10.01-2026.10.07" B="Airtime" C=4711 K=10.01)");
    EXPECT_EQ(liste.zeilen.at(3), R"(A="2026.10.08-2026.10.14" B="Airtime" C=4711 K=2.5)");
    EXPECT_EQ(liste.zeilen.at(5), R"(J="Summe" K=12.51)");
    EXPECT_EQ(liste.zeilen.size(), 4u);
}

TEST_F(ExportHaendler, AirtimeMitSummeNull) {
    std::vector<PositionZeile> p{freenet(1, "W", "Aktivierung", 500),
                                 airtime(2, "freenet", "W", 0)};
    // Kept: the summary line stands with 0, and the list is written.
    auto pfade = exportiere_haendler(ziel, "H", p, "", {.null_weglassen = false});
    ASSERT_EQ(pfade, (std::vector<fs::path>{ziel / "H.xlsx", ziel / "H - Airtime.xlsx"}));
    // With zeros kept, the summary line stands at 0 and the list is written with the zero
    // position.
    EXPECT_EQ(lies(pfade[0]).zeilen.at(2), R"(A="W" B="Airtime" J="Summe laut Airtime-Liste" K=0)");

    // Left out: the zero airtime is gone before anything else, so there is no list.
    fs::remove_all(ziel);
    // With the default null_weglassen, the zero airtime position goes, so there is no list; the
    // statement holds only the position and the sum row.
    pfade = exportiere_haendler(ziel, "H", p, "");
    ASSERT_EQ(pfade, (std::vector<fs::path>{ziel / "H.xlsx"}));
    EXPECT_EQ(lies(pfade[0]).zeilen.size(), 2u);
    // The earlier list was deleted with remove_all, so the folder holds only the statement.
    EXPECT_EQ(dateien_in(ziel), (std::vector<std::string>{"H.xlsx"}));

    // Airtime that adds up to 0: no summary line, but the list with both positions.
    p.push_back(airtime(3, "freenet", "W", 700));
    p.push_back(airtime(4, "freenet", "W", -700));
    pfade = exportiere_haendler(ziel, "H", p, "");
    ASSERT_EQ(pfade.size(), 2u);
    EXPECT_EQ(lies(pfade[0]).zeilen.size(), 2u);
    EXPECT_EQ(lies(pfade[1]).zeilen.size(), 3u);
}

TEST_F(ExportHaendler, ProAnbieterMitAirtimeInBeiden) {
    std::vector<PositionZeile> p{
        vodafone(5, "2026-09-14", 2000),
        airtime(6, "vodafone", "VF2609", 300),
        freenet(1, "2026.10.01-2026.10.07", "Aktivierung", 1500),
        airtime(2, "freenet", "2026.10.01-2026.10.07", 100),
        airtime(3, "freenet", "2026.10.01-2026.10.07", 20),
    };
    // One statement per provider, each with its own airtime summary line, ordered freenet,
    // Vodafone, then the common airtime list; no sum rows.
    auto pfade = exportiere_haendler(ziel, "Händler A", p, "Oktober 2026",
                                     {.pro_anbieter = true, .summe = false});
    ASSERT_EQ(pfade, (std::vector<fs::path>{
                         ziel / text::pfad_aus_utf8("Händler A - freenet - Oktober 2026.xlsx"),
                         ziel / text::pfad_aus_utf8("Händler A - Vodafone - Oktober 2026.xlsx"),
                         ziel / text::pfad_aus_utf8("Händler A - Airtime - Oktober 2026.xlsx"),
                     }));
    // freenet airtime of 100 + 20 cents gives 1.2, with the shared week as period.
    EXPECT_EQ(
        lies(pfade[0]).zeilen,
        (std::map<std::uint64_t, std::string>{
            {1, R"(A="2026.10.01-2026.10.07" B="Aktivierung" C=4711 K=15)"},
            {2, R"(A="2026.10.01-2026.10.07" B="Airtime" J="Summe laut Airtime-Liste" K=1.2)"},
        }));
    EXPECT_EQ(lies(pfade[1]).zeilen,
              (std::map<std::uint64_t, std::string>{
                  {1, R"(A=14.09.2026 B="Aktivierung" C="VO12345" D=14.09.2026 K=20)"},
                  {2, R"(A="VF2609" B="Airtime" J="Summe laut Airtime-Liste" K=3)"},
              }));
    // The list holds both providers' airtime, sorted by period.
    EXPECT_EQ(lies(pfade[2]).zeilen,
              (std::map<std::uint64_t, std::string>{
                  {1, R"(A="2026.10.01-2026.10.07" B="Airtime" C=4711 K=1)"},
                  {2, R"(A="2026.10.01-2026.10.07" B="Airtime" C=4711 K=0.2)"},
                  {3, R"(A="VF2609" B="Airtime" C=4711 K=3)"},
              }));

    // All in one: one statement, one summary line without a period (two different ones).
    fs::remove_all(ziel);
    // In one statement the summary is 120 + 300 = 420 cents, 4.2, without a period because the
    // week and "VF2609" differ. The sum, 1500 + 2000 + 420 = 3920 cents, is 39.2 in row 5 after a
    // blank row.
    pfade = exportiere_haendler(ziel, "Händler A", p, "Oktober 2026");
    ASSERT_EQ(pfade.size(), 2u);
    Gelesen g = lies(pfade[0]);
    EXPECT_EQ(g.zeilen.at(3), R"(B="Airtime" J="Summe laut Airtime-Liste" K=4.2)");
    EXPECT_EQ(g.zeilen.at(5), R"(J="Summe" K=39.2)");
}

TEST_F(ExportHaendler, DateinamenUndFehler) {
    std::vector<PositionZeile> p{freenet(1, "W", "A", 100), airtime(2, "freenet", "W", 50)};
    // Both the dealer and the title are sanitised into the file names.
    auto pfade = exportiere_haendler(ziel, "A/B: C?", p, "10/2026");
    EXPECT_EQ(pfade, (std::vector<fs::path>{ziel / "A_B_ C_ - 10_2026.xlsx",
                                            ziel / "A_B_ C_ - Airtime - 10_2026.xlsx"}));

    // The airtime list cannot be written: the statement before it stays on disk, replaced.
    fs::remove(pfade[1]);
    // A folder where the list should go makes the second file fail.
    fs::create_directories(pfade[1]);
    // The new amount of 7 € shows that the statement was written again before the failure.
    p[0].betrag = 700;
    EXPECT_THROW_MSG(exportiere_haendler(ziel, "A/B: C?", p, "10/2026"), ExportFehler,
                     "Die Datei „" + text::utf8_aus_pfad(pfade[1]) +
                         "“ kann nicht geschrieben werden: Unter diesem Namen gibt es "
                         "bereits einen Ordner.");
    EXPECT_EQ(lies(pfade[0]).zeilen.at(1), R"(A="W" B="A" C=4711 K=7)");
    auto fehler = export_fehler([&] { exportiere_haendler(ziel, "A/B: C?", p, "10/2026"); });
    ASSERT_TRUE(fehler);
    // The error names the list, the file that failed.
    EXPECT_EQ(fehler->pfad(), pfade[1]);
}

// ---------------------------------------------------------------------------------------------
// Planning the files before writing them, and comparing paths as Windows does.

TEST_F(ExportHaendler, GeplanteDateienSindDieGeschriebenen) {
    struct Fall {
        const char* name;
        std::vector<PositionZeile> positionen;
        // Files for (pro_anbieter, null_weglassen) = (no, no), (no, yes), (yes, no), (yes, yes).
        std::array<std::size_t, 4> anzahl;
    };
    // Counts traced: "ohne Airtime" per provider with zeros kept gives a freenet and a Vodafone
    // file, 2. The Vodafone amount is 0 and goes with null_weglassen, leaving 1. "alles null"
    // writes its statement and list only when zeros are kept.
    const Fall faelle[] = {
        {"mit Airtime",
         {freenet(1, "W", "Aktivierung", 1500), freenet(2, "W", "Storno", 0),
          vodafone(3, "2026-09-14", 2000), airtime(4, "vodafone", "VF2609", 300),
          airtime(5, "freenet", "W", 0)},
         {2, 2, 3, 3}},
        {"ohne Airtime",
         {freenet(1, "W", "Aktivierung", 1500), vodafone(2, "2026-09-14", 0)},
         {1, 1, 2, 1}},
        // Left out at 0,00 €: no position and no summary line remain, only the airtime list.
        {"Airtime mit Summe null",
         {freenet(1, "W", "Aktivierung", 0), airtime(2, "freenet", "W", 700),
          airtime(3, "freenet", "W", -700), airtime(4, "vodafone", "VF2609", 0)},
         {2, 1, 3, 1}},
        {"alles null",
         {freenet(1, "W", "Aktivierung", 0), airtime(2, "freenet", "W", 0)},
         {2, 0, 2, 0}},
    };
    int n = 0;
    for (const auto& f : faelle) {
        for (int k = 0; k < 4; ++k) {
            // k runs through the four combinations: k ≥ 2 sets pro_anbieter, an odd k sets
            // null_weglassen.
            ExportOptionen optionen{.pro_anbieter = k >= 2, .null_weglassen = k % 2 == 1};
            SCOPED_TRACE(std::string(f.name) + ", pro_anbieter " +
                         std::to_string(optionen.pro_anbieter) + ", null_weglassen " +
                         std::to_string(optionen.null_weglassen));
            // A fresh numbered folder for each run, so the files of different runs never mix.
            fs::path ordner = ziel / std::to_string(++n);
            auto plan =
                geplante_dateien(ordner, "Händler A", f.positionen, "Oktober 2026", optionen);
            // Planning writes nothing, not even the folder.
            EXPECT_FALSE(fs::exists(ordner));
            EXPECT_EQ(plan.size(), f.anzahl[static_cast<std::size_t>(k)]);
            // The written paths equal the plan in order, and the folder holds exactly the planned
            // files.
            EXPECT_EQ(
                exportiere_haendler(ordner, "Händler A", f.positionen, "Oktober 2026", optionen),
                plan);
            std::vector<std::string> namen;
            for (const auto& pfad : plan) namen.push_back(text::utf8_aus_pfad(pfad.filename()));
            std::sort(namen.begin(), namen.end());
            EXPECT_EQ(dateien_in(ordner), namen);
        }
    }
}

// Checks whether two dealers' planned files would collide in one folder as Windows compares names.
// "A/B" and "A_B" both sanitise to A_B, and case counts for nothing. ü against u and ß against SS
// stay different.
TEST(ExportPlan, HaendlerMitGleichenDateinamen) {
    struct Fall {
        const char* a;
        const char* b;
        const char* titel;
        bool pro_anbieter;
        bool gleich;
    };
    const Fall faelle[] = {
        {"A/B", "A_B", "Oktober 2026", false, true},
        {"A/B", "A_B", "Oktober 2026", true, true},
        {"Müller", "MÜLLER", "Oktober 2026", false, true},
        {"Müller", "Muller", "Oktober 2026", false, false},
        {"Straße", "STRASSE", "Oktober 2026", false, false},
        // The dot at the end is cut only at the end of the whole name.
        {"Meier.", "Meier", "", false, true},
        {"Meier.", "Meier", "Oktober 2026", false, false},
        {"CON", "CON_", "", false, true},
        // A dealer's statement against another dealer's airtime list; per provider the
        // statement's name has the provider in it and no longer meets the list.
        {"X - Airtime", "X", "Oktober 2026", false, true},
        {"x - AIRTIME", "X", "", false, true},
        {"X - Airtime", "X", "Oktober 2026", true, false},
        {"Meier", "Meier GmbH", "Oktober 2026", false, false},
    };
    // One normal and one airtime position, so every plan holds a statement and a list, per
    // provider too, since both are freenet.
    const std::vector<PositionZeile> p{freenet(1, "W", "Aktivierung", 100),
                                       freenet(2, "W", "Airtime", 50, std::string(AIRTIME))};
    const fs::path ordner = "Export";
    for (const auto& f : faelle) {
        ExportOptionen optionen{.pro_anbieter = f.pro_anbieter};
        auto a = geplante_dateien(ordner, f.a, p, f.titel, optionen);
        auto b = geplante_dateien(ordner, f.b, p, f.titel, optionen);
        ASSERT_EQ(a.size(), 2u);
        // Any pair across the two plans counts as a collision.
        bool gleich = false;
        for (const auto& x : a)
            for (const auto& y : b) gleich = gleich || gleiche_datei(x, y);
        EXPECT_EQ(gleich, f.gleich) << f.a << " / " << f.b << " / " << f.titel;
    }
}

TEST(ExportPlan, GleicheDateiWieUnterWindows) {
    // Names compare case-insensitively letter by letter, Greek included, while ß matches only ß.
    // There is no Unicode normalisation. "." and ".." are resolved, and trailing dots and blanks
    // of a component are ignored. ".xlsx" and "xlsx" stay different.
    const std::tuple<const char*, const char*, bool> faelle[] = {
        {"E/Müller.xlsx", "E/MÜLLER.XLSX", true},
        {"Ärger/Öl.xlsx", "ärger/öL.xlsx", true},
        {"E/Σίσυφος.xlsx", "E/ΣΊΣΥΦΟΣ.xlsx", true},
        {"E/Straße.xlsx", "E/STRAßE.xlsx", true},
        {"E/Straße.xlsx", "E/STRASSE.xlsx", false},
        {"E/Straße.xlsx", "E/STRAẞE.xlsx", false},
        // Composed and decomposed umlauts are different names to Windows.
        {"E/Müller.xlsx", "E/Mu\u0308ller.xlsx", false},
        {"E/a.xlsx", "E/./a.xlsx", true},
        {"E/x/../a.xlsx", "E/a.xlsx", true},
        {"E/a.xlsx", "F/a.xlsx", false},
        {"E/a.xlsx", "E/a.xls", false},
        {"E/a.xlsx", "E/a.xlsx. .", true},
        {"E. /a.xlsx", "E/a.xlsx", true},
        {"E/.xlsx", "E/xlsx", false},
    };
    for (auto [a, b, gleich] : faelle) {
        const auto pa = text::pfad_aus_utf8(a), pb = text::pfad_aus_utf8(b);
        // Checked in both orders, so the comparison must be symmetric.
        EXPECT_EQ(gleiche_datei(pa, pb), gleich) << a << " / " << b;
        EXPECT_EQ(gleiche_datei(pb, pa), gleich) << b << " / " << a;
    }
}

}  // namespace
}  // namespace kelvaro
