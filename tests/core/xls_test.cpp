// The XLS reader: cell values of every kind, sheets in order, both date systems, formula
// results, Excel 5.0/95 workbooks, records split over CONTINUE, sheets and substreams that are
// skipped, and damaged or hostile files refused with a German message.
#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/xls.h>

#include <biff.h>
#include <blatt_sammler.h>
#include <pruefen.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvaro::importer {
namespace {

using namespace std::chrono;
using test::BlattSammler;
using test::TempOrdner;

const std::filesystem::path fixtures = KELVARO_FIXTURES;

Zelle zeitpunkt(year_month_day tag, int h = 0, int m = 0, int s = 0) {
    return DatumZeit{duration_cast<microseconds>(sys_days{tag}.time_since_epoch() + hours{h} +
                                                 minutes{m} + seconds{s})};
}

std::string inhalt(const std::filesystem::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), {}};
}

std::filesystem::path schreiben(const TempOrdner& ordner, const std::string& name,
                                const std::string& bytes) {
    auto pfad = ordner.pfad() / name;
    std::ofstream(pfad, std::ios::binary) << bytes;
    return pfad;
}

std::string beschaedigt(const std::string& datei) {
    return "„" + datei + "“ ist keine gültige Excel-Arbeitsmappe (beschädigt oder kein XLS).";
}

TEST(XlsLesen, BlaetterInReihenfolgeMitAllenZellarten) {
    BlattSammler s;
    lies_xls(fixtures / "xls_gemischt.xls", s);
    ASSERT_EQ(s.blaetter.size(), 3u);
    EXPECT_EQ(s.blaetter[0].name, "Werte");  // "  Werte " stripped
    EXPECT_EQ(s.blaetter[1].name, "freenet");
    EXPECT_EQ(s.blaetter[2].name, "Leer");

    const auto& werte = s.blaetter[0];
    ASSERT_EQ(werte.zeilen.size(), 5u);
    EXPECT_EQ(werte.nummern, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    for (const auto& zeile : werte.zeilen) EXPECT_EQ(zeile.size(), 9u);
    EXPECT_EQ(werte.zeilen[0][0], Zelle{std::string("Text")});
    const Zeile erwartet = {
        std::string("Vergütungsart"),
        42.0,  // whole numbers come as reals
        12.5,
        -3.75,
        zeitpunkt(2026y / October / 5),
        zeitpunkt(2026y / October / 6, 14, 30, 15),
        zeitpunkt(1899y / December / 31, 8, 15),  // a time alone: on the day before day 1
        std::int64_t{1},                          // TRUE
        std::int64_t{0},                          // FALSE
    };
    EXPECT_EQ(werte.zeilen[1], erwartet);
    EXPECT_EQ(werte.zeilen[2],
              (Zeile{std::string("nach Lücke"), std::string(), 170.0, std::string(), std::string(),
                     std::string(), std::string(), std::string(), std::string()}));
    EXPECT_EQ(werte.zeilen[3][4], zeitpunkt(2100y / March / 1));
    EXPECT_EQ(werte.zeilen[4][4], zeitpunkt(1900y / February / 28));
}

TEST(XlsLesen, FreenetTabelle) {
    BlattSammler s;
    lies_xls(fixtures / "xls_gemischt.xls", s);
    const auto& fn = s.blaetter.at(1);
    ASSERT_EQ(fn.zeilen.size(), 5u);
    EXPECT_EQ(fn.zeilen[0][0], Zelle{std::string("freenet Provisionsabrechnung")});
    EXPECT_EQ(fn.zeilen[1], Zeile(17, std::string()));
    EXPECT_EQ(fn.zeilen[2][1], Zelle{std::string("Verguetungsart")});
    EXPECT_EQ(fn.zeilen[2][16], Zelle{std::string("Betrag")});
    EXPECT_EQ(fn.zeilen[3][3], Zelle{111.0});
    EXPECT_EQ(fn.zeilen[3][5], zeitpunkt(2026y / October / 5));
    EXPECT_EQ(fn.zeilen[3][16], Zelle{8.0});
    EXPECT_EQ(fn.zeilen[4][16], Zelle{170.25});
}

TEST(XlsLesen, Datumssystem1904) {
    BlattSammler s;
    lies_xls(fixtures / "xls_1904.xls", s);
    ASSERT_EQ(s.blaetter.size(), 1u);
    EXPECT_EQ(s.blaetter[0].name, "Mac");
    ASSERT_EQ(s.blaetter[0].zeilen.size(), 2u);
    EXPECT_EQ(s.blaetter[0].zeilen[1], (Zeile{zeitpunkt(2026y / October / 5),
                                              zeitpunkt(2026y / October / 6, 14, 30, 15), 7.0}));
}

TEST(XlsLesen, AbbruchUeberspringtNurDenRestDesBlatts) {
    BlattSammler s(1);
    lies_xls(fixtures / "xls_gemischt.xls", s);
    ASSERT_EQ(s.blaetter.size(), 3u);
    EXPECT_EQ(s.blaetter[0].zeilen.size(), 1u);
    EXPECT_EQ(s.blaetter[1].zeilen.size(), 1u);
}

TEST(XlsLesen, BeschaedigteUndFremdeDateien) {
    TempOrdner ordner;
    const std::string echt = inhalt(fixtures / "xls_gemischt.xls");
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {"leer.xls", ""},
        {"text.xls", "Zeitraum;Betrag\r\n2026;8,00\r\n"},
        {"zip.xls", std::string("PK\x03\x04", 4) + std::string(600, '\0')},
        {"abgeschnitten.xls", echt.substr(0, 3000)},
        {"nur_kopf.xls", echt.substr(0, 512)},
    };
    for (const auto& [name, bytes] : faelle)
        EXPECT_THROW_MSG(
            lies_xls(schreiben(ordner, name, bytes), *std::make_unique<BlattSammler>()),
            ImportFehler, beschaedigt(name));
    // Found by fuzzing: a directory entry whose name is longer than its 64 bytes is refused; a
    // sheet with records damaged in the middle reads as far as its records make sense.
    EXPECT_THROW_MSG(
        lies_xls(fixtures / "xls_kaputt_verzeichnis.xls", *std::make_unique<BlattSammler>()),
        ImportFehler, beschaedigt("xls_kaputt_verzeichnis.xls"));
    BlattSammler s;
    lies_xls(fixtures / "xls_kaputt_blattanfang.xls", s);
    EXPECT_EQ(s.blaetter.size(), 3u);
}

