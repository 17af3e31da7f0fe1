// Paths whose names hold umlauts, "ß", an en dash and a letter outside Windows-1252 ("Łódź"), as a
// German shop's Windows PC has them in the user name, the data folder and the file names: the
// helpers that carry paths and environment values as UTF-8, and the whole way of a statement
// through the data folder, the settings, the import, the export, the backup and the restore. Built
// for Windows, this runs under Windows' path rules too.
#include <kelvaro/config.h>
#include <kelvaro/db.h>
#include <kelvaro/export.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>

#include <pruefen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::TempOrdner;

// The names of the cases, each a folder or file name.
const std::vector<std::string> NAMEN = {"Jürgen Müller", "Straße", "Nord – Süd", "Łódź",
                                        "Jörg Łódź – Größe ß"};

// The names in a folder, as UTF-8.
std::vector<std::string> inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& eintrag : fs::directory_iterator(ordner))
        namen.push_back(text::utf8_aus_pfad(eintrag.path().filename()));
    std::sort(namen.begin(), namen.end());
    return namen;
}

TEST(Pfade, UmwandlungHinUndZurueck) {
    TempOrdner tmp;
    for (const std::string& name : NAMEN) {
        SCOPED_TRACE(name);
        const fs::path p = text::pfad_aus_utf8(name);
        EXPECT_EQ(text::utf8_aus_pfad(p), name);
        EXPECT_EQ(text::utf8_aus_pfad(p.filename()), name);
        // The name reaches the file system unchanged: it lists back as itself.
        fs::create_directories(tmp.pfad() / p);
        std::ofstream(tmp.pfad() / p / text::pfad_aus_utf8(name + ".txt"), std::ios::binary) << "x";
        EXPECT_EQ(inhalt(tmp.pfad() / p), std::vector<std::string>{name + ".txt"});
        EXPECT_EQ(text::pfad_aus_utf8(text::utf8_aus_pfad(tmp.pfad()) + "/" + name),
                  tmp.pfad() / p);
    }
}

TEST(Pfade, UmgebungAlsUtf8) {
    for (const std::string& name : NAMEN) {
        SCOPED_TRACE(name);
        const std::string wert = "C:\\Users\\" + name + "\\AppData\\Roaming";
        text::umgebung_setzen("KELVARO_PFADE_TEST", wert);
        EXPECT_EQ(text::umgebung("KELVARO_PFADE_TEST"), wert);
    }
    text::umgebung_setzen("KELVARO_PFADE_TEST", "");
    EXPECT_EQ(text::umgebung("KELVARO_PFADE_TEST"), "");
}

// The data folder named by KELVARO_HOME is created under its name, and the settings keep paths
// with such names whole.
TEST(Pfade, DatenordnerUndEinstellungen) {
    TempOrdner tmp;
    const fs::path home = tmp.pfad() / text::pfad_aus_utf8("Jürgen Müller – Łódź") / "Kelvaro";
    test::Umgebung umgebung("KELVARO_HOME", text::utf8_aus_pfad(home).c_str());
    EXPECT_EQ(config::app_dir(), home);
    EXPECT_TRUE(fs::is_directory(home));

    const fs::path db =
        tmp.pfad() / text::pfad_aus_utf8("Filiale Łódź – Straße") / "provisionen.db";
    auto einstellungen = config::load();
    einstellungen["db_pfad"] = text::utf8_aus_pfad(db);
    config::save(einstellungen);
    EXPECT_EQ(inhalt(home), std::vector<std::string>{std::string(config::EINSTELLUNGEN_DATEI)});
    EXPECT_EQ(config::db_path(config::load()), db);
}

