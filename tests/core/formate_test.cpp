/*
 * Tests the importer's table reading: how cells fold into column keys and turn into trimmed text
 * and dates, how a header row is found below title rows, and how the rows under it become
 * positions. Most tests build rows by hand and pass them through lesen, which calls
 * _tabellen_aus_rows with the file name "liste.csv", so each position's quelle can be checked. A
 * value that cannot be read throws UngueltigerWert, and the message names the sheet, row and
 * column. A table without a known header gives an empty result.
 */
#include <kelvaro/importer/formate.h>

#include <pruefen.h>

using namespace kelvaro;
using namespace kelvaro::importer;
using namespace std::chrono;

namespace {

// Wraps a literal as a text cell, so each table below reads as t(...) cells beside number, date,
// boolean and empty cells.
Zelle t(const char* s) {
    return std::string(s);
}
// A default cell, kept apart from t(""); the tests expect both to fold to "" and to read as no
// date.
const Zelle LEER{};
const Zeile LEER_ZEILE{};

Datum d(int j, unsigned m, unsigned tag) {
    return year{j} / month{m} / day{tag};
}

// Data rows below that give seven cells put the amount under "Betrag", the seventh column, and
// leave "Tarif" missing.
const Zeile FREENET_KOPF{t("Zeitraum"),       t("Verguetungsart"), t("Unterhaendler"),
                         t("Haendlernummer"), t("Aktiv"),          t("Rufnummer"),
                         t("Betrag"),         t("Tarif")};

// Returns an empty list both when no header is found and when the header has no data rows; tests
// that must tell these apart call _tabellen_aus_rows directly.
Positionen lesen(const std::vector<Zeile>& rows, const std::string& blatt = "") {
    auto erg = _tabellen_aus_rows(rows, "liste.csv", blatt);
    if (!erg) return {};
    return std::move(erg->positionen);
}

}  // namespace

// Folding lowercases, turns umlauts into ae/oe/ue and ß or ẞ into ss, and drops spaces, hyphens,
// underscores, the no-break space and the replacement character. Greek letters are lowercased but
// kept. Number and boolean cells fold too: zero, 0.0 and false give "", and 2026.0 gives "20260",
// unlike the integer 2026.
TEST(Norm, faltetSpaltennamen) {
    struct Fall {
        Zelle eingabe;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {t("Vo-Nr"), "vonr"},
        {t("IMEI_SN"), "imeisn"},
        {t("Prämie in EUR"), "praemieineur"},
        {t("Praemie in EUR"), "praemieineur"},
        {t("Unterhändler"), "unterhaendler"},
        {t("UNTERHÄNDLER"), "unterhaendler"},
        {t("Tarif Key02"), "tarifkey02"},
        {t("TarifKey02"), "tarifkey02"},
        {t("  Größe\u00a0"), "groesse"},
        {t("Verg\ufffdtungsart"), "vergtungsart"},
        {t("Straße ẞ"), "strassess"},
        {t("Αριθμός"), "αριθμός"},
        {LEER, ""},
        {t(""), ""},
        {std::int64_t{0}, ""},
        {0.0, ""},
        {false, ""},
        {std::int64_t{2026}, "2026"},
        {2026.0, "20260"},
        {true, "true"},
    };
    for (const auto& f : faelle) EXPECT_EQ(_norm(f.eingabe), f.erwartet) << zelle_text(f.eingabe);
}

// Whole doubles print without a decimal point, even 1e20 in full, and -0.0 prints as "0". Booleans
// print as "True" and dates in ISO form. Text is trimmed of spaces and tabs only at its ends.
TEST(Text, zelleAlsGetrimmterText) {
    struct Fall {
        Zelle eingabe;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {LEER, ""},
        {111.0, "111"},
        {15112345678.0, "15112345678"},
        {1e20, "100000000000000000000"},
        {-0.0, "0"},
        {12.5, "12.5"},
        {std::int64_t{4711}, "4711"},
        {t("  0171 123 \t"), "0171 123"},
        {true, "True"},
        {Datum{d(2026, 10, 5)}, "2026-10-05"},
    };
    for (const auto& f : faelle) EXPECT_EQ(_text(f.eingabe), f.erwartet) << zelle_text(f.eingabe);
}