TEST(XlsLesen, KennwortGeschuetzt) {
    // The CODEPAGE record (type 0x0042, length 2) turned into FILEPASS (0x002F).
    std::string bytes = inhalt(fixtures / "xls_gemischt.xls");
    auto stelle = bytes.find(std::string("\x42\x00\x02\x00", 4));
    ASSERT_NE(stelle, std::string::npos);
    bytes[stelle] = '\x2F';
    TempOrdner ordner;
    EXPECT_THROW_MSG(
        lies_xls(schreiben(ordner, "geheim.xls", bytes), *std::make_unique<BlattSammler>()),
        ImportFehler,
        "„geheim.xls“ ist mit einem Kennwort geschützt und kann nicht gelesen werden.");
}

TEST(XlsLesen, DiagrammblattVorDerAbrechnung) {
    // The sheet list entry of "Diagramm" turned into that of a chart sheet: its kind byte
    // stands before the name's length and flags.
    std::string bytes = inhalt(fixtures / "xls_diagramme.xls");
    const auto name =
        bytes.find(std::string("\x08\x00"
                               "Diagramm",
                               10));
    ASSERT_NE(name, std::string::npos);
    bytes[name - 1] = '\x02';
    TempOrdner ordner;
    const auto pfad = schreiben(ordner, "diagramm.xls", bytes);
    BlattSammler s;
    lies_xls(pfad, s);
    ASSERT_EQ(s.blaetter.size(), 1u);
    EXPECT_EQ(s.blaetter[0].name, "Woche 41");
    EXPECT_EQ(lies_datei(pfad).positionen.size(), 4u);
}

TEST(XlsLesen, FehlendeDatei) {
    TempOrdner ordner;
    EXPECT_THROW_MSG(lies_xls(ordner.pfad() / "fehlt.xls", *std::make_unique<BlattSammler>()),
                     ImportFehler,
                     "„fehlt.xls“ kann nicht gelesen werden: Die Datei existiert nicht.");
}

// ---------------------------------------------------------------------------------------------
// Workbooks saved by a spreadsheet program as XLS and as XLSX from the same source, with their
// formulas computed: both must give the same positions.

