// Reading a CSV statement: the whole file is decoded to UTF-8, the delimiter is detected from
// its beginning, and every record becomes a row of text cells exactly as in the file.
#include <kelvaro/importer/csv.h>

#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/datei_lesen.h>
#include <kelvaro/text.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

namespace kelvaro::importer::csv {

namespace {

// Windows-1252 in the range 0x80-0x9F; 0 marks the five codes the code page leaves undefined.
constexpr std::array<char16_t, 32> cp1252_80_9f = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool nur_ascii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// The UTF-8 form of every byte of a single-byte code page (Windows-1252 or ISO-8859-1).
struct Einzelbyte {
    struct Form {
        char bytes[3];
        unsigned char laenge;
    };
    std::array<Form, 256> tabelle{};

    explicit Einzelbyte(bool cp1252) {
        for (unsigned b = 0; b < 256; ++b) {
            char32_t cp = (cp1252 && b >= 0x80 && b <= 0x9F) ? cp1252_80_9f[b - 0x80] : b;
            auto& f = tabelle[b];
            if (cp < 0x80) {
                f = {{static_cast<char>(cp)}, 1};
            } else if (cp < 0x800) {
                f = {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))},
                     2};
            } else {
                f = {{static_cast<char>(0xE0 | (cp >> 12)),
                      static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (cp & 0x3F))},
                     3};
            }
        }
    }

    static const Einzelbyte& fuer(bool cp1252) {
        static const Einzelbyte windows(true), latin1(false);
        return cp1252 ? windows : latin1;
    }

    // `bytes` decoded into `ziel` (replacing its content). Plain ASCII, by far the most common
    // case, is copied as it is.
    void dekodieren(std::string_view bytes, std::string& ziel) const {
        if (nur_ascii(bytes)) {
            ziel.assign(bytes);
            return;
        }
        std::size_t laenge = bytes.size();
        for (char ch : bytes) laenge += tabelle[static_cast<unsigned char>(ch)].laenge - 1u;
        if (laenge == bytes.size()) {
            ziel.assign(bytes);
            return;
        }
        ziel.resize(laenge);
        char* z = ziel.data();
        for (char ch : bytes) {
            const Form& f = tabelle[static_cast<unsigned char>(ch)];
            for (unsigned k = 0; k < f.laenge; ++k) z[k] = f.bytes[k];
            z += f.laenge;
        }
    }
};

std::string einzelbyte_dekodieren(std::string_view bytes, bool cp1252) {
    std::string aus;
    Einzelbyte::fuer(cp1252).dekodieren(bytes, aus);
    return aus;
}

bool cp1252_definiert(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (i + 8 <= bytes.size() && nur_ascii(bytes.substr(i, 8))) {
            i += 8;
            continue;
        }
        auto c = static_cast<unsigned char>(bytes[i++]);
        if (c >= 0x80 && c <= 0x9F && cp1252_80_9f[c - 0x80] == 0) return false;
    }
    return true;
}

// How well a delimiter splits the sample: the most frequent field count over its non-blank
// records, how many records have it, and how many records there are.
struct Bewertung {
    std::size_t felder = 0;
    std::size_t treffer = 0;
    std::size_t saetze = 0;
};

Bewertung bewerten(std::string_view probe, bool abgeschnitten, char trenn) {
    std::vector<std::size_t> anzahlen;
    zerlegen(probe, trenn, [&](const std::vector<std::string_view>& felder) {
        anzahlen.push_back(felder.size());
        return true;
    });
    // The last record of a cut-off sample may be incomplete.
    if (abgeschnitten && anzahlen.size() > 1) anzahlen.pop_back();
    std::erase(anzahlen, std::size_t{0});

    std::map<std::size_t, std::size_t> haeufigkeit;
    for (std::size_t a : anzahlen) ++haeufigkeit[a];
    Bewertung b;
    b.saetze = anzahlen.size();
    for (const auto& [felder, wie_oft] : haeufigkeit) {
        if (wie_oft >= b.treffer) {
            b.felder = felder;
            b.treffer = wie_oft;
        }
    }
    return b;
}