// Numbers count as day serials from 1899-12-30 and are rounded down: 46023.75 gives 2026-01-01,
// and -0.5 falls to the day before the start. Two-digit years 00–68 go to the 2000s and 69 onward
// to the 1900s. The ISO form with "T", impossible days and hours, three-digit years and slashes
// with a two-digit year all give nullopt.
TEST(Datum, zellenUndTexte) {
    struct Fall {
        Zelle eingabe;
        std::optional<Datum> erwartet;
    };
    const Fall faelle[] = {
        {LEER, std::nullopt},
        {t(""), std::nullopt},
        {t("  "), std::nullopt},
        {Datum{d(2026, 10, 5)}, d(2026, 10, 5)},
        {DatumZeit{local_days{d(2026, 10, 5)} + hours{23}}, d(2026, 10, 5)},
        {std::int64_t{45000}, d(2023, 3, 15)},
        {46023.75, d(2026, 1, 1)},
        {45000.0, d(2023, 3, 15)},
        {0.0, d(1899, 12, 30)},
        {-0.5, d(1899, 12, 29)},
        {t("05.10.2026"), d(2026, 10, 5)},
        {t("5.1.2026"), d(2026, 1, 5)},
        {t("2026-10-05"), d(2026, 10, 5)},
        {t("2026-10-05 14:30:00"), d(2026, 10, 5)},
        {t("2026-10-05   14:30:00"), d(2026, 10, 5)},
        {t("05.10.26"), d(2026, 10, 5)},
        {t("05.10.68"), d(2068, 10, 5)},
        {t("05.10.69"), d(1969, 10, 5)},
        {t("2026.10.05"), d(2026, 10, 5)},
        {t("05/10/2026"), d(2026, 10, 5)},
        {t(" 05.10.2026 "), d(2026, 10, 5)},
        {t("2026-10-05T00:00:00"), std::nullopt},
        {t("31.02.2026"), std::nullopt},
        {t("2026-10-05 25:00:00"), std::nullopt},
        {t("05.10.226"), std::nullopt},
        {t("10/05/26"), std::nullopt},
        {t("demnächst"), std::nullopt},
        {true, std::nullopt},
    };
    for (const auto& f : faelle) EXPECT_EQ(_datum(f.eingabe), f.erwartet) << zelle_text(f.eingabe);
    // Text that is no date gives nullopt, but a number too large or not a number throws.
    EXPECT_THROW(_datum(1e20), UngueltigerWert);
    EXPECT_THROW(_datum(std::int64_t{3'000'000}), UngueltigerWert);  // past the year 9999
    EXPECT_THROW(_datum(std::numeric_limits<double>::quiet_NaN()), UngueltigerWert);
}

// The header is found in the fifth row after a title and empty rows, in any column order and case.
// Unterhändler becomes the kennung, and "12,50" with a decimal comma gives 1250 cents.
TEST(Tabelle, kopfInZeileFuenfUndNichtInZeile41) {
    std::vector<Zeile> rows{{t("freenet Provisionsliste")}, {}, {t("Händler GmbH")}, {}};
    rows.push_back({t("Vergütungsart"), t("Unterhändler"), t("ZEITRAUM"), t("Betrag"), LEER});
    rows.push_back({t("Aktivierung"), t("4711"), t("2026.10.01-2026.10.07"), t("12,50")});
    auto erg = _tabellen_aus_rows(rows, "liste.csv", "");
    ASSERT_TRUE(erg);
    EXPECT_EQ(erg->format->key(), "freenet");
    ASSERT_EQ(erg->positionen.size(), 1u);
    EXPECT_EQ(erg->positionen[0].kennung, "4711");
    EXPECT_EQ(erg->positionen[0].betrag_cent, 1250);
    EXPECT_EQ(erg->positionen[0].zeitraum, "2026.10.01-2026.10.07");

    // Forty title rows push the header to row 41, past the search; with one removed it stands in
    // row 40 and is found.
    std::vector<Zeile> tief(40, Zeile{t("Titel")});
    tief.push_back(FREENET_KOPF);
    tief.push_back({t("W"), t("A"), t("1"), t(""), t(""), t(""), t("1")});
    EXPECT_FALSE(_tabellen_aus_rows(tief, "liste.csv", ""));
    tief.erase(tief.begin());  // now the header is row 40
    EXPECT_TRUE(_tabellen_aus_rows(tief, "liste.csv", ""));
}