std::string position_text(const Position& p) {
    const std::string datum = p.datum ? iso_datum(*p.datum) : "-";
    const std::string betrag = std::to_string(p.betrag_cent);
    std::string out;
    for (std::string_view teil :
         {p.anbieter.sicht(), p.zeitraum.sicht(), p.provisionsart.sicht(), p.kennung.sicht(),
          std::string_view(datum), p.rufnummer.sicht(), p.imei.sicht(), p.geraet.sicht(),
          p.vorname.sicht(), p.name.sicht(), p.tarif.sicht(), std::string_view(betrag),
          p.netz.sicht(), p.dienst.sicht(), p.aktionscode.sicht()})
        (out += teil) += '|';
    out.pop_back();
    return out;
}

TEST(XlsZwillinge, GleichePositionenWieDieXlsxMappe) {
    const std::vector<std::pair<std::string, std::string>> paare = {
        {"xls_formeln.xls", "xls_formeln.xlsx"},
        {"xls_formeln_biff7.xls", "xls_formeln.xlsx"},
        {"xls_1904_freenet.xls", "xls_1904_freenet.xlsx"},
        {"xls_diagramme.xls", "xls_diagramme.xlsx"},
        {"xls_vodafone_all.xls", "vodafone_all.xlsx"},
    };
    for (const auto& [xls, xlsx] : paare) {
        const auto a = lies_datei(fixtures / xls);
        const auto z = lies_datei(fixtures / xlsx);
        EXPECT_EQ(a.format, z.format) << xls;
        EXPECT_EQ(a.warnungen, z.warnungen) << xls;
        ASSERT_EQ(a.positionen.size(), z.positionen.size()) << xls;
        ASSERT_FALSE(a.positionen.empty()) << xls;
        for (std::size_t i = 0; i < a.positionen.size(); ++i)
            EXPECT_EQ(position_text(a.positionen[i]), position_text(z.positionen[i])) << xls;
    }
    // What the formulas computed, as the positions carry it.
    const auto formeln = lies_datei(fixtures / "xls_formeln.xls").positionen;
    ASSERT_EQ(formeln.size(), 4u);
    EXPECT_EQ(position_text(formeln[0]),
              "freenet|2026.10.01-2026.10.07|SIM-Karten|111|2026-10-05|01601111111|||Jürgen|Müßig|"
              "Allnet Flat|800|||");
    EXPECT_EQ(formeln[1].betrag_cent, 333);
    EXPECT_EQ(formeln[2].provisionsart, "Aktivierung");
    EXPECT_EQ(formeln[2].kennung, "113");
    EXPECT_EQ(formeln[3].betrag_cent, -1250);
    EXPECT_EQ(formeln[2].datum, Datum(2026y / October / 7));
}

TEST(XlsLesen, FormelergebnisseLangeTexteUndUmlaute) {
    std::string lang;
    for (int i = 0; i < 9000; ++i) lang += "ä";
    for (std::string datei : {"xls_formeln.xls", "xls_formeln_biff7.xls"}) {
        BlattSammler s;
        lies_xls(fixtures / datei, s);
        ASSERT_EQ(s.blaetter.size(), 1u) << datei;
        const auto& z = s.blaetter[0].zeilen;
        ASSERT_EQ(z.size(), 7u) << datei;
        for (const auto& zeile : z) EXPECT_EQ(zeile.size(), 13u) << datei;
        EXPECT_EQ(z[3][1], Zelle{std::string("SIM-Karten")}) << datei;  // text formula
        EXPECT_EQ(z[3][2], Zelle{111.0}) << datei;                      // number formula
        EXPECT_EQ(z[3][4], zeitpunkt(2026y / October / 5)) << datei;    // DATE() as a date
        EXPECT_EQ(z[3][7], Zelle{std::string("Müßig")}) << datei;
        EXPECT_EQ(z[3][9], Zelle{8.0}) << datei;
        EXPECT_EQ(z[3][10], Zelle{lang}) << datei;             // longer than one record
        EXPECT_EQ(z[3][11], Zelle{std::int64_t{1}}) << datei;  // =1>0
        EXPECT_EQ(z[3][12], Zelle{}) << datei;                 // =1/0: an error is no value
        EXPECT_EQ(z[4][3], Zelle{std::string("0816")}) << datei;
        EXPECT_EQ(z[4][6], Zelle{std::string("Zoë")}) << datei;
        EXPECT_EQ(z[4][11], Zelle{std::int64_t{0}}) << datei;
        EXPECT_EQ(z[5][2], Zelle{std::string("113")}) << datei;
        EXPECT_EQ(z[5][3], Zelle{std::string()}) << datei;
    }
}