// True if a splits the sample more consistently than b: a larger share of records with the
// usual field count, then more such records, then more fields.
bool besser(const Bewertung& a, const Bewertung& b) {
    auto anteil_a = a.treffer * b.saetze;
    auto anteil_b = b.treffer * a.saetze;
    if (anteil_a != anteil_b) return anteil_a > anteil_b;
    if (a.treffer != b.treffer) return a.treffer > b.treffer;
    return a.felder > b.felder;
}

// The encoding of a file's bytes, as dekodieren chooses it; a UTF-8 byte-order mark is taken
// off `text`.
Kodierung kodierung_von(std::string_view& text) {
    if (text::utf8_gueltig_bis(text) == text.size()) {
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        return Kodierung::utf8;
    }
    return cp1252_definiert(text) ? Kodierung::cp1252 : Kodierung::latin1;
}

}  // namespace

std::string dekodieren(std::string bytes, Kodierung* erkannt) {
    std::string_view text = bytes;
    Kodierung k = kodierung_von(text);
    if (erkannt) *erkannt = k;
    if (k != Kodierung::utf8) return einzelbyte_dekodieren(text, k == Kodierung::cp1252);
    bytes.erase(0, bytes.size() - text.size());
    return bytes;
}

std::string einzelbyte_text(std::string_view bytes, bool latin1) {
    return einzelbyte_dekodieren(bytes, !latin1 && cp1252_definiert(bytes));
}

char trennzeichen_erkennen(std::string_view text) {
    // The first 5000 characters: count the bytes that start a UTF-8 character.
    std::size_t zeichen = 0;
    std::size_t ende = 0;
    while (ende < text.size()) {
        if ((static_cast<unsigned char>(text[ende]) & 0xC0) != 0x80) {
            if (zeichen == trenn_probe_zeichen) break;
            ++zeichen;
        }
        ++ende;
    }
    std::string_view probe = text.substr(0, ende);
    bool abgeschnitten = ende < text.size();

    char gewaehlt = ';';
    Bewertung beste;
    for (char trenn : {';', ',', '\t', '|'}) {
        Bewertung b = bewerten(probe, abgeschnitten, trenn);
        // The character must separate something, on two lines that agree unless there is one.
        if (b.felder < 2 || (b.treffer < 2 && b.saetze > 1)) continue;
        if (beste.felder == 0 || besser(b, beste)) {
            beste = b;
            gewaehlt = trenn;
        }
    }
    return gewaehlt;
}

}  // namespace kelvaro::importer::csv

namespace kelvaro::importer {

void lies_csv(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger) {
    using namespace csv;
    // The delimiter, the quote and the line ends are ASCII in all three encodings, so the file
    // is split as it is and only the fields are decoded.
    const std::string bytes = datei_inhalt(pfad);
    std::string_view text = bytes;
    const Kodierung kodierung = kodierung_von(text);
    const Einzelbyte* einzelbyte =
        kodierung == Kodierung::utf8 ? nullptr : &Einzelbyte::fuer(kodierung == Kodierung::cp1252);
    // A single-byte text has one character per byte: its sample is decoded with one byte more,
    // so that a cut is seen as such.
    std::string probe;
    if (einzelbyte) einzelbyte->dekodieren(text.substr(0, trenn_probe_zeichen + 1), probe);
    const char trenn = trennzeichen_erkennen(einzelbyte ? std::string_view(probe) : text);
    empfaenger.blatt("");
    // Every record ends in a line break but the last; a statement line has far more than 16 bytes.
    std::uint64_t umbrueche = 0;
    for (const char *p = text.data(), *e = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)))); ++p)
        ++umbrueche;
    empfaenger.zeilen_erwartet(std::min<std::uint64_t>(umbrueche + 1, text.size() / 16 + 1));
    Zeile zeile;
    std::uint64_t nummer = 0;
    zerlegen(text, trenn, [&](const std::vector<std::string_view>& felder) {
        // Cells left from the previous row keep their memory unless the receiver took the row.
        zeile.resize(felder.size());
        for (std::size_t k = 0; k < felder.size(); ++k) {
            auto* t = std::get_if<std::string>(&zeile[k]);
            if (!t) t = &zeile[k].emplace<std::string>();
            if (einzelbyte)
                einzelbyte->dekodieren(felder[k], *t);
            else
                t->assign(felder[k]);
        }
        return empfaenger.zeile(++nummer, zeile);
    });
}

}  // namespace kelvaro::importer