TEST(Tabelle, freenetFelder) {
    std::vector<Zeile> rows{
        {t("Zeitraum"), t("Verguetungsart"), t("Unterhaendler"), t("Haendlernummer"), t("Aktiv"),
         t("Rufnummer"), t("IMEI_SN"), t("Geraetename"), t("Kundenvorname"), t("Kundename"),
         t("Tarif"), t("Betrag"), t("Netz"), t("Dienst"), t("Couponcode"), t("Prozent")},
        {t("2026.10.01-2026.10.07"), t("Aktivierung"), t(""), 4711.0, 46023.0, 1511234567.0,
         t("3512345"), t("iPhone"), t("Ute"), t("Kranz"), t("Allnet"), t("8-"), t("D2"), t("Mobil"),
         t("X1"), t("50")},
        {t("2026.10.01-2026.10.07"), t("Aktivierung"), t("0815"), t(""), t("05.10.26"), t(""),
         t(""), t(""), t(""), t(""), t(""), 12.5},
        {t(""), t(""), t("0815"), t(""), t(""), t("017"), t(""), t(""), t(""), t(""), t(""),
         t(" ")},
        {t("Summe"), t(""), t(""), t(""), t(""), t(""), t(""), t(""), t(""), t(""), t(""),
         t("4,50")},
    };
    auto p = lesen(rows);
    ASSERT_EQ(p.size(), 3u);  // the row without type and amount is skipped, the total line is not
    EXPECT_EQ(p[0].anbieter, "freenet");
    // Unterhaendler is empty here, so the kennung comes from Haendlernummer, a number cell printed
    // without fraction.
    EXPECT_EQ(p[0].kennung, "4711");
    EXPECT_EQ(p[0].datum, d(2026, 1, 1));
    EXPECT_EQ(p[0].rufnummer, "1511234567");
    EXPECT_EQ(p[0].imei, "3512345");
    EXPECT_EQ(p[0].geraet, "iPhone");
    EXPECT_EQ(p[0].vorname, "Ute");
    EXPECT_EQ(p[0].name, "Kranz");
    EXPECT_EQ(p[0].tarif, "Allnet");
    // A trailing minus, as in "8-", makes the amount negative: -800 cents.
    EXPECT_EQ(p[0].betrag_cent, -800);
    EXPECT_EQ(p[0].netz, "D2");
    EXPECT_EQ(p[0].dienst, "Mobil");
    EXPECT_EQ(p[0].aktionscode, "X1");
    EXPECT_EQ(p[0].quelle, "liste.csv");
    EXPECT_EQ(p[1].kennung, "0815");
    EXPECT_EQ(p[1].datum, d(2026, 10, 5));
    EXPECT_EQ(p[1].betrag_cent, 1250);
    // The total row has an amount, so it is read as a position, with "Summe" landing in zeitraum.
    EXPECT_EQ(p[2].zeitraum, "Summe");
    EXPECT_EQ(p[2].betrag_cent, 450);
}

// A value that cannot be read ends the reading, naming the sheet (if it has a name), the row and
// the column's header as they stand in the file.
TEST(Tabelle, ungueltigerWertBeendetDasLesenUndNenntDenOrt) {
    const Zeile titel{t("freenet Provisionsliste")};
    const Zeile kopf{t("Zeitraum"), t("Verguetungsart"), t("Unterhaendler"), t(" Aktiv "),
                     t("Betrag")};
    // The header named in a message is trimmed (" Aktiv " shows as „Aktiv“). Row numbers count
    // every row of the file, including the title and empty rows before the header. A boolean
    // amount is named without a quoted value.
    const struct {
        std::vector<Zeile> rows;
        std::string blatt;
        const char* meldung;
    } faelle[] = {
        {{FREENET_KOPF, {t("W"), t("A"), t("1"), t(""), t(""), t(""), t("abc")}},
         "",
         "Zeile 2, Spalte „Betrag“: Ungültiger Betrag: 'abc'"},
        {{titel,
          LEER_ZEILE,
          kopf,
          {t("W"), t("A"), t("1"), t(""), t("2")},
          {t("W"), t("A"), t("1"), t(""), true}},
         "KW41",
         "Blatt „KW41“, Zeile 5, Spalte „Betrag“: Ungültiger Betrag"},
        {{kopf, {t("W"), t("A"), t("1"), std::int64_t{5'000'000}, t("2")}},
         "",
         "Zeile 2, Spalte „Aktiv“: Ungültiges Datum: 5000000"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.meldung);
        EXPECT_THROW_MSG(lesen(f.rows, f.blatt), UngueltigerWert, f.meldung);
    }
}