// ---------------------------------------------------------------------------------------------
// Workbooks built record by record.

namespace b = test::biff;

std::filesystem::path mappe_schreiben(const TempOrdner& ordner, const std::string& strom,
                                      const std::string& name = "test.xls",
                                      std::string_view stromname = "Workbook") {
    return schreiben(ordner, name, b::verbund(strom, stromname));
}

// Number formats: XF 0 plain, 1 built-in date (14), 2 own date-with-time code, 3 own currency
// code with a "d" inside quotes, which is no date.
std::string formate() {
    return b::satz(0x041E, b::u16(164) + b::text8("DD.MM.YYYY hh:mm")) +
           b::satz(0x041E, b::u16(165) + b::text8("#,##0.00 \"EUR und d\"")) +
           b::satz(0x00E0, b::u16(0) + b::u16(0)) + b::satz(0x00E0, b::u16(0) + b::u16(14)) +
           b::satz(0x00E0, b::u16(0) + b::u16(164)) + b::satz(0x00E0, b::u16(0) + b::u16(165));
}

TEST(XlsAufbau, DiagrammeUndDieBlattgroesseAlsHinweis) {
    // A chart sheet first, a worksheet whose dimension record claims one cell and which embeds
    // a chart substream with records that look like cells, and a chart sheet only its BOF
    // record marks as one.
    const std::string daten =
        b::satz(0x0200, b::u32(0) + b::u32(1) + b::u16(0) + b::u16(1) + b::u16(0)) +
        b::label(0, 0, "Kopf") + b::bof(0x0020) + b::zahl(7, 9, 99.0) + b::bof(0x0020) + b::eof() +
        b::zahl(8, 9, 98.0) + b::eof() + b::zahl(2, 3, 4.5);
    TempOrdner ordner;
    BlattSammler s;
    lies_xls(mappe_schreiben(ordner, b::mappe("", {{"Diagramm", b::zahl(0, 0, 1.0), 0x0020, 2},
                                                   {" Daten ", daten},
                                                   {"Versteckt", b::zahl(0, 0, 1.0), 0x0020, 0}})),
             s);
    ASSERT_EQ(s.blaetter.size(), 1u);
    EXPECT_EQ(s.blaetter[0].name, "Daten");
    const Zeile leer(4, std::string());
    Zeile kopf = leer, letzte = leer;
    kopf[0] = std::string("Kopf");
    letzte[3] = 4.5;
    EXPECT_EQ(s.blaetter[0].zeilen, (std::vector<Zeile>{kopf, leer, letzte}));
}

TEST(XlsAufbau, GemeinsameTexteUeberFortsetzungssaetze) {
    // String 0 starts compressed (Latin-1) and goes on in UTF-16 in the next record; string 1
    // carries rich-text runs and extension data that run over into a third record; string 2
    // holds a character beyond the basic plane and a lone surrogate; string 3 ends its record
    // on a high surrogate and goes on compressed.
    const std::string s0_anfang =
        b::u16(6) + std::string(1, '\0') + "a" + std::string(1, '\xE9') + "c";
    const std::string s0_rest =
        std::string(1, '\x01') + b::u16(0x00E4) + b::u16(0x20AC) + b::u16(0x4E2D);
    const std::string s1 = b::u16(2) + std::string(1, '\x0C') + b::u16(1) + b::u32(6) + "xy" +
                           std::string(4, 'R') + "E";
    const std::string s1_rest = std::string(5, 'E');
    const std::string s2 = b::u16(4) + std::string(1, '\x01') + b::u16(0xD83D) + b::u16(0xDE00) +
                           b::u16(0xDC00) + b::u16('z');
    const std::string s3 = b::u16(3) + std::string(1, '\x01') + b::u16(0xD83D);
    const std::string s3_rest = std::string(1, '\0') + "\xE9z";
    const std::string sst = b::satz(0x00FC, b::u32(4) + b::u32(4) + s0_anfang) +
                            b::satz(0x003C, s0_rest + s1) + b::satz(0x003C, s1_rest + s2 + s3) +
                            b::satz(0x003C, s3_rest);
    auto sst_zelle = [](unsigned spalte, std::uint32_t nr) {
        return b::satz(0x00FD, b::zelle(0, spalte) + b::u32(nr));
    };
    TempOrdner ordner;
    BlattSammler s;
    lies_xls(mappe_schreiben(ordner, b::mappe(sst, {{"T", sst_zelle(0, 0) + sst_zelle(1, 1) +
                                                              sst_zelle(2, 2) + sst_zelle(3, 3)}})),
             s);
    ASSERT_EQ(s.blaetter.size(), 1u);
    EXPECT_EQ(s.blaetter[0].zeilen.at(0),
              (Zeile{std::string("aécä€中"), std::string("xy"), std::string("😀\uFFFDz"),
                     std::string("\uFFFDéz")}));

    // A reference beyond the table, and a table whose last string is cut off.
    EXPECT_THROW_MSG(
        lies_xls(mappe_schreiben(ordner, b::mappe(sst, {{"T", sst_zelle(0, 4)}}), "verweis.xls"),
                 *std::make_unique<BlattSammler>()),
        ImportFehler, beschaedigt("verweis.xls"));
    const std::string abgeschnitten = b::satz(0x00FC, b::u32(1) + b::u32(1) + s0_anfang);
    EXPECT_THROW_MSG(
        lies_xls(mappe_schreiben(ordner, b::mappe(abgeschnitten, {{"T", ""}}), "kurz.xls"),
                 *std::make_unique<BlattSammler>()),
        ImportFehler, beschaedigt("kurz.xls"));
}

