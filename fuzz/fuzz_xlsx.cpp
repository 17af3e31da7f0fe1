// libFuzzer target for the XLSX reader: any bytes, written to a file, must read without a crash,
// a hang, a leak or undefined behaviour; a clean ImportFehler is an acceptable outcome.
//
// Random changes to a zip archive mostly break its checksums, so the XML parts would rarely be
// reached. An input that does not start with "PK" is therefore taken as the parts of a workbook
// in plain text, each introduced by a line "--- name", and packed into a valid archive first:
//
//   --- xl/workbook.xml
//   <workbook>...</workbook>
//   --- xl/worksheets/sheet1.xml
//   ...
#include "fuzz_datei.h"

#include <zip.h>

#include <string_view>

namespace {

// Packs the "--- name" sections of `text` into a stored zip archive at `pfad`.
bool packen(const std::filesystem::path& pfad, std::string_view text) {
    int fehler = 0;
    zip_t* z = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
    if (!z) return false;
    constexpr std::string_view marke = "--- ";
    std::size_t pos = text.find(marke);
    while (pos != std::string_view::npos) {
        std::size_t zeilenende = text.find('\n', pos);
        if (zeilenende == std::string_view::npos) break;
        std::string name(text.substr(pos + marke.size(), zeilenende - pos - marke.size()));
        std::size_t naechste = text.find(std::string("\n") + std::string(marke), zeilenende);
        std::string_view inhalt = text.substr(zeilenende + 1, naechste == std::string_view::npos
                                                                  ? std::string_view::npos
                                                                  : naechste - zeilenende - 1);
        zip_source_t* q = zip_source_buffer(z, inhalt.data(), inhalt.size(), 0);
        zip_int64_t i = q ? zip_file_add(z, name.c_str(), q, ZIP_FL_OVERWRITE) : -1;
        if (i < 0) {
            if (q) zip_source_free(q);
        } else {
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        }
        pos = naechste == std::string_view::npos ? naechste : naechste + 1;
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    std::string_view text(reinterpret_cast<const char*>(daten), groesse);
    if (text.substr(0, 2) == "PK")
        return kelvaro::fuzz::datei_lesen(daten, groesse, ".xlsx", kelvaro::importer::lies_xlsx);
    static const std::filesystem::path pfad = kelvaro::fuzz::fuzz_pfad(".xlsx");
    if (!packen(pfad, text)) return 0;
    return kelvaro::fuzz::lesen(pfad, kelvaro::importer::lies_xlsx);
}