// The network comes from the Artikelbezeichnung: a name containing otelo in any case gives
// "otelo", even with Cable in it, then Cable gives "Cable", and anything else gives "VF". Rows
// whose premium is empty text or an empty cell are dropped, while 0.0 stays as a position of 0
// cents.
TEST(Tabelle, vodafoneFelderUndNetz) {
    const Zeile kopf{t("Abrechnungslauf"), t("Anschaltdatum"), t("Artikelbezeichnung"), t("Vo-Nr"),
                     t("Kunde"),           t("Rufnummer"),     t("Kartennummer"),       t("Tarif"),
                     t("Tarif Key02"),     t("Text"),          t("Prämie in EUR")};
    auto zeile = [](const char* artikel, Zelle praemie) {
        return Zeile{t("VF2609"),      Datum{d(2026, 9, 3)},
                     t(artikel),       t("VO123"),
                     t("MÜLLER GMBH"), t("0172"),
                     t("8949"),        t("Red"),
                     t("Airtime"),     t("AK"),
                     praemie};
    };
    std::vector<Zeile> rows{kopf,
                            zeile("OTELO Allnet", 40.0),
                            zeile("otelo über Cable", 10.0),
                            zeile("Cable Max", std::int64_t{5}),
                            zeile("Red XL", t("12,34")),
                            zeile("", 0.0),
                            zeile("", t("")),
                            zeile("", LEER)};
    auto p = lesen(rows, "All");
    ASSERT_EQ(p.size(), 5u);
    const char* netze[] = {"otelo", "otelo", "Cable", "VF", "VF"};
    const Cent betraege[] = {4000, 1000, 500, 1234, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].netz, netze[i]) << i;
        EXPECT_EQ(p[i].betrag_cent, betraege[i]) << i;
    }
    EXPECT_EQ(p[0].anbieter, "vodafone");
    EXPECT_EQ(p[0].zeitraum, "VF2609");
    EXPECT_EQ(p[0].provisionsart, "OTELO Allnet");
    EXPECT_EQ(p[0].kennung, "VO123");
    EXPECT_EQ(p[0].datum, d(2026, 9, 3));
    EXPECT_EQ(p[0].name, "MÜLLER GMBH");
    EXPECT_EQ(p[0].imei, "8949");
    EXPECT_EQ(p[0].tarif, "Red");
    EXPECT_EQ(p[0].dienst, "Airtime");
    EXPECT_EQ(p[0].aktionscode, "AK");
    EXPECT_EQ(p[0].geraet, "");
    EXPECT_EQ(p[0].vorname, "");
    // roh lists every header with its cell in column order, dates as ISO text and 40.0 as written,
    // followed by the sheet name under "_blatt".
    EXPECT_EQ(p[0].roh,
              "{\"Abrechnungslauf\": \"VF2609\", \"Anschaltdatum\": \"2026-09-03\", "
              "\"Artikelbezeichnung\": \"OTELO Allnet\", \"Vo-Nr\": \"VO123\", \"Kunde\": "
              "\"MÜLLER GMBH\", \"Rufnummer\": \"0172\", \"Kartennummer\": \"8949\", \"Tarif\": "
              "\"Red\", \"Tarif Key02\": \"Airtime\", \"Text\": \"AK\", \"Prämie in EUR\": 40.0, "
              "\"_blatt\": \"All\"}");
}