TEST(XlsAufbau, FormelnZahlenUndDatumsformate) {
    const std::string zellen =
        // A text result whose STRING record follows after a shared-formula record.
        b::formel(0, 0, b::formel_ergebnis(0)) + b::satz(0x04BC, std::string(10, '\0')) +
        b::satz(0x0207, b::text8("Ergebnis")) +
        // A text result without its STRING record stays empty; a stray STRING changes nothing.
        b::formel(0, 1, b::formel_ergebnis(0)) + b::zahl(0, 2, 1.0) +
        b::satz(0x0207, b::text8("verirrt")) + b::formel(0, 3, b::formel_ergebnis(1, 1)) +
        b::formel(0, 4, b::formel_ergebnis(2, 7)) + b::formel(0, 5, b::formel_ergebnis(3)) +
        b::formel(0, 6, b::f64(46300.5), 2) +
        // Booleans and errors as cells; RK and MULRK numbers; dates by format.
        b::satz(0x0205, b::zelle(1, 0) + std::string("\x01\x00", 2)) +
        b::satz(0x0205, b::zelle(1, 1) + std::string("\x07\x01", 2)) +
        b::satz(0x027E, b::zelle(1, 2) + b::u32((12345u << 2) | 3)) +
        b::satz(0x00BD, b::u16(1) + b::u16(3) + b::u16(0) + b::u32((7u << 2) | 2) + b::u16(1) +
                            b::u32((46300u << 2) | 2) + b::u16(4)) +
        b::zahl(1, 5, 46300.25, 3) + b::zahl(1, 6, 0.5, 1) +
        // A cell given twice keeps the later value.
        b::zahl(2, 0, 1.0) + b::zahl(2, 0, 2.0);
    TempOrdner ordner;
    BlattSammler s;
    lies_xls(mappe_schreiben(ordner, b::mappe(formate(), {{"F", zellen}})), s);
    const auto& z = s.blaetter.at(0).zeilen;
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[0], (Zeile{std::string("Ergebnis"), std::string(), 1.0, std::int64_t{1}, Zelle{},
                           std::string(), zeitpunkt(2026y / October / 5, 12)}));
    EXPECT_EQ(z[1], (Zeile{std::int64_t{1}, Zelle{}, 123.45, 7.0, zeitpunkt(2026y / October / 5),
                           46300.25, zeitpunkt(1899y / December / 31, 12)}));
    EXPECT_EQ(z[2][0], Zelle{2.0});

    // A date-formatted number far outside the calendar.
    EXPECT_THROW_MSG(
        lies_xls(mappe_schreiben(ordner, b::mappe(formate(), {{"F", b::zahl(4, 27, 1e12, 1)}}),
                                 "datum.xls"),
                 *std::make_unique<BlattSammler>()),
        ImportFehler,
        "„datum.xls“ ist beschädigt: die Zelle AB5 im Blatt „F“ enthält 1000000000000.0 "
        "statt eines gültigen Datums.");
}

