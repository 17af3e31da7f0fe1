#include <kelvaro/importer.h>
#include <kelvaro/importer/datei_lesen.h>

#include <kelvaro/text.h>

#include <pruefen.h>
#include <xlsxwriter.h>

#include <fstream>

using namespace kelvaro;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

const fs::path FIXTURES = KELVARO_FIXTURES;

const char* const NICHT_GEFUNDEN =
    "“ wurde keine bekannte Provisionsliste gefunden.\nErwartet wird eine freenet-Abrechnung "
    "(Spalten Verguetungsart/Unterhaendler/Betrag) oder eine Vodafone/Euronics-Abrechnung "
    "(Spalten Anschaltdatum/Artikelbezeichnung/Vo-Nr).";

fs::path schreiben(const fs::path& pfad, const std::string& inhalt) {
    std::ofstream(pfad, std::ios::binary) << inhalt;
    return pfad;
}

Datum d(int j, unsigned m, unsigned t) {
    return year{j} / month{m} / day{t};
}

}  // namespace

// A file is read whole, whatever its size: empty, small, larger than one piece read and with
// every byte value; and where the system tells no size (a file of /proc), by reading on.
TEST(DateiInhalt, GanzeDatei) {
    test::TempOrdner ordner;
    std::string gross;
    for (int i = 0; i < 300000; ++i) gross += static_cast<char>(i * 7 % 256);
    for (const std::string& inhalt : {std::string(), std::string("x"), gross}) {
        const fs::path datei = schreiben(ordner.pfad() / "datei.bin", inhalt);
        EXPECT_EQ(importer::datei_inhalt(datei), inhalt) << inhalt.size();
    }
#ifdef __linux__
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    EXPECT_NE(importer::datei_inhalt("/proc/self/status").find("Name:"), std::string::npos);
#endif
}

// The user sees a carrier as it writes its name; the stored keys stay as they are.
TEST(Anbieter, namenStattSchluessel) {
    const std::pair<std::string_view, std::string_view> faelle[] = {
        {"freenet", "freenet"},
        {"vodafone", "Vodafone"},
        {"freenet+vodafone", "freenet+Vodafone"},
        {"unbekannt+vodafone", "unbekannt+Vodafone"},
        {"–", "–"},
        {"", ""},
    };
    for (const auto& [format, name] : faelle) EXPECT_EQ(format_name(format), name) << format;
    EXPECT_EQ(anbieter_name(VODAFONE), "Vodafone");
    EXPECT_EQ(anbieter_name("o2"), "o2");
    EXPECT_EQ(VODAFONE, "vodafone");
}

TEST(LiesDatei, endungEntscheidetUndWirdKleinGeschrieben) {
    test::TempOrdner ordner;
    const std::string csv = "Zeitraum;Verguetungsart;Unterhaendler;Betrag\nW;A;1;2\n";
    auto erg = lies_datei(schreiben(ordner.pfad() / "LISTE.CSV", csv));
    EXPECT_EQ(erg.datei, "LISTE.CSV");
    EXPECT_EQ(erg.format, "freenet");
    ASSERT_EQ(erg.positionen.size(), 1u);
    EXPECT_EQ(erg.positionen[0].quelle, "LISTE.CSV");
    EXPECT_EQ(lies_datei(schreiben(ordner.pfad() / "liste.txt", csv)).positionen.size(), 1u);

    struct Fall {
        const char* name;
        const char* ext;
    };
    const Fall faelle[] = {{"liste", "(ohne Endung)"},
                           {"liste.PDF", ".pdf"},
                           {".csv", "(ohne Endung)"},
                           {"liste.", "(ohne Endung)"},
                           {"liste.csv.bak", ".bak"}};
    for (const auto& f : faelle)
        EXPECT_THROW_MSG(lies_datei(schreiben(ordner.pfad() / f.name, csv)), ImportFehler,
                         std::string("Dateityp ") + f.ext + " wird nicht unterstützt.");
}

