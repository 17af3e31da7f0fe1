#include <kelvaro/email.h>
#include <kelvaro/export.h>
#include <kelvaro/fehler.h>
#include <kelvaro/text.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kelvaro::email {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view CRLF = "\r\n";
// Base64 never holds "=_" (the padding "=" only ends a part), so no part can contain a line that
// begins with this boundary.
constexpr std::string_view GRENZE = "=_Kelvaro_Entwurf";

std::string base64(std::string_view bytes) {
    static constexpr char ZEICHEN[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string aus;
    aus.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t wert = 0;
        for (std::size_t k = 0; k < 3; ++k)
            wert = (wert << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            aus += k <= n ? ZEICHEN[(wert >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return aus;
}

// Base64 in lines of 76 characters, each ended by CR LF.
std::string base64_zeilen(std::string_view bytes) {
    const std::string b = base64(bytes);
    std::string aus;
    for (std::size_t i = 0; i < b.size(); i += 76) {
        aus += b.substr(i, 76);
        aus += CRLF;
    }
    return aus;
}

bool nur_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n') return false;
    return true;
}

// A text that stands in a header: line breaks and other controls become blanks.
std::string einzeilig(std::string_view s) {
    std::string aus(s);
    for (char& c : aus)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return aus;
}

std::string lesen(const fs::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    std::ostringstream inhalt;
    if (ein) inhalt << ein.rdbuf();
    if (!ein || ein.bad())
        throw ExportFehler("Die Datei „" + text::utf8_aus_pfad(pfad) +
                               "“ kann dem E-Mail-Entwurf nicht angehängt werden: " +
                               systemgrund(errno ? errno : EIO),
                           pfad, false);
    return std::move(inhalt).str();
}

std::string_view inhaltsart(const fs::path& pfad) {
    const std::string endung = text::klein(text::utf8_aus_pfad(pfad.extension()));
    if (endung == ".xlsx")
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (endung == ".pdf") return "application/pdf";
    return "application/octet-stream";
}

void adresse_pruefen(std::string_view adresse, std::string_view wofuer) {
    if (!adresse_gueltig(adresse))
        throw UngueltigerWert("Die E-Mail-Adresse " + std::string(wofuer) + " " +
                              text::quotiert(adresse) + " ist ungültig.");
}

}  // namespace

std::string aus_vorlage(std::string_view vorlage, std::string_view name,
                        std::string_view bezeichnung, std::string_view summe) {
    const std::pair<std::string_view, std::string_view> FELDER[] = {
        {"{name}", name}, {"{bezeichnung}", bezeichnung}, {"{summe}", summe}};
    std::string aus;
    for (std::size_t i = 0; i < vorlage.size();) {
        bool ersetzt = false;
        for (const auto& [feld, wert] : FELDER)
            if (vorlage.substr(i, feld.size()) == feld) {
                aus += wert;
                i += feld.size();
                ersetzt = true;
                break;
            }
        if (!ersetzt) aus += vorlage[i++];
    }
    return aus;
}

bool adresse_gueltig(std::string_view a) {
    const std::size_t at = a.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == a.size() ||
        a.find('@', at + 1) != std::string_view::npos)
        return false;
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' ||
            c == '(' || c == ')')
            return false;
    }
    return true;
}

std::string kopf_text(std::string_view s, std::size_t schon_belegt) {
    const std::string zeile = einzeilig(s);
    if (nur_ascii(zeile)) return zeile;
    // Encoded words "=?UTF-8?B?…?=" on lines of at most 76 characters: `schon_belegt` characters
    // stand before the first word, one blank before each further one. Whole characters only.
    auto bytes_fuer = [](std::size_t belegt) { return (76 - belegt - 12) / 4 * 3; };
    std::string aus;
    std::string stueck;
    auto ausgeben = [&] {
        if (stueck.empty()) return;
        if (!aus.empty()) aus += "\r\n ";
        aus += "=?UTF-8?B?" + base64(stueck) + "?=";
        stueck.clear();
    };
    std::size_t grenze = bytes_fuer(schon_belegt);
    text::je_zeichen(zeile, [&](std::int32_t, std::string_view bytes) {
        if (stueck.size() + bytes.size() > grenze) {
            ausgeben();
            grenze = bytes_fuer(1);
        }
        stueck += bytes;
    });
    ausgeben();
    return aus;
}