// Excel, gnumeric and LibreOffice write a sheet's cells row by row; a sheet whose rows go back
// is collected and sorted first. Both give the same rows: gaps as empty rows, every row as wide
// as the widest, a cell given twice with its later value.
TEST(XlsAufbau, ZeilenweiseUndDurcheinanderGleich) {
    const std::string a = b::label(0, 0, "Kopf"), z1 = b::zahl(1, 0, 1.0), z3 = b::zahl(3, 5, 3.0),
                      z3b = b::label(3, 1, "drei");
    const std::vector<Zeile> erwartet{
        {std::string("Kopf"), std::string(), std::string(), std::string(), std::string(),
         std::string()},
        {1.0, std::string(), std::string(), std::string(), std::string(), std::string()},
        Zeile(6, std::string()),
        {std::string(), std::string("drei"), std::string(), std::string(), std::string(), 3.0}};
    TempOrdner ordner;
    for (const auto& [name, zellen] : std::vector<std::pair<std::string, std::string>>{
             {"zeilenweise", a + z1 + z3 + z3b},
             {"rückwärts", z3 + z3b + z1 + a},
             {"zweimal", b::zahl(0, 0, 9.0) + z1 + a + z3 + z3b}}) {
        BlattSammler s;
        lies_xls(mappe_schreiben(ordner, b::mappe("", {{"B", zellen}}), name + ".xls"), s);
        ASSERT_EQ(s.blaetter.size(), 1u) << name;
        EXPECT_EQ(s.blaetter[0].nummern, (std::vector<std::uint64_t>{1, 2, 3, 4})) << name;
        EXPECT_EQ(s.blaetter[0].zeilen, erwartet) << name;
    }

    // A sheet read row by row stops where its reader stops: a damaged cell further down is never
    // read. Collected out of order, the damage is found before any row goes out.
    const std::string kaputt = b::zahl(5, 0, 1e12, 1);
    BlattSammler erste(1);
    lies_xls(mappe_schreiben(ordner, b::mappe(formate(), {{"B", a + z1 + kaputt}}), "a.xls"),
             erste);
    EXPECT_EQ(erste.blaetter.at(0).zeilen.size(), 1u);
    BlattSammler durcheinander(1);
    EXPECT_THROW(
        lies_xls(mappe_schreiben(ordner, b::mappe(formate(), {{"B", z1 + a + kaputt}}), "b.xls"),
                 durcheinander),
        ImportFehler);
    EXPECT_TRUE(durcheinander.blaetter.empty());
}

TEST(XlsAufbau, RkZahlen) {
    const std::vector<std::pair<std::uint32_t, double>> faelle = {
        {(5u << 2) | 2, 5.0},        {(static_cast<std::uint32_t>(-3) << 2) | 2, -3.0},
        {(12345u << 2) | 3, 123.45}, {0x3FF00000u, 1.0},  // upper bits of the double 1.0
        {0x3FF00000u | 1, 0.01},                          // ... divided by 100
        {0xC0240000u, -10.0},
    };
    for (const auto& [rk, wert] : faelle) EXPECT_EQ(xls::rk_zahl(rk), wert) << rk;
}

TEST(XlsAufbau, Excel95MitCodepage) {
    // BIFF5: the stream is named Book, texts are 8-bit in the workbook's code page.
    auto biff5 = [](unsigned codepage) {
        const std::string label = b::satz(0x0204, b::zelle(0, 0) + b::u16(4) + "\x80\xE4\xDF!");
        return b::mappe(b::satz(0x0042, b::u16(codepage)) + b::satz(0x0022, b::u16(1)) +
                            b::satz(0x00E0, b::u16(0) + b::u16(0)) +
                            b::satz(0x00E0, b::u16(0) + b::u16(14)),
                        {{"Gr\xF6\xDF"
                          "e",
                          label + b::zahl(0, 1, 0.0, 1)}},
                        false);
    };
    TempOrdner ordner;
    BlattSammler s;
    lies_xls(mappe_schreiben(ordner, biff5(1252), "95.xls", "Book"), s);
    lies_xls(mappe_schreiben(ordner, biff5(28591), "95.xls", "Book"), s);
    ASSERT_EQ(s.blaetter.size(), 2u);
    EXPECT_EQ(s.blaetter[0].name, "Größe");
    // 1904 system: day 0 is 1904-01-01.
    EXPECT_EQ(s.blaetter[0].zeilen.at(0),
              (Zeile{std::string("€äß!"), zeitpunkt(1904y / January / 1)}));
    EXPECT_EQ(s.blaetter[1].zeilen.at(0)[0], Zelle{std::string("\u0080äß!")});
}

