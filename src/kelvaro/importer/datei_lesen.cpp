#include <kelvaro/importer/datei_lesen.h>

#include <kelvaro/feldtext.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace kelvaro::importer {

namespace {

[[noreturn]] void nicht_lesbar(const std::filesystem::path& pfad, const std::string& grund) {
    throw ImportFehler("„" + datei_name(pfad) + "“ kann nicht gelesen werden: " + grund);
}

// The reason why opening failed, in German where the cause is a common one.
std::string grund_fuer(const std::filesystem::path& pfad, int fehlernummer) {
    std::error_code ec;
    auto status = std::filesystem::status(pfad, ec);
    if (status.type() == std::filesystem::file_type::not_found) return "Die Datei existiert nicht.";
    if (status.type() == std::filesystem::file_type::directory)
        return "Das ist ein Ordner, keine Datei.";
    switch (fehlernummer) {
        case EACCES:
        case EPERM:
            return "Zugriff verweigert.";
        case EBUSY:
        case ETXTBSY:
            return "Die Datei ist gesperrt.";
        case 0:
            return "Die Datei lässt sich nicht öffnen (gesperrt oder ohne Leserecht).";
        default:
            return systemgrund(fehlernummer);
    }
}

std::ifstream oeffnen(const std::filesystem::path& pfad) {
    std::error_code ec;
    if (std::filesystem::is_directory(pfad, ec)) nicht_lesbar(pfad, grund_fuer(pfad, EISDIR));
    errno = 0;
    std::ifstream ein(pfad, std::ios::binary);
    if (!ein) nicht_lesbar(pfad, grund_fuer(pfad, errno));
    return ein;
}

}  // namespace

std::string datei_name(const std::filesystem::path& pfad) {
    return text::utf8_aus_pfad(pfad.filename());
}

void datei_pruefen(const std::filesystem::path& pfad) {
    oeffnen(pfad);
}

std::string datei_inhalt(const std::filesystem::path& pfad) {
    std::ifstream ein = oeffnen(pfad);
    std::string inhalt;
    std::error_code ec;
    auto groesse = std::filesystem::file_size(pfad, ec);
    if (!ec) {
        // Read in one piece into memory of the file's size, asked for in large pages: a
        // statement of 20 MB then costs a few page faults instead of five thousand.
        inhalt.reserve(static_cast<std::size_t>(groesse));
        grosse_seiten(inhalt.data(), inhalt.capacity());
        inhalt.resize(static_cast<std::size_t>(groesse));
        ein.read(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
        inhalt.resize(static_cast<std::size_t>(ein.gcount()));  // the file got shorter meanwhile
    }
    // The rest in pieces: all of it where the size is unknown, what was added meanwhile.
    char puffer[65536];
    while (ein.read(puffer, sizeof puffer) || ein.gcount() > 0) {
        inhalt.append(puffer, static_cast<std::size_t>(ein.gcount()));
        if (!ein) break;
    }
    if (ein.bad()) nicht_lesbar(pfad, grund_fuer(pfad, errno));
    return inhalt;
}

}  // namespace kelvaro::importer
