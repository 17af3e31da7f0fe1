#include <kelvaro/email.h>
#include <kelvaro/export.h>
#include <kelvaro/fehler.h>
#include <kelvaro/text.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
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

// A text that stands in a header: line breaks and other controls become blanks.
std::string einzeilig(std::string_view s) {
    std::string aus(s);
    for (char& c : aus)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return aus;
}

// A header line holds at most 78 characters besides its CR LF wherever a blank allows a fold.
constexpr std::size_t ZEILE = 78;
// The bytes of text in one encoded word: "=?UTF-8?B?" and "?=" around 56 base64 characters make
// 68, so that a word with a blank, a parameter name and quotes still fits a line of its own.
constexpr std::size_t KODIERT_BYTES = 42;
// An unencoded word at most this long always fits a line of its own with what stands around it.
constexpr std::size_t WORT = 66;

// A word of a header value with the blanks before it: a header may be folded only there.
struct Wort {
    std::string abstand;
    std::string text;
};
using Woerter = std::vector<Wort>;

// The words of a one-line text, each with the blanks before it (the first with none).
Woerter woerter(std::string_view s) {
    Woerter aus;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t wort = std::min(s.find_first_not_of(' ', i), s.size());
        const std::size_t ende = std::min(s.find(' ', wort), s.size());
        if (wort == ende) break;
        aus.push_back(
            {std::string(s.substr(i, wort - i)), std::string(s.substr(wort, ende - wort))});
        i = ende;
    }
    return aus;
}

// True for a text that can stand in a header as it is: printable ASCII only, no word too long to
// be folded, nothing a mail program would decode as an encoded word.
bool schlicht(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x7F || static_cast<unsigned char>(c) < 0x20)
            return false;
    if (s.find("=?") != std::string_view::npos) return false;
    for (const Wort& w : woerter(s))
        if (w.text.size() > WORT) return false;
    return true;
}

// The text as encoded words (RFC 2047, UTF-8 in base64), whole characters in each, one blank
// between them, which mail programs drop when they join the words again.
Woerter kodiert(std::string_view s) {
    Woerter aus;
    std::string stueck;
    auto ausgeben = [&] {
        if (stueck.empty()) return;
        aus.push_back({aus.empty() ? "" : " ", "=?UTF-8?B?" + base64(stueck) + "?="});
        stueck.clear();
    };
    text::je_zeichen(s, [&](std::int32_t, std::string_view bytes) {
        if (stueck.size() + bytes.size() > KODIERT_BYTES) ausgeben();
        stueck += bytes;
    });
    ausgeben();
    return aus;
}

// The text as a quoted string (RFC 5322: a backslash before every quote and backslash, blanks at
// either end inside the quotes), with `vorn` before it; empty when it cannot stand so.
std::optional<Woerter> als_quoted_string(std::string_view s, std::string_view vorn = "") {
    std::string maskiert;
    for (char c : s) {
        if (c == '"' || c == '\\') maskiert += '\\';
        maskiert += c;
    }
    if (!schlicht(maskiert)) return std::nullopt;
    Woerter aus = woerter(maskiert);
    if (aus.empty()) return aus;
    aus.front().text.insert(0, std::string(vorn) + "\"" + aus.front().abstand);
    aus.front().abstand.clear();
    aus.back().text += maskiert.substr(maskiert.find_last_not_of(' ') + 1) + "\"";
    return aus;
}

// True for a word that may stand in a name as it is (an atom of RFC 5322).
bool atom(std::string_view w) {
    if (w.empty() || w.size() > WORT || w.find("=?") != std::string_view::npos) return false;
    for (char c : w) {
        const auto u = static_cast<unsigned char>(c);
        const bool zeichen =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
            std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
        if (!zeichen) return false;
    }
    return true;
}

