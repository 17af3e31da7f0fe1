/*
 * Tests the settings module: the data folder is chosen from KELVARO_HOME, then APPDATA on Windows,
 * then the home folder; app_dir creates that folder; load lays the file's keys over the defaults;
 * save writes the result back as indented JSON. The ConfigTest fixture points KELVARO_HOME at a
 * temporary folder, so app_dir, load, save and db_path without arguments all work on
 * einstellungen.json inside it. Load never fails on a damaged or unreadable file and falls back to
 * the defaults, while save and app_dir throw std::runtime_error. The typed readers fall back to
 * the given default on a wrong type or an out-of-range value.
 */
#include <kelvaro/config.h>

#include <pruefen.h>

#include <fstream>
#include <iterator>

using namespace kelvaro;
namespace fs = std::filesystem;

namespace {

// Points KELVARO_HOME at a fresh folder for the length of one test.
class ConfigTest : public ::testing::Test {
  protected:
    // Declared before home, because members are built in declaration order: home's initializer
    // needs ordner.pfad(). In reverse order on destruction, the variable is restored before the
    // folder goes away.
    test::TempOrdner ordner;
    test::Umgebung home{"KELVARO_HOME", ordner.pfad()};

    fs::path datei() const { return ordner.pfad() / "einstellungen.json"; }
    void schreiben(const std::string& inhalt) const {
        // Binary mode writes the bytes exactly as given, with no newline translation on Windows,
        // which the byte-order-mark and broken-encoding cases rely on.
        std::ofstream(datei(), std::ios::binary) << inhalt;
    }
    std::string lesen() const {
        std::ifstream f(datei(), std::ios::binary);
        // Reads the whole file as raw bytes, so the saved text can be compared character for
        // character, indentation and line ends included.
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
};

// Keys in the order the map iterates them; the tests compare this order to check that load keeps
// the defaults first and adds unknown keys after them in file order.
std::vector<std::string> schluessel(const Einstellungen& e) {
    std::vector<std::string> out;
    for (auto& [k, v] : e.items()) out.push_back(k);
    return out;
}

// The keys, in order, that load returns when no file exists.
const std::vector<std::string> DEFAULT_SCHLUESSEL{"db_pfad",
                                                  "export_ordner",
                                                  "import_ordner",
                                                  "export_kopfzeile",
                                                  "export_summe",
                                                  "export_anbieter_getrennt",
                                                  "export_null_weglassen",
                                                  "export_pdf",
                                                  "export_email_entwurf"};

}  // namespace

TEST(Datenordner, reihenfolgeDerQuellen) {
    struct Fall {
        const char* kelvaro_home;
        const char* appdata;
        bool windows;
        fs::path erwartet;
    };
    // KELVARO_HOME wins whenever it is not empty, even a relative one, which is returned as it
    // stands. APPDATA counts only when the windows flag is set. Without it, or on other systems,
    // the result is home/.config/Kelvaro.
    const Fall faelle[] = {
        {"/daten/kv", "C:/AppData", true, "/daten/kv"},
        {"/daten/kv", "", false, "/daten/kv"},
        {"", "C:/AppData", true, fs::path("C:/AppData") / "Kelvaro"},
        {"", "", true, fs::path("/home/ute") / ".config" / "Kelvaro"},
        {"", "C:/AppData", false, fs::path("/home/ute") / ".config" / "Kelvaro"},
        {"relativ", "", false, "relativ"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(config::datenordner_fuer(f.kelvaro_home, f.appdata, f.windows, "/home/ute"),
                  f.erwartet)
            << f.kelvaro_home << " | " << f.appdata << " | " << f.windows;
}

TEST_F(ConfigTest, appDirLegtOrdnerAnUndLeeresKelvaroHomeZaehltNicht) {
    fs::path tief = ordner.pfad() / "a" / "b";
    {
        test::Umgebung h("KELVARO_HOME", tief);
        // The nested folders a/b are created by the call itself.
        EXPECT_EQ(config::app_dir(), tief);
        EXPECT_TRUE(fs::is_directory(tief));
        // A second call on the same path returns it again instead of throwing.
        EXPECT_EQ(config::app_dir(), tief);  // an existing folder is no error
    }
    // An empty KELVARO_HOME is treated as unset, so the platform default below the redirected
    // APPDATA or HOME is used.
    test::Umgebung leer("KELVARO_HOME", "");
#ifdef _WIN32
    test::Umgebung appdata("APPDATA", ordner.pfad());
    const fs::path erwartet = ordner.pfad() / "Kelvaro";
#else
    test::Umgebung heim("HOME", ordner.pfad());
    const fs::path erwartet = ordner.pfad() / ".config" / "Kelvaro";
#endif
    EXPECT_EQ(config::app_dir(), erwartet);
    EXPECT_TRUE(fs::is_directory(erwartet));
}

TEST_F(ConfigTest, appDirMeldetNichtAnlegbarenOrdner) {
    schreiben("{}");
    // No folder can be created below a regular file, so app_dir throws.
    test::Umgebung h("KELVARO_HOME", datei() / "unter");  // below a plain file
    EXPECT_THROW(config::app_dir(), std::runtime_error);
}

TEST_F(ConfigTest, ohneDateiDieDefaults) {
    auto e = config::load();
    EXPECT_EQ(schluessel(e), DEFAULT_SCHLUESSEL);
    EXPECT_EQ(e, config::DEFAULTS());
    EXPECT_TRUE(e["db_pfad"].is_null());
    EXPECT_EQ(e["export_summe"], true);
    EXPECT_EQ(e["export_null_weglassen"], true);
    EXPECT_EQ(e["export_kopfzeile"], false);
    EXPECT_EQ(e["export_pdf"], false);
    EXPECT_EQ(e["export_email_entwurf"], false);
}

TEST_F(ConfigTest, kaputteDateienGebenStillDieDefaults) {
    // Each text is invalid as a settings object in a different way: empty, truncated, an array, a
    // string, null, trailing text, Windows-1252 bytes, UTF-16 with a byte-order mark, and an
    // encoded surrogate. None of them may throw.
    const std::string inhalte[] = {
        "",
        "{",
        "[1, 2]",
        "\"win95\"",
        "null",
        "{\"design\": \"win95\"} x",
        "{\"design\": \"w\xe4n95\"}",  // Windows-1252 umlaut: no UTF-8
        "\xff\xfe{\x00}\x00",
        "{\"a\": \"\xed\xa0\x80\"}",  // encoded surrogate
    };
    for (const auto& inhalt : inhalte) {
        schreiben(inhalt);
        EXPECT_EQ(config::load(), config::DEFAULTS()) << inhalt;
    }
    fs::remove(datei());
    // Opening a folder as the settings file fails, and that also gives the defaults.
    fs::create_directory(datei());  // unreadable: a folder where the file should be
    EXPECT_EQ(config::load(), config::DEFAULTS());
}

TEST_F(ConfigTest, ladenUndSpeichernBehaeltReihenfolgeUndUnbekannteSchluessel) {
    // design and zukunft are not default keys, and the nested value of zukunft must come back
    // unchanged; export_summe keeps its default position.
    schreiben(R"({"design": "win95", "zukunft": {"x": [1, 2]}, "export_summe": false})");
    auto e = config::load();
    auto erwartet = DEFAULT_SCHLUESSEL;
    erwartet.push_back("design");
    erwartet.push_back("zukunft");
    EXPECT_EQ(schluessel(e), erwartet);
    EXPECT_EQ(e["export_summe"], false);  // overrides the default in its place

    e["tipp_nr"] = 3;
    e["import_ordner"] = "/home/ute/Stäbe – Listen";
    config::save(e);
    // Two-space indentation, default keys first, then the file's unknown keys, then tipp_nr, which
    // was added last. Umlaut and dash are written as raw UTF-8, not as escapes.
    EXPECT_EQ(lesen(), R"({
  "db_pfad": null,
  "export_ordner": null,
  "import_ordner": "/home/ute/Stäbe – Listen",
  "export_kopfzeile": false,
  "export_summe": false,
  "export_anbieter_getrennt": false,
  "export_null_weglassen": true,
  "export_pdf": false,
  "export_email_entwurf": false,
  "design": "win95",
  "zukunft": {
    "x": [
      1,
      2
    ]
  },
  "tipp_nr": 3
})");
    EXPECT_EQ(config::load(), e);
}

TEST_F(ConfigTest, nurDesignErgibtDieDefaultsUndDesign) {
    schreiben(R"({"design": "win95"})");
    config::save(config::load());
    auto e = config::load();
    auto erwartet = DEFAULT_SCHLUESSEL;
    erwartet.push_back("design");
    EXPECT_EQ(schluessel(e), erwartet);
    EXPECT_EQ(e["design"], "win95");
    // After a successful save, no file with that name is left beside the settings.
    EXPECT_FALSE(fs::exists(ordner.pfad() / "einstellungen.json.neu"));
}

TEST_F(ConfigTest, speichernInNichtSchreibbarenOrdnerMeldetFehler) {
    // A non-empty folder holds the file's name, so the write cannot complete and save throws
    // instead of failing silently.
    fs::create_directory(datei());  // the target name is taken by a folder
    fs::create_directory(datei() / "voll");
    EXPECT_THROW(config::save(config::DEFAULTS()), std::runtime_error);
}

TEST_F(ConfigTest, dbPfad) {
    auto e = config::DEFAULTS();
    // A null or empty db_pfad means provisionen.db in the data folder, which here is the temporary
    // folder through KELVARO_HOME.
    EXPECT_EQ(config::db_path(e), ordner.pfad() / "provisionen.db");
    e["db_pfad"] = "";
    EXPECT_EQ(config::db_path(e), ordner.pfad() / "provisionen.db");
    e["db_pfad"] = "/mnt/netz/Provisionen Ü.db";
    EXPECT_EQ(config::db_path(e), text::pfad_aus_utf8("/mnt/netz/Provisionen Ü.db"));

    // Without settings, or with an empty map, the file's settings count.
    schreiben(R"({"db_pfad": "/mnt/netz/x.db"})");
    EXPECT_EQ(config::db_path(), fs::path("/mnt/netz/x.db"));
    // An empty object counts as "no settings given", the same as the call without arguments.
    EXPECT_EQ(config::db_path(Einstellungen::object()), fs::path("/mnt/netz/x.db"));
}

// A hand-edited file with values of the wrong type or out of range must not stop the start.
TEST(Einstellungen, typisierteLeserFallenAufDenStandardZurueck) {
    const auto e = Einstellungen::parse(R"({"tipps_beim_start": "ja", "maximiert": true,
        "tipp_nr": -3, "trenner": 420, "gross": 18446744073709551615, "real": 2.5,
        "design": "win95", "leer": "", "null": null, "zahl_als_text": "7"})");
    // lies_bool accepts only a JSON boolean: the string "ja" returns the default in both calls.
    EXPECT_TRUE(config::lies_bool(e, "tipps_beim_start", true));
    EXPECT_FALSE(config::lies_bool(e, "tipps_beim_start", false));
    EXPECT_TRUE(config::lies_bool(e, "maximiert", false));
    EXPECT_FALSE(config::lies_bool(e, "fehlt", false));
    // -3 lies below the minimum 0 and gives 0. 420 lies inside 0..100000 and is kept. 2^64-1
    // exceeds the maximum and gives the default 5, as do the non-integer 2.5, the string "7" and
    // null.
    EXPECT_EQ(config::lies_zahl(e, "tipp_nr", 0, 0, 1'000'000), 0);
    EXPECT_EQ(config::lies_zahl(e, "trenner", 0, 0, 100'000), 420);
    EXPECT_EQ(config::lies_zahl(e, "gross", 5, 0, 1'000'000), 5);
    EXPECT_EQ(config::lies_zahl(e, "real", 5, 0, 10), 5);
    EXPECT_EQ(config::lies_zahl(e, "zahl_als_text", 5, 0, 10), 5);
    EXPECT_EQ(config::lies_zahl(e, "null", 5, 0, 10), 5);
    EXPECT_EQ(config::lies_text(e, "design"), "win95");
    // lies_text returns nullopt for an empty string, for null, for a non-string value and for a
    // map that is not an object.
    EXPECT_EQ(config::lies_text(e, "leer"), std::nullopt);
    EXPECT_EQ(config::lies_text(e, "null"), std::nullopt);
    EXPECT_EQ(config::lies_text(e, "maximiert"), std::nullopt);
    EXPECT_EQ(config::lies_text(Einstellungen::array(), "design"), std::nullopt);
}

TEST(Produkt, konstanten) {
    EXPECT_EQ(VERSION, "1.4.0");
    EXPECT_EQ(APP_NAME, "Kelvaro");
    EXPECT_EQ(APP_ORG, "Velmora");
    EXPECT_EQ(config::APP_DIR_NAME, "Kelvaro");
}

TEST_F(ConfigTest, byteOrderMarkVorDemObjektWirdUeberlesen) {
    // Windows editors write one; the settings in the file must not be lost because of it.
    schreiben("\xef\xbb\xbf{\"design\": \"win95\"}");
    EXPECT_EQ(config::load()["design"], "win95");
}