TEST(LiesDatei, csvInWindows1252UndMitBom) {
    for (const char* name : {"freenet_cp1252.csv", "freenet_bom.csv"}) {
        SCOPED_TRACE(name);
        auto erg = lies_datei(FIXTURES / name);
        EXPECT_EQ(erg.format, "freenet");
        ASSERT_EQ(erg.positionen.size(), 2u);
        const auto& p = erg.positionen[0];
        EXPECT_EQ(p.zeitraum, "2026.10.01-2026.10.07");
        EXPECT_EQ(p.kennung, "4711");
        EXPECT_EQ(p.datum, d(2026, 10, 2));
        EXPECT_EQ(p.vorname, "Jörg");
        EXPECT_EQ(p.name, "Müller");
        EXPECT_EQ(p.betrag_cent, 123456);
        EXPECT_EQ(erg.positionen[1].betrag_cent, -500);
        EXPECT_EQ(erg.warnungen,
                  std::vector<std::string>{"1 Position(en) ohne Unterhändler-/VO-Nummer."});
        EXPECT_EQ(p.roh.sicht().substr(0, 14), "{\"Zeitraum\": \"");
    }
}

TEST(LiesDatei, vodafoneNurErsteSeite) {
    auto erg = lies_datei(FIXTURES / "vodafone_all.xlsx");
    EXPECT_EQ(erg.format, "vodafone");
    ASSERT_EQ(erg.positionen.size(), 3u);
    EXPECT_EQ(erg.warnungen,
              std::vector<std::string>{
                  "Nur die erste Seite „All“ übernommen, ignoriert: VF2609, CY202609UM"});
    EXPECT_EQ(erg.positionen[2].zeitraum, "CY202609UM");
    EXPECT_EQ(erg.positionen[0].datum, d(2026, 9, 1));
    EXPECT_EQ(erg.positionen[0].betrag_cent, 1050);
    EXPECT_NE(erg.positionen[0].roh.sicht().find("\"_blatt\": \"All\""), std::string::npos);

    EXPECT_THROW_MSG(lies_datei(FIXTURES / "vodafone_deckblatt.xlsx"), ImportFehler,
                     "Auf der ersten Seite von „vodafone_deckblatt.xlsx“ wurde keine "
                     "Vodafone-Abrechnung gefunden.");
}

TEST(LiesDatei, freenetAufZweiBlaettern) {
    auto erg = lies_datei(FIXTURES / "freenet_zwei_blaetter.xlsx");
    EXPECT_EQ(erg.format, "freenet");
    EXPECT_TRUE(erg.warnungen.empty());
    ASSERT_EQ(erg.positionen.size(), 4u);
    const auto& p = erg.positionen;
    EXPECT_EQ(p[0].datum, d(2026, 10, 2));
    EXPECT_EQ(p[0].betrag_cent, 1250);
    EXPECT_EQ(p[0].rufnummer, "01511234567");
    EXPECT_EQ(p[1].kennung, "815");  // from Haendlernummer, a number cell
    EXPECT_EQ(p[1].datum, d(2026, 10, 5));
    EXPECT_EQ(p[1].rufnummer, "15112345678");
    EXPECT_EQ(p[1].betrag_cent, -800);
    EXPECT_EQ(p[3].datum, d(2026, 10, 9));
    EXPECT_EQ(p[3].betrag_cent, 3000);
    EXPECT_EQ(p[3].zeitraum, "2026.10.08-2026.10.14");
    EXPECT_NE(p[3].roh.sicht().find("\"_blatt\": \"KW41\""), std::string::npos);
}

TEST(LiesDatei, ohneBekannteTabelle) {
    test::TempOrdner ordner;
    const std::string faelle[] = {
        "", "Name;Betrag\nUte;5\n",
        "Zeitraum;Verguetungsart;Unterhaendler;Betrag\n;;;\n\n",  // header without data rows
    };
    for (const auto& inhalt : faelle)
        EXPECT_THROW_MSG(lies_datei(schreiben(ordner.pfad() / "x.csv", inhalt)), ImportFehler,
                         std::string("In „x.csv") + NICHT_GEFUNDEN);
}

