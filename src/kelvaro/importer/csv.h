// The steps of reading a CSV statement, open to the tests: decoding the file's bytes to UTF-8,
// detecting the field delimiter and splitting the text into rows. Private to the importer.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::importer::csv {

// The encoding a CSV file was read in.
enum class Kodierung { utf8, cp1252, latin1 };

// The text of the file as UTF-8: valid UTF-8 as it is (a leading byte-order mark dropped), else
// Windows-1252 if the bytes use none of its five undefined codes, else ISO-8859-1.
std::string dekodieren(std::string bytes, Kodierung* erkannt = nullptr);

// A single-byte text as UTF-8: Windows-1252, or ISO-8859-1 when `latin1` is set or the bytes
// use one of the five codes Windows-1252 leaves undefined.
std::string einzelbyte_text(std::string_view bytes, bool latin1 = false);

// How many characters of the text the delimiter detection looks at.
inline constexpr std::size_t trenn_probe_zeichen = 5000;

// The field delimiter among ';', ',', '\t' and '|' that splits the lines of the first 5000
// characters into the same number of fields most consistently: for each candidate the most
// frequent field count (at least 2) over the sample's non-blank records (quotes respected, a
// record cut off by the sample's end left out) and the share of records that have it. The
// largest share wins, then more such records, then more fields, then the order above. A
// candidate needs two records that agree (unless the sample has one); ';' when none qualifies.
char trennzeichen_erkennen(std::string_view text);

// Splits UTF-8 text into rows: fields may be enclosed in double quotes ("" inside stands for
// one quote, line breaks inside are kept, text after the closing quote is appended), CR LF, LF
// and a lone CR end a row, a blank line is a row without fields. Calls zeile(felder) for each
// row with the fields as views into the text or into `puffer`; stops when it returns false.
// Returns the number of rows delivered.
template <class F>
std::size_t zerlegen(std::string_view text, char trenn, F&& zeile);

// ---- implementation ----

template <class F>
std::size_t zerlegen(std::string_view text, char trenn, F&& zeile) {
    std::vector<std::string_view> felder;
    std::string puffer;  // quoted fields, with "" undoubled
    // Quoted fields by their place in the row and their range in the buffer, which may move
    // while the row grows: their views are made once the row is complete.
    struct Gepuffert {
        std::size_t feld, von, laenge;
    };
    std::vector<Gepuffert> gepuffert;
    std::size_t anzahl = 0;
    const std::size_t n = text.size();
    const char* const t = text.data();
    std::size_t i = 0;

    // Where an unquoted field ends: at the delimiter or a line end.
    std::array<bool, 256> halt{};
    halt[static_cast<unsigned char>(trenn)] = halt['\n'] = halt['\r'] = true;
    auto feld_ende = [&](std::size_t j) {
        while (j < n && !halt[static_cast<unsigned char>(t[j])]) ++j;
        return j;
    };
    auto ist_zeilenende = [](char c) { return c == '\n' || c == '\r'; };
    // Skips the line end at j (CR LF, CR or LF).
    auto zeilenende_ueberspringen = [&](std::size_t& j) {
        j += (t[j] == '\r' && j + 1 < n && t[j + 1] == '\n') ? 2 : 1;
    };

    while (i < n) {
        felder.clear();
        gepuffert.clear();
        puffer.clear();
        if (ist_zeilenende(t[i])) {
            // A blank line: a row without fields.
            zeilenende_ueberspringen(i);
        } else {
            // One record: fields separated by the delimiter up to an unquoted line end.
            for (;;) {
                if (i < n && t[i] == '"') {
                    std::size_t start = puffer.size();
                    ++i;
                    for (;;) {
                        const char* q = static_cast<const char*>(std::memchr(t + i, '"', n - i));
                        std::size_t j = q ? static_cast<std::size_t>(q - t) : n;
                        puffer.append(t + i, j - i);
                        if (j >= n) {
                            i = n;
                            break;
                        }
                        if (j + 1 < n && t[j + 1] == '"') {
                            puffer.push_back('"');
                            i = j + 2;
                            continue;
                        }
                        i = j + 1;
                        break;
                    }
                    // Text after the closing quote belongs to the same field.
                    std::size_t j = feld_ende(i);
                    puffer.append(t + i, j - i);
                    i = j;
                    gepuffert.push_back({felder.size(), start, puffer.size() - start});
                    felder.emplace_back();
                } else {
                    std::size_t j = feld_ende(i);
                    felder.emplace_back(t + i, j - i);
                    i = j;
                }
                if (i >= n) break;
                if (t[i] == trenn) {
                    ++i;
                    if (i >= n) {
                        // A delimiter at the very end leaves one more empty field.
                        felder.emplace_back(t + n, 0);
                        break;
                    }
                } else {
                    zeilenende_ueberspringen(i);
                    break;
                }
            }
        }
        for (const auto& g : gepuffert)
            felder[g.feld] = std::string_view(puffer).substr(g.von, g.laenge);
        ++anzahl;
        if (!zeile(static_cast<const std::vector<std::string_view>&>(felder))) break;
    }
    return anzahl;
}

}  // namespace kelvaro::importer::csv