// Up to 20 empty rows, counting rows of blanks and empty cells, leave the table open; the 21st
// ends it, and the row after is not read.
TEST(Tabelle, leerzeilenBeendenDieTabelleErstAbDer21ten) {
    auto mit_luecke = [](std::size_t leer) {
        std::vector<Zeile> rows{FREENET_KOPF,
                                {t("W"), t("A"), t("1"), t(""), t(""), t(""), t("1")}};
        for (std::size_t i = 0; i < leer; ++i)
            rows.push_back(i % 2 ? Zeile{} : Zeile{t(" "), LEER});
        rows.push_back({t("W"), t("A"), t("2"), t(""), t(""), t(""), t("2")});
        return rows;
    };
    EXPECT_EQ(lesen(mit_luecke(20)).size(), 2u);
    EXPECT_EQ(lesen(mit_luecke(21)).size(), 1u);

    // Rows a workbook leaves out count as empty rows as well.
    TabellenLeser leser("x.xlsx", "Tabelle1");
    // Rows are given with their sheet row numbers. Going from 4 to 25 leaves 20 rows out, so the
    // table stays open. The jump to 1e9 ends it, and zeile returns false for that row.
    EXPECT_TRUE(leser.zeile(3, FREENET_KOPF));
    EXPECT_TRUE(leser.zeile(4, {t("W"), t("A"), t("1"), t(""), t(""), t(""), t("1")}));
    EXPECT_TRUE(
        leser.zeile(25, {t("W"), t("A"), t("2"), t(""), t(""), t(""), t("2")}));  // 20 left out
    EXPECT_FALSE(leser.zeile(1'000'000'000, {t("W"), t("A"), t("3"), t(""), t(""), t(""), t("3")}));
    auto erg = std::move(leser).ergebnis();
    ASSERT_TRUE(erg);
    EXPECT_EQ(erg->positionen.size(), 2u);
}

// The header row holds "Tarif" and "TARIF", two "Betrag", an empty cell and "". The data rows are
// longer or shorter than it.
TEST(Tabelle, kurzeLangeZeilenUndDoppelteKoepfe) {
    std::vector<Zeile> rows{
        {t("Zeitraum"), t("Verguetungsart"), t("Unterhaendler"), t("Betrag"), t("Tarif"),
         t("TARIF"), LEER, t("Betrag"), t("")},
        {t("W1"), t("A"), t("7"), t("1"), t("links"), t("rechts"), t("x"), t("2"), t("y"), t("z")},
        {t("W2"), t("A"), t("8"), t("3")},
    };
    auto p = lesen(rows);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].tarif, "links");    // of columns folding alike, the left one counts
    EXPECT_EQ(p[0].betrag_cent, 100);  // the left "Betrag"
    // roh holds one "Betrag" key at the first one's place but with the right-hand value "2". Cells
    // under empty headers or past the header's end are left out, and so is "_blatt", since the
    // sheet name is "".
    EXPECT_EQ(p[0].roh,
              "{\"Zeitraum\": \"W1\", \"Verguetungsart\": \"A\", \"Unterhaendler\": \"7\", "
              "\"Betrag\": \"2\", \"Tarif\": \"links\", \"TARIF\": \"rechts\"}");
    EXPECT_EQ(p[1].tarif, "");  // missing cells count as empty
    // A short row's missing cells are simply absent from roh.
    EXPECT_EQ(p[1].roh,
              "{\"Zeitraum\": \"W2\", \"Verguetungsart\": \"A\", \"Unterhaendler\": \"8\", "
              "\"Betrag\": \"3\"}");
}

// JSON types follow the cell: integers and doubles stay numbers (1e16 as 1e+16), date-times, dates
// and times become ISO text, booleans stay booleans and an empty cell gives null. Quotes,
// backslashes, tabs, newlines and control characters are escaped, while ü is kept. The number
// header 7 becomes the key "7".
TEST(Tabelle, rohSchreibtWerteAlsJson) {
    std::vector<Zeile> rows{
        {t("Zeitraum"), t("Verguetungsart"), t("Unterhaendler"), t("Betrag"), t("Aktiv"),
         t("Deaktiv"), t("Zeit"), t("Ja"), t("Leer"), t("Text \"zitiert\"\n"), std::int64_t{7}},
        {t("W"), t("A"), std::int64_t{12}, 1.5, DatumZeit{local_days{d(2026, 10, 5)} + hours{14}},
         Datum{d(2026, 10, 6)}, Uhrzeit{hours{8}}, true, LEER, t("a\\b\tc\u0001ü"), 1e16},
    };
    // A sheet name of two spaces is not trimmed away: it still yields a "_blatt" entry, unlike "".
    auto p = lesen(rows, "  ");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].roh,
              "{\"Zeitraum\": \"W\", \"Verguetungsart\": \"A\", \"Unterhaendler\": 12, "
              "\"Betrag\": 1.5, \"Aktiv\": \"2026-10-05T14:00:00\", \"Deaktiv\": \"2026-10-06\", "
              "\"Zeit\": \"08:00:00\", \"Ja\": true, \"Leer\": null, "
              "\"Text \\\"zitiert\\\"\\n\": \"a\\\\b\\tc\\u0001ü\", \"7\": 1e+16, "
              "\"_blatt\": \"  \"}");
    // roh_json rebuilt from the position gives the same text as the stored roh.
    EXPECT_EQ(roh_json(p[0]), p[0].roh);
}

TEST(Tabelle, kopfOhneDatenZaehltAlsGefundenOhnePositionen) {
    // A header followed only by empty rows counts as a found table with no positions, while no
    // rows at all give no result.
    auto erg = _tabellen_aus_rows({FREENET_KOPF, {}, {t(" ")}}, "x.csv", "");
    ASSERT_TRUE(erg);
    EXPECT_TRUE(erg->positionen.empty());
    EXPECT_FALSE(_tabellen_aus_rows({}, "x.csv", ""));
}
