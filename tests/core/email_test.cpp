// E-mail drafts: the message is read back by Python's own e-mail parser (as a mail program reads
// it): headers, body and attachments byte for byte, with umlauts and letters outside Latin-1 in
// names, subject and file names; the template; addresses that would break the header.
#include <kelvaro/email.h>
#include <kelvaro/export.h>
#include <kelvaro/fehler.h>
#include <kelvaro/text.h>

#include <pruefen.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::TempOrdner;

std::string hex(const std::string& bytes) {
    return text::hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// What Python's parser makes of the draft file.
nlohmann::json zurueckgelesen(const fs::path& eml) {
#ifdef _WIN32
    (void)eml;
    return nullptr;
#else
    const std::string befehl =
        "python3 " KELVARO_TESTS "/core/eml_lesen.py '" + text::utf8_aus_pfad(eml) + "'";
    std::FILE* rohr = popen(befehl.c_str(), "r");
    std::string aus;
    char puffer[4096];
    for (std::size_t n; rohr && (n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0;)
        aus.append(puffer, n);
    const int code = rohr ? pclose(rohr) : -1;
    EXPECT_EQ(code, 0) << aus;
    return nlohmann::json::parse(aus);
#endif
}

TEST(Email, EntwurfWieEinMailprogrammIhnLiest) {
#ifdef _WIN32
    GTEST_SKIP() << "Python's parser runs on the build machine only";
#endif
    TempOrdner tmp;
    const fs::path mappe =
        tmp.pfad() / text::pfad_aus_utf8("Jörg Łódź – Straße - Oktober 2026.xlsx");
    const fs::path pdf = tmp.pfad() / text::pfad_aus_utf8(
                                          "Jörg Łódź – Straße - Oktober 2026 mit einem sehr "
                                          "langen Namen, der umbrochen werden muss.pdf");
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 % 256);
    std::ofstream(mappe, std::ios::binary) << bytes;
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n" + bytes.substr(0, 1001);

    email::Entwurf e;
    e.an = "joerg@beispiel.de";
    e.von = "buero@laden.de";
    e.von_name = "Handy-Laden Müller & Söhne";
    e.betreff =
        "Provisionsabrechnung Oktober 2026 – Łódź und eine lange Bezeichnung dazu, die "
        "über mehrere Wörter geht";
    e.text = email::aus_vorlage(email::STANDARD_VORLAGE, "Jörg Łódź", "Oktober 2026", "1.234,56 €");
    e.anhaenge = {mappe, pdf};
    const fs::path eml = tmp.pfad() / text::pfad_aus_utf8("Jörg Łódź - Oktober 2026.eml");
    email::schreiben(eml, e);

    // Every line ends in CR LF and stays within the 78 characters of a well-formed message.
    const std::string roh = test::datei_inhalt(eml);
    for (std::size_t i = 0, ende; i < roh.size(); i = ende + 1) {
        ende = roh.find('\n', i);
        ASSERT_NE(ende, std::string::npos);
        ASSERT_GT(ende, i);
        EXPECT_EQ(roh[ende - 1], '\r');
        EXPECT_LE(ende - 1 - i, 78u) << roh.substr(i, ende - i);
    }

    const auto j = zurueckgelesen(eml);
    EXPECT_EQ(j["to"], "joerg@beispiel.de");
    EXPECT_EQ(j["from"], "Handy-Laden Müller & Söhne <buero@laden.de>");
    EXPECT_EQ(j["subject"], e.betreff);
    EXPECT_EQ(j["x_unsent"], "1");
    EXPECT_EQ(j["mime"], "multipart/mixed");
    EXPECT_EQ(j["text_art"], "text/plain");
    std::string gelesen = j["text"];
    for (std::size_t i; (i = gelesen.find("\r\n")) != std::string::npos;) gelesen.erase(i, 1);
    EXPECT_EQ(gelesen,
              "Guten Tag Jörg Łódź,\n\nanbei erhalten Sie Ihre Provisionsabrechnung Oktober 2026 "
              "über 1.234,56 €.\n\nMit freundlichen Grüßen");
    ASSERT_EQ(j["anhaenge"].size(), 2u);
    EXPECT_EQ(j["anhaenge"][0]["name"], text::utf8_aus_pfad(mappe.filename()));
    EXPECT_EQ(j["anhaenge"][0]["art"],
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(j["anhaenge"][0]["inhalt"], hex(test::datei_inhalt(mappe)));
    EXPECT_EQ(j["anhaenge"][1]["name"], text::utf8_aus_pfad(pdf.filename()));
    EXPECT_EQ(j["anhaenge"][1]["art"], "application/pdf");
    EXPECT_EQ(j["anhaenge"][1]["inhalt"], hex(test::datei_inhalt(pdf)));
    EXPECT_TRUE(j["defekte"].empty()) << j["defekte"];
}

// Names, subjects and attachment names that need care in a header, read back by Python's parser:
// quotes and backslashes in a name (escaped in a quoted string, also inside encoded words), text
// that looks like an encoded word, long ASCII subjects and names (folded at blanks), a word longer
// than a line, and long names with umlauts before the address. Every header line stays within 78
// characters and the parser finds no defect in any header.
TEST(Email, KopfzeilenZurueckgelesen) {
#ifdef _WIN32
    GTEST_SKIP() << "Python's parser runs on the build machine only";
#endif
    const std::string lang_ascii =
        "Provisionsabrechnung Oktober 2026 fuer die Filiale am Hauptbahnhof, die Filiale in der "
        "Innenstadt und den Shop im Einkaufszentrum Nord-West (Teil 1/2)";
    ASSERT_EQ(lang_ascii.size(), 150u);
    struct Fall {
        std::string von_name;
        std::string betreff;
        std::string anhang;  // the attachment's file name
    };
    const Fall faelle[] = {
        {R"(Handy "Eck" GmbH)", lang_ascii, R"(Handy "Eck" \ GmbH - Oktober 2026.xlsx)"},
        {R"(Back\slash "Mobil")", "Provisionsabrechnung Oktober 2026", "a.pdf"},
        {"Mobilfunk-Fachhandel Müller & Söhne Gesellschaft mit beschränkter Haftung",
         "Provisionsabrechnung " + std::string(90, 'X') + " Oktober", "Müller.xlsx"},
        {R"(Jörg "Handy" \ Łódź)", "Abrechnung =?UTF-8?B?SGk=?= Oktober",
         "=?UTF-8?B?SGk=?= und eine lange Bezeichnung der Datei ohne Umlaut, die auf mehrere "
         "Zeilen muss.pdf"},
        {"=?UTF-8?B?SGk=?=", "Provisionsabrechnung",
         R"(Händler mit sehr langem Namen "Eck" und noch mehr Text dahinter - Oktober 2026.xlsx)"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.von_name + " | " + f.betreff + " | " + f.anhang);
        TempOrdner tmp;
        const fs::path anhang = tmp.pfad() / text::pfad_aus_utf8(f.anhang);
        std::ofstream(anhang, std::ios::binary) << "Inhalt";
        email::Entwurf e;
        e.an = "joerg@beispiel.de";
        e.von = "buero@mobilfunk-fachhandel-mueller-und-soehne.de";
        e.von_name = f.von_name;
        e.betreff = f.betreff;
        e.text = "Hallo";
        e.anhaenge = {anhang};
        const fs::path eml = tmp.pfad() / "entwurf.eml";
        email::schreiben(eml, e);

        const auto j = zurueckgelesen(eml);
        EXPECT_EQ(j["von_name"], f.von_name);
        EXPECT_EQ(j["von_adresse"], e.von);
        EXPECT_EQ(j["subject"], f.betreff);
        ASSERT_EQ(j["anhaenge"].size(), 1u);
        EXPECT_EQ(j["anhaenge"][0]["name"], f.anhang);
        EXPECT_EQ(j["anhaenge"][0]["name_in_art"], f.anhang);
        EXPECT_TRUE(j["defekte"].empty()) << j["defekte"];
        EXPECT_TRUE(j["lange_kopfzeilen"].empty()) << j["lange_kopfzeilen"];
    }
}

// Without a sender the draft has no From header (the mail program fills in its account), and
// a plain ASCII subject stands as it is.
TEST(Email, OhneAbsender) {
    email::Entwurf e;
    e.an = "a@b.de";
    e.betreff = "Provisionsabrechnung Oktober";
    e.text = "Hallo";
    const std::string m = email::nachricht(e);
    EXPECT_EQ(m.find("From:"), std::string::npos);
    EXPECT_NE(m.find("\r\nSubject: Provisionsabrechnung Oktober\r\n"), std::string::npos);
    EXPECT_EQ(m.rfind("To: a@b.de\r\n", 0), 0u);
}

TEST(Email, Vorlage) {
    EXPECT_EQ(email::aus_vorlage("{name}/{bezeichnung}/{summe}/{name}/{andere}/{", "N", "B", "S"),
              "N/B/S/N/{andere}/{");
    EXPECT_EQ(email::aus_vorlage("", "N", "B", "S"), "");
}

// An address is one address: line breaks (which would add headers), a second address, blanks
// and brackets are refused, with the address named.
TEST(Email, Adressen) {
    // At most 254 characters, as mail servers take them.
    const std::string laengste = std::string(64, 'a') + "@" + std::string(189, 'b');
    for (const std::string& gut : std::initializer_list<std::string>{
             "a@b.de", "vorname.nachname+provision@laden-müller.de", laengste})
        EXPECT_TRUE(email::adresse_gueltig(gut)) << gut;
    for (const std::string& schlecht : std::initializer_list<std::string>{
             "", "a", "@b.de", "a@", "a@b@c", "a@b.de\r\nBcc: x@y.de", "a@b.de, c@d.de", "a b@c.de",
             "Name <a@b.de>", "a@b.de;c@d.de", laengste + "b"})
        EXPECT_FALSE(email::adresse_gueltig(schlecht)) << schlecht;

    email::Entwurf e;
    e.an = "a@b.de\r\nBcc: x@y.de";
    EXPECT_THROW_MSG(email::nachricht(e), UngueltigerWert,
                     "Die E-Mail-Adresse des Händlers 'a@b.de\\r\\nBcc: x@y.de' ist ungültig.");
}

// A file that cannot be attached stops the draft with the file named; a draft that cannot be
// written names the draft.
TEST(Email, Fehler) {
    TempOrdner tmp;
    email::Entwurf e;
    e.an = "a@b.de";
    e.anhaenge = {tmp.pfad() / "fehlt.xlsx"};
    try {
        email::nachricht(e);
        FAIL();
    } catch (const ExportFehler& f) {
        EXPECT_EQ(f.pfad(), tmp.pfad() / "fehlt.xlsx");
        EXPECT_NE(std::string(f.what()).find("kann dem E-Mail-Entwurf nicht angehängt werden"),
                  std::string::npos)
            << f.what();
    }
    e.anhaenge.clear();
    EXPECT_THROW(email::schreiben(tmp.pfad() / "kein Ordner" / "x.eml", e), ExportFehler);
}

}  // namespace
}  // namespace kelvaro