std::string parameter(std::string_view name, std::string_view wert) {
    const std::string w = einzeilig(wert);
    // The percent form of RFC 2231: letters, digits and a few marks stay, every other byte %XX.
    std::vector<std::string> zeichen;
    text::je_zeichen(w, [&](std::int32_t, std::string_view bytes) {
        std::string z;
        for (char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            const bool bleibt = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                                (u >= 'a' && u <= 'z') || c == '-' || c == '.' || c == '_' ||
                                c == '!' || c == '~';
            static constexpr char HEX[] = "0123456789ABCDEF";
            if (bleibt)
                z += c;
            else
                z += {'%', HEX[u >> 4], HEX[u & 0xF]};
        }
        zeichen.push_back(std::move(z));
    });
    std::string ganz;
    for (const std::string& z : zeichen) ganz += z;
    const std::string kopf = "UTF-8''";
    if (kopf.size() + ganz.size() <= 60) return std::string(name) + "*=" + kopf + ganz;
    // Long names in numbered sections, never cutting a character apart.
    std::string aus;
    std::string abschnitt = kopf;
    int nummer = 0;
    auto ausgeben = [&] {
        if (!aus.empty()) aus += ";\r\n ";
        aus += std::string(name) + "*" + std::to_string(nummer++) + "*=" + abschnitt;
        abschnitt.clear();
    };
    for (const std::string& z : zeichen) {
        if (abschnitt.size() + z.size() > 60) ausgeben();
        abschnitt += z;
    }
    if (!abschnitt.empty()) ausgeben();
    return aus;
}

std::string nachricht(const Entwurf& e) {
    adresse_pruefen(e.an, "des Händlers");
    if (!e.von.empty()) adresse_pruefen(e.von, "des Absenders");

    std::string m;
    auto kopf = [&](std::string_view name, const std::string& wert) {
        m += std::string(name) + ": " + wert + std::string(CRLF);
    };
    if (!e.von.empty())
        kopf("From", e.von_name.empty()
                         ? e.von
                         : (nur_ascii(e.von_name) ? "\"" + einzeilig(e.von_name) + "\""
                                                  : kopf_text(e.von_name, 7)) +
                               " <" + e.von + ">");
    kopf("To", e.an);
    kopf("Subject", kopf_text(e.betreff, 10));
    kopf("X-Unsent", "1");
    kopf("MIME-Version", "1.0");
    kopf("Content-Type", "multipart/mixed; boundary=\"" + std::string(GRENZE) + "\"");
    m += CRLF;

    std::string text = e.text;
    std::string mit_crlf;
    for (char c : text) {
        if (c == '\n') mit_crlf += '\r';
        if (c != '\r') mit_crlf += c;
    }
    m += "--" + std::string(GRENZE) + std::string(CRLF);
    kopf("Content-Type", "text/plain; charset=UTF-8");
    kopf("Content-Transfer-Encoding", "base64");
    m += CRLF;
    m += base64_zeilen(mit_crlf);

    for (const fs::path& pfad : e.anhaenge) {
        const std::string name = text::utf8_aus_pfad(pfad.filename());
        const std::string inhalt = lesen(pfad);
        m += "--" + std::string(GRENZE) + std::string(CRLF);
        // The name also as an encoded word in Content-Type: Outlook reads that one.
        kopf("Content-Type",
             "\r\n " + std::string(inhaltsart(pfad)) + ";\r\n name=\"" + kopf_text(name, 9) + "\"");
        kopf("Content-Disposition", "attachment;\r\n " + parameter("filename", name));
        kopf("Content-Transfer-Encoding", "base64");
        m += CRLF;
        m += base64_zeilen(inhalt);
    }
    m += "--" + std::string(GRENZE) + "--" + std::string(CRLF);
    return m;
}

void schreiben(const fs::path& ziel, const Entwurf& e) {
    const std::string m = nachricht(e);
    errno = 0;
    std::ofstream aus(ziel, std::ios::binary | std::ios::trunc);
    if (aus) aus.write(m.data(), static_cast<std::streamsize>(m.size()));
    if (aus) aus.close();
    if (!aus) {
        const int nummer = errno ? errno : EIO;
        const bool verweigert = nummer == EACCES || nummer == EPERM;
        throw ExportFehler("Der E-Mail-Entwurf „" + text::utf8_aus_pfad(ziel) +
                               "“ kann nicht geschrieben werden: " + systemgrund(nummer),
                           ziel, verweigert, systemgrund(nummer));
    }
}

}  // namespace kelvaro::email