TEST(XlsAufbau, GrosserStromAusserhalbDesMiniStreams) {
    std::string zellen;
    for (unsigned r = 0; r < 400; ++r) zellen += b::zahl(r, 0, r);
    const std::string strom = b::mappe("", {{"Viele", zellen}});
    ASSERT_GE(strom.size(), 4096u);
    TempOrdner ordner;
    BlattSammler s;
    lies_xls(mappe_schreiben(ordner, strom), s);
    ASSERT_EQ(s.blaetter.at(0).zeilen.size(), 400u);
    EXPECT_EQ(s.blaetter[0].zeilen[399], Zeile{399.0});

    // Sectors in file order are read in place, others gathered: the same rows either way.
    BlattSammler rueckwaerts;
    lies_xls(schreiben(ordner, "rueckwaerts.xls", b::verbund(strom, "Workbook", true)),
             rueckwaerts);
    EXPECT_EQ(rueckwaerts.blaetter.at(0).zeilen, s.blaetter[0].zeilen);

    // A file that ends inside the stream's last sector is refused.
    std::string kurz = b::verbund(strom);
    kurz.erase(kurz.size() - 412);
    EXPECT_THROW_MSG(
        lies_xls(schreiben(ordner, "kurz.xls", kurz), *std::make_unique<BlattSammler>()),
        ImportFehler, beschaedigt("kurz.xls"));
}

TEST(XlsAufbau, BeschaedigteSaetze) {
    const std::string ok = b::zahl(0, 0, 1.0);
    // The sheet list's first record follows the workbook's BOF; its offset field comes first.
    std::string ausserhalb = b::mappe("", {{"A", ok}});
    ausserhalb.replace(b::bof(5).size() + 4, 4, b::u32(1'000'000));
    std::string kein_bof = b::mappe("", {{"A", ok}});
    kein_bof.replace(kein_bof.rfind(b::bof(0x10)), 2, b::u16(0x0203));
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {"spalte.xls", b::mappe("", {{"A", b::zahl(0, 256, 1.0)}})},
        {"satzlaenge.xls", b::mappe("", {{"A", ok + b::u16(0x0203) + b::u16(500) + "xx"}})},
        {"mulrk.xls", b::mappe("", {{"A", b::satz(0x00BD, b::u16(0) + b::u16(0) + b::u16(0) +
                                                              b::u32(2) + b::u16(4))}})},
        {"blattanfang.xls", ausserhalb},
        {"kein_bof.xls", kein_bof},
        {"version.xls", b::mappe("", {{"A", ok}}).replace(4, 2, b::u16(0x0400))},
    };
    TempOrdner ordner;
    for (const auto& [name, strom] : faelle)
        EXPECT_THROW_MSG(
            lies_xls(mappe_schreiben(ordner, strom, name), *std::make_unique<BlattSammler>()),
            ImportFehler, beschaedigt(name));
}

TEST(XlsAufbau, Grenzen) {
    BlattSammler s;
    EXPECT_THROW_MSG(xls::lies(fixtures / "xls_gemischt.xls", s, {.zellen = 50}), ImportFehler,
                     "„xls_gemischt.xls“ ist zu groß oder beschädigt (zu viele Zellen).");
    EXPECT_THROW_MSG(
        xls::lies(fixtures / "xls_gemischt.xls", s, {.datei_bytes = 4096}), ImportFehler,
        "„xls_gemischt.xls“ ist zu groß oder beschädigt (Datei größer als 4096 Bytes).");
    // A single cell far down and right is delivered as a full rectangle of empty text.
    TempOrdner ordner;
    BlattSammler weit;
    xls::lies(mappe_schreiben(ordner, b::mappe("", {{"W", b::zahl(999, 255, 1.0)}})), weit, {});
    ASSERT_EQ(weit.blaetter.at(0).zeilen.size(), 1000u);
    EXPECT_EQ(weit.blaetter[0].zeilen[0], Zeile(256, std::string()));
    EXPECT_EQ(weit.blaetter[0].zeilen[999][255], Zelle{1.0});
}

}  // namespace
}  // namespace kelvaro::importer
