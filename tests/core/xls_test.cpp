// The XLS reader: cell values of every kind, sheets in order, both date systems, the FreeXL
// date text mapped back to the calendar, and damaged files rejected before FreeXL sees them.
#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/xls.h>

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
        1.0,                                      // TRUE
        0.0,                                      // FALSE
    };
    EXPECT_EQ(werte.zeilen[1], erwartet);
    EXPECT_EQ(werte.zeilen[2],
              (Zeile{std::string("nach Lücke"), std::string(), 170.0, std::string(), std::string(),
                     std::string(), std::string(), std::string(), std::string()}));
    // FreeXL writes 2100-02-29 for this day; the reader corrects its leap-year rule.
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
    // Files from fuzzing on which FreeXL read outside its buffers or leaked memory.
    for (std::string name : {"xls_kaputt_verzeichnis.xls", "xls_kaputt_blattanfang.xls"})
        EXPECT_THROW_MSG(lies_xls(fixtures / name, *std::make_unique<BlattSammler>()), ImportFehler,
                         beschaedigt(name));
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

TEST(XlsLesen, FehlendeDatei) {
    TempOrdner ordner;
    EXPECT_THROW_MSG(lies_xls(ordner.pfad() / "fehlt.xls", *std::make_unique<BlattSammler>()),
                     ImportFehler,
                     "„fehlt.xls“ kann nicht gelesen werden: Die Datei existiert nicht.");
}

struct DatumsFall {
    std::string text;
    xls::DatumsArt art;
    bool system_1904;
    Zelle erwartet;
};

TEST(XlsDatum, FreeXlTextWirdZumKalendertag) {
    using enum xls::DatumsArt;
    const std::vector<DatumsFall> faelle = {
        {"2026-10-05", datum, false, zeitpunkt(2026y / October / 5)},
        {"2026-10-05 14:30:15", datum_zeit, false, zeitpunkt(2026y / October / 5, 14, 30, 15)},
        {"2026-10-05 24:00:00", datum_zeit, false, zeitpunkt(2026y / October / 6)},
        {"1900-01-01", datum, false, zeitpunkt(1900y / January / 1)},
        {"1900-02-28", datum, false, zeitpunkt(1900y / February / 28)},
        {"1900-02-29", datum, false, std::string("1900-02-29")},  // Excel's fictitious day
        {"1900-03-01", datum, false, zeitpunkt(1900y / March / 1)},
        {"2100-02-28", datum, false, zeitpunkt(2100y / February / 28)},
        {"2100-02-29", datum, false, zeitpunkt(2100y / March / 1)},
        {"2100-03-01", datum, false, zeitpunkt(2100y / March / 2)},
        {"1904-01-02", datum, true, zeitpunkt(1904y / January / 2)},
        {"2100-02-29", datum, true, zeitpunkt(2100y / March / 1)},
        {"08:15:00", zeit, false, zeitpunkt(1899y / December / 31, 8, 15)},
        {"08:15:00", zeit, true, zeitpunkt(1904y / January / 1, 8, 15)},
        // FreeXL counts 2100, 2200, ... as leap years: its 9999-11-01 is the last real day.
        {"9999-11-01", datum, false, zeitpunkt(9999y / December / 31)},
        {"9999-11-02", datum, false, std::string("9999-11-02")},
        {"2026-13-01", datum, false, std::string("2026-13-01")},
        {"2026-02-30", datum, false, std::string("2026-02-30")},
        {"1899-12-31", datum, false, std::string("1899-12-31")},
        {"2026-10-05 12:61:00", datum_zeit, false, std::string("2026-10-05 12:61:00")},
        {"2026-10-05x", datum, false, std::string("2026-10-05x")},
        {"", zeit, false, std::string()},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(xls::datum_zelle(f.text, f.art, f.system_1904), f.erwartet) << f.text;
}

}  // namespace
}  // namespace kelvaro::importer