// A statement file is read from such a folder, its positions go into a database there, the
// dealer's statement is written into an export folder with such a name under his name (and only
// there: no second file under a garbled name, no empty file left), and the backup and restore
// work between such paths.
TEST(Pfade, ImportExportSicherung) {
    TempOrdner tmp;
    const fs::path basis = tmp.pfad() / text::pfad_aus_utf8("Jürgen Müller – Łódź");
    const fs::path listen = basis / text::pfad_aus_utf8("Provisionslisten Straße");
    fs::create_directories(listen);
    // Every reader opens its file by such a name: the CSV, the workbook and the old Excel file.
    ImportErgebnis erg;
    for (const auto& [fixture, name] :
         {std::pair{"freenet_cp1252.csv", "freenet Łódź – Größe.csv"},
          std::pair{"vodafone_all.xlsx", "Vodafone Łódź – Größe.xlsx"},
          std::pair{"xls_vodafone_all.xls", "Vodafone Łódź – Größe.xls"}}) {
        SCOPED_TRACE(name);
        const fs::path liste = listen / text::pfad_aus_utf8(name);
        fs::copy_file(fs::path(KELVARO_FIXTURES) / fixture, liste);
        ImportErgebnis gelesen = lies_datei(liste);
        EXPECT_EQ(gelesen.datei, name);
        EXPECT_FALSE(gelesen.positionen.empty());
        if (erg.datei.empty()) erg = std::move(gelesen);
    }
    const std::string listenname = erg.datei;
    ASSERT_FALSE(erg.positionen.empty());

    const fs::path db_pfad = basis / text::pfad_aus_utf8("Daten ß") / "provisionen.db";
    Datenbank db(db_pfad);
    Haendler h;
    h.name = "Jörg Łódź – Straße";
    db.haendler_speichern(h, {{"freenet", "4711"}});
    const auto aid = db.abrechnung_neu("Oktober 2026");
    db.importieren(aid, erg);
    EXPECT_EQ(db.dateien(aid).at(0).dateiname, listenname);

    std::vector<PositionZeile> seine;
    for (const PositionZeile& p : db.positionen(aid))
        if (p.haendler_id != UNZUGEORDNET) seine.push_back(p);
    ASSERT_FALSE(seine.empty());
    const fs::path export_ordner = basis / text::pfad_aus_utf8("Abrechnungen – Łódź");
    // The workbook's rows pass through a temporary file in the user's temporary folder, which on
    // Windows lies inside the profile and so carries the user name.
    const std::string temp = text::utf8_aus_pfad(basis / text::pfad_aus_utf8("Temp Łódź"));
    fs::create_directories(text::pfad_aus_utf8(temp));
    test::Umgebung tmpdir("TMPDIR", temp.c_str()), tmp_("TMP", temp.c_str()),
        temp_("TEMP", temp.c_str());
    const auto geschrieben = exportiere_haendler(export_ordner, h.name, seine, "Oktober 2026");
    ASSERT_EQ(geschrieben.size(), 1u);
    const std::string erwartet = "Jörg Łódź – Straße - Oktober 2026.xlsx";
    EXPECT_EQ(text::utf8_aus_pfad(geschrieben.front().filename()), erwartet);
    EXPECT_EQ(inhalt(export_ordner), std::vector<std::string>{erwartet});
    EXPECT_GT(fs::file_size(geschrieben.front()), 0u);
    std::ifstream mappe(geschrieben.front(), std::ios::binary);
    std::string kopf(2, '\0');
    mappe.read(kopf.data(), 2);
    EXPECT_EQ(kopf, "PK");

    const fs::path sicherung = basis / text::pfad_aus_utf8("Sicherung Łódź – Größe.db");
    db.backup(sicherung);
    db.abrechnung_neu("November 2026");
    const auto kopie = db.sicherheitskopie();
    EXPECT_EQ(kopie.parent_path(), db_pfad.parent_path());
    db.close();
    Datenbank::restore(sicherung, db_pfad);
    Datenbank wieder(db_pfad);
    ASSERT_EQ(wieder.abrechnungen().size(), 1u);
    EXPECT_EQ(wieder.dateien(wieder.abrechnungen().front().id).at(0).dateiname, listenname);
}

}  // namespace
}  // namespace kelvaro
