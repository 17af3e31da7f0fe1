// The program's own errors: the German sentence for a system failure, and the place and call
// chain an error carries for fehler.log.
#include <kelvaro/export.h>
#include <kelvaro/fehler.h>
#include <kelvaro/importer.h>

#include <pruefen.h>

#include <gmock/gmock.h>

#include <cerrno>
#include <fstream>

using namespace kelvaro;
using testing::HasSubstr;
using testing::StartsWith;
namespace fs = std::filesystem;

TEST(Fehler, systemgrundIstDeutsch) {
    // The C library's words (English) only repeat a sentence of our own; Windows' own messages
    // come in the language of the system and may name more; a failure without a sentence keeps
    // the system's words as its only detail.
#ifdef _WIN32
    constexpr bool WINDOWS = true;
#else
    constexpr bool WINDOWS = false;
#endif
    struct Fall {
        std::error_code ec;
        std::string satz;
        bool mit_worten;
    };
    const Fall faelle[] = {
        {std::make_error_code(std::errc::no_space_on_device), "Der Datenträger ist voll", false},
        {std::make_error_code(std::errc::permission_denied), "Zugriff verweigert", false},
        {std::make_error_code(std::errc::is_a_directory),
         "Unter diesem Namen gibt es bereits einen Ordner", false},
        {std::make_error_code(std::errc::read_only_file_system),
         "Der Datenträger ist schreibgeschützt", false},
        {std::error_code(ENOENT, std::system_category()),
         "Die Datei oder der Ordner existiert nicht", WINDOWS},
        {std::make_error_code(std::errc::protocol_error), "Fehler des Systems", true},
    };
    for (const auto& f : faelle) {
        const std::string text = systemgrund(f.ec);
        // The sentence ends with a period, after the bracket if there is one.
        EXPECT_EQ(text, f.mit_worten ? f.satz + " (" + f.ec.message() + ")." : f.satz + ".")
            << f.ec.message();
    }
    EXPECT_EQ(systemgrund(ENOSPC),
              systemgrund(std::make_error_code(std::errc::no_space_on_device)));
}

// The place an error was thrown from travels with it: the function and file of the throw site,
// not of the error class, and on glibc the chain of calls that led there.
TEST(Fehler, ortDesAuswerfens) {
    kelvaro::test::TempOrdner ordner;
    const fs::path datei = ordner.pfad() / "leer.xyz";
    std::ofstream(datei) << "x";
    try {
        lies_datei(datei);
        FAIL() << "keine Ausnahme";
    } catch (const ImportFehler& e) {
        const std::string ort = e.beschreibung();
        EXPECT_THAT(ort, StartsWith("ausgelöst in "));
        EXPECT_THAT(ort, StartsWith("ausgelöst in lies_datei ("));
        EXPECT_THAT(std::string(e.ort().datei), HasSubstr("src/kelvaro/importer/"));
#if __has_include(<execinfo.h>)
        EXPECT_THAT(ort, HasSubstr("Aufrufkette:\n  #0 "));
#endif
    }
    const Fehler eigen("x");
    EXPECT_EQ(eigen.ort().zeile, static_cast<unsigned>(__LINE__ - 1));
    EXPECT_THAT(std::string(eigen.ort().datei), HasSubstr("fehler_test.cpp"));
}

// A full disk reaches the user as such, not as a guess that the file is open in Excel.
TEST(Fehler, vollerDatentraegerBeimExport) {
    const fs::path voll = "/dev/full";
    if (!fs::exists(voll)) GTEST_SKIP() << "kein /dev/full";
    PositionZeile p;
    p.anbieter = "freenet";
    p.provisionsart = "Aktivierung";
    p.betrag = 1234;
    try {
        schreibe_xlsx(voll, {p});
        FAIL() << "keine Ausnahme";
    } catch (const ExportFehler& e) {
        EXPECT_FALSE(e.zugriff_verweigert());
        EXPECT_THAT(e.grund(), StartsWith("Der Datenträger ist voll")) << e.what();
        EXPECT_THAT(std::string(e.what()), Not(HasSubstr("Excel")));
    }
}