TEST(LiesDatei, fehlerBeimLesenErreichenDenAufrufer) {
    test::TempOrdner ordner;
    EXPECT_THROW(lies_datei(ordner.pfad() / "fehlt.csv"), ImportFehler);
    EXPECT_THROW(lies_datei(schreiben(ordner.pfad() / "text.xlsx", "kein zip")), ImportFehler);
    EXPECT_THROW(lies_datei(schreiben(ordner.pfad() / "text.xls", "kein biff")), ImportFehler);
    auto schlecht =
        schreiben(ordner.pfad() / "betrag.csv",
                  "Zeitraum;Verguetungsart;Unterhaendler;Betrag\nW;A;1;2\nW;A;1;zwei\n");
    EXPECT_THROW_MSG(lies_datei(schlecht), UngueltigerWert,
                     "Zeile 3, Spalte „Betrag“: Ungültiger Betrag: 'zwei'");
}

// One amount that cannot be read refuses the whole file (nothing of it is imported) and names
// its place as the user finds it: the row of the file (of the sheet in a workbook, with the
// sheet's name) and the column's header. Corrected, the same file is read whole, its footer
// passed over without a word.
TEST(LiesDatei, ungueltigerBetragNenntZeileUndSpalte) {
    test::TempOrdner ordner;
    const fs::path kaputt = FIXTURES / "freenet_betrag_kaputt.csv";
    EXPECT_THROW_MSG(lies_datei(kaputt), UngueltigerWert,
                     "Zeile 7, Spalte „Betrag“: Ungültiger Betrag: '1O,00'");

    std::string inhalt = test::datei_inhalt(kaputt);
    inhalt.replace(inhalt.find("1O,00"), 5, "10,00");
    const auto erg = lies_datei(schreiben(ordner.pfad() / "korrigiert.csv", inhalt));
    ASSERT_EQ(erg.positionen.size(), 7u);
    EXPECT_EQ(erg.positionen[4].betrag_cent, -4000);  // a statement's "40,00-" stays negative
    EXPECT_EQ(erg.positionen[5].betrag_cent, 1000);
    EXPECT_TRUE(erg.warnungen.empty()) << erg.warnungen.front();

    // A workbook: the header below a title row, the amount a text cell of the sheet "All".
    const fs::path mappe = ordner.pfad() / "vodafone.xlsx";
    {
        lxw_workbook* wb = workbook_new(text::utf8_aus_pfad(mappe).c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "All");
        const std::vector<std::vector<const char*>> zeilen = {
            {"Provisionsabrechnung September"},
            {"Abrechnungslauf", "Anschaltdatum", "Artikelbezeichnung", "Vo-Nr", "Prämie in EUR"},
            {"VF2609", "01.09.2026", "Red M", "VO100", "10,50"},
            {"VF2609", "02.09.2026", "Red L", "VO100", "1O,00"},
        };
        for (std::size_t r = 0; r < zeilen.size(); ++r)
            for (std::size_t c = 0; c < zeilen[r].size(); ++c)
                worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                       zeilen[r][c], nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    EXPECT_THROW_MSG(lies_datei(mappe), UngueltigerWert,
                     "Blatt „All“, Zeile 4, Spalte „Prämie in EUR“: Ungültiger Betrag: '1O,00'");
}

TEST(LiesDatei, gleicherInhaltGleicherFingerabdruck) {
    test::TempOrdner ordner;
    const std::string csv = "Zeitraum;Verguetungsart;Unterhaendler;Betrag\nW;A;1;2\n";
    auto a = lies_datei(schreiben(ordner.pfad() / "a.csv", csv));
    auto b = lies_datei(schreiben(ordner.pfad() / "b.csv", csv));
    EXPECT_EQ(a.sha256, b.sha256);
    EXPECT_EQ(a.sha256, "ff3a91406db2420ac60dda5fb7d293a0e20b4bda47e9a72b40713b51c413f031");
    auto c = lies_datei(schreiben(ordner.pfad() / "c.csv", csv + "\n"));
    EXPECT_NE(a.sha256, c.sha256);

    // Larger than one 64 KiB piece.
    std::string gross = "Zeitraum;Verguetungsart;Unterhaendler;Betrag\n";
    for (int i = 0; i < 10000; ++i) gross += "W;A;1;2\n";
    auto g = lies_datei(schreiben(ordner.pfad() / "gross.csv", gross));
    EXPECT_EQ(g.positionen.size(), 10000u);
    EXPECT_EQ(g.sha256, "cf8df6b52aaa1276ef585dbaec75a9355cf4af05878e10e48af1c108cd781813");
}

TEST(LiesDatei, kopfZuTiefUndLeerzeilenLueckenKurzeUndLangeZeilen) {
    EXPECT_THROW_MSG(lies_datei(FIXTURES / "freenet_kopf_zeile41.csv"), ImportFehler,
                     std::string("In „freenet_kopf_zeile41.csv") + NICHT_GEFUNDEN);

    auto erg = lies_datei(FIXTURES / "freenet_luecken.csv");
    ASSERT_EQ(erg.positionen.size(), 4u);  // the row after 21 empty lines is not read
    const auto& p = erg.positionen;
    EXPECT_EQ(p[0].tarif, "links");
    EXPECT_EQ(
        p[0].roh,
        "{\"Zeitraum\": \"W\", \"Verguetungsart\": \"Aktivierung\", \"Unterhaendler\": \"1\", "
        "\"Betrag\": \"1,00\", \"Tarif\": \"links\", \"TARIF\": \"rechts\"}");
    EXPECT_EQ(p[1].provisionsart, "Kurz");
    EXPECT_EQ(p[1].betrag_cent, 0);
    EXPECT_EQ(p[1].roh,
              "{\"Zeitraum\": \"W\", \"Verguetungsart\": \"Kurz\", \"Unterhaendler\": \"2\"}");
    EXPECT_EQ(p[2].betrag_cent, 300);
    EXPECT_EQ(p[2].roh.sicht().find("zuviel"), std::string::npos);
    EXPECT_EQ(p[3].provisionsart, "Nach 20 Leerzeilen");
}

// A row that holds something but neither commission type nor amount is skipped, and the report
// names it by its row number in the file; many such rows name the first five and count the rest.
TEST(LiesDatei, zeileOhneBetragWirdGenannt) {
    test::TempOrdner ordner;
    const std::string kopf = "Zeitraum;Verguetungsart;Unterhaendler;Betrag;Kundename\n";
    struct Fall {
        std::string zeilen;
        std::size_t positionen;
        std::vector<std::string> warnungen;
    };
    const Fall faelle[] = {
        {"W;A;1;2;X\n;;;;\nW;;1;;Meier\n", 1, {"Zeile 4 ohne Betrag übersprungen"}},
        {"W;A;1;2;X\n;;7;;\n;;8;;\n", 1, {"Zeilen 3, 4 ohne Betrag übersprungen"}},
        {"W;A;1;2;X\n;;1;;\n;;2;;\n;;3;;\n;;4;;\n;;5;;\n;;6;;\n;;7;;\n",
         1,
         {"Zeilen 3, 4, 5, 6, 7 und 2 weitere ohne Betrag übersprungen"}},
        // A row with an amount but no type, or a type but no amount, is read, not skipped.
        {"W;A;1;2;X\nW;;1;5;\nW;B;1;;\n", 3, {}},
        // A row of nothing but one text that is no amount is a note, no data row: passed over
        // without a word. A lone number may be a misplaced amount: still named.
        {"W;A;1;2;X\n\nErstellt am 15.10.2026\n", 1, {}},
        {"W;A;1;2;X\n;;;;Seite 1 von 1\n;;7;;\n", 1, {"Zeile 4 ohne Betrag übersprungen"}},
        {"W;A;1;2;X\n\"Summe\";;;;\nW;;1;;Meier\n", 1, {"Zeile 4 ohne Betrag übersprungen"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeilen);
        const auto erg = lies_datei(schreiben(ordner.pfad() / "liste.csv", kopf + f.zeilen));
        EXPECT_EQ(erg.positionen.size(), f.positionen);
        EXPECT_EQ(erg.warnungen, f.warnungen);
    }
    // A lone text in the amount column is read as an amount: one that is none refuses the file.
    EXPECT_THROW_MSG(
        lies_datei(schreiben(ordner.pfad() / "liste.csv", kopf + "W;A;1;2;X\n;;;Summe folgt;\n")),
        UngueltigerWert, "Zeile 3, Spalte „Betrag“: Ungültiger Betrag: 'Summe folgt'");
}