// A sender's name: a quoted string where it can be one, else its words that are atoms as they
// stand and each run of the others (with the blanks inside it) as encoded words. Encoded words
// then stand next to each other only within a run longer than one word can hold, so that mail
// programs, which drop the blank between two encoded words, and parsers that keep it in a name
// (Python's) read the same name.
Woerter anzeigename(std::string_view s) {
    if (auto q = als_quoted_string(s)) return *q;
    Woerter aus;
    std::string lauf, lauf_abstand;
    auto lauf_ausgeben = [&] {
        if (lauf.empty()) return;
        Woerter k = kodiert(lauf);
        k.front().abstand = lauf_abstand;
        aus.insert(aus.end(), k.begin(), k.end());
        lauf.clear();
    };
    for (const Wort& w : woerter(s)) {
        if (atom(w.text)) {
            lauf_ausgeben();
            aus.push_back(w);
        } else {
            if (lauf.empty())
                lauf_abstand = w.abstand;
            else
                lauf += w.abstand;
            lauf += w.text;
        }
    }
    lauf_ausgeben();
    return aus;
}

// An attachment's name as the value of the parameter `name`: a quoted string, or encoded words
// inside the quotes as Outlook and Thunderbird write it and Outlook reads it.
Woerter parameterwert(std::string_view name, std::string_view s) {
    const std::string vorn = std::string(name) + "=";
    if (auto q = als_quoted_string(s, vorn)) return *q;
    Woerter aus = kodiert(s);
    if (aus.empty()) return aus;
    aus.front().text.insert(0, vorn + "\"");
    aus.back().text += "\"";
    return aus;
}

// An unstructured header value (the subject): as it stands when it can, else encoded words.
Woerter unstrukturiert(std::string_view s) {
    return schlicht(s) ? woerter(s) : kodiert(s);
}

// A header line written word by word and folded before a word that would take its line past 78
// characters; the blanks before that word begin the next line (RFC 5322 folding). Only a word
// longer than a line (an address) makes a longer line.
class Kopfzeile {
  public:
    explicit Kopfzeile(std::string_view name)
        : text_(std::string(name) + ":"), zeile_(text_.size()) {}

    // The word after its blanks, at least one (the colon and the words before it are followed
    // by one).
    Kopfzeile& wort(const Wort& w) {
        const std::string abstand = w.abstand.empty() ? " " : w.abstand;
        const std::size_t n = abstand.size() + w.text.size();
        // Right after the colon a fold helps only a word that then fits its line.
        if (zeile_ + n > ZEILE && (n <= ZEILE || !leer_)) {
            text_ += CRLF;
            zeile_ = 0;
        }
        text_ += abstand + w.text;
        zeile_ += n;
        leer_ = false;
        return *this;
    }
    Kopfzeile& woerter(const Woerter& ws) {
        for (const Wort& w : ws) wort(w);
        return *this;
    }
    std::string fertig() const { return text_ + std::string(CRLF); }

  private:
    std::string text_;
    std::size_t zeile_;
    bool leer_ = true;  // no word yet
};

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
    // Mail servers take no longer address; a header line stays within its 998 characters.
    if (a.size() > 254) return false;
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
        m += Kopfzeile(name).wort({"", wert}).fertig();
    };
    if (!e.von.empty()) {
        // The sender's name, then his address, which goes to a line of its own where it would
        // not fit.
        const Woerter name = anzeigename(text::strip(einzeilig(e.von_name)));
        Kopfzeile von("From");
        von.woerter(name).wort({" ", name.empty() ? e.von : "<" + e.von + ">"});
        m += von.fertig();
    }
    kopf("To", e.an);
    m += Kopfzeile("Subject").woerter(unstrukturiert(text::strip(einzeilig(e.betreff)))).fertig();
    kopf("X-Unsent", "1");
    kopf("MIME-Version", "1.0");
    kopf("Content-Type", "multipart/mixed; boundary=\"" + std::string(GRENZE) + "\"");
    m += CRLF;

    std::string mit_crlf;
    for (char c : e.text) {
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
        // The name also in Content-Type, where Outlook reads it.
        Kopfzeile art("Content-Type");
        art.wort({"", std::string(inhaltsart(pfad)) + ";"});
        m += art.woerter(parameterwert("name", einzeilig(name))).fertig();
        m += "Content-Disposition: attachment;\r\n " + parameter("filename", name) +
             std::string(CRLF);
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
