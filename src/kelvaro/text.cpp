/*
 * Unicode-aware string helpers, mostly built on utf8proc. dekodiere decodes one character at a
 * time, and je_zeichen drives it for the case mappings klein and gross. The rest covers trimming,
 * quoting, the text form of reals, path and environment conversion, small digit readers, a strict
 * UTF-8 validator and hex output. An invalid byte is handed on alone with code point -1 instead of
 * being rejected, so each mapping keeps malformed input byte for byte.
 */
#include <kelvaro/text.h>

#include <utf8proc.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace kelvaro::text {

namespace {

// The set strip_view trims from both ends: the cases listed plus the range in default. A -1 from
// dekodiere falls to default and counts as no white space, so an invalid byte ends trimming.
bool ist_leerraum(std::int32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

// True for a byte that is a plain ASCII character and no white space: most cells begin and end
// with one, and then nothing needs decoding.
bool ascii_kein_leerraum(char c) {
    // The cast keeps bytes of 0x80 and up in their unsigned range, so UTF-8 lead and continuation
    // bytes fail the test and go to full decoding.
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F;
}

void anhaengen(std::string& out, std::int32_t cp) {
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(cp, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace

void utf8_anhaengen(std::string& out, std::int32_t codepoint) {
    anhaengen(out, codepoint);
}

// utf8proc_iterate gets only the bytes left from i, so callers must pass i < s.size(). A
// non-positive length or negative code point means no valid character starts at i; reporting len 1
// lets callers step past exactly one bad byte.
std::int32_t dekodiere(std::string_view s, std::size_t i, std::size_t& len) {
    utf8proc_int32_t cp = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0 || cp < 0) {
        len = 1;
        return -1;
    }
    len = static_cast<std::size_t>(n);
    return cp;
}

std::string strip(std::string_view s) {
    return std::string(strip_view(s));
}

std::string_view strip_view(std::string_view s) {
    // Fast path: printable non-blank ASCII at both ends means nothing to trim. The result is a
    // view into the caller's storage and must not outlive it.
    if (s.empty() || (ascii_kein_leerraum(s.front()) && ascii_kein_leerraum(s.back()))) return s;
    std::size_t anfang = 0;
    while (anfang < s.size()) {
        if (ascii_kein_leerraum(s[anfang])) break;
        std::size_t len = 1;
        // Stops at the first character that is not white space, and also at an invalid byte (code
        // point -1).
        if (!ist_leerraum(dekodiere(s, anfang, len))) break;
        anfang += len;
    }
    std::size_t ende = s.size();
    while (ende > anfang) {
        if (ascii_kein_leerraum(s[ende - 1])) break;
        // Step back to the start of the last character.
        std::size_t start = ende - 1;
        // Steps back over continuation bytes (10xxxxxx) to the lead byte, at most three, since a
        // UTF-8 character has at most four bytes, and never before anfang. Example: a trailing
        // no-break space C2 A0 steps from A0 to C2, decodes 0xA0 with len 2 and is trimmed.
        while (start > anfang && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
               ende - start < 4)
            --start;
        std::size_t len = 1;
        std::int32_t cp = dekodiere(s, start, len);
        // If the decoded character does not end exactly at ende, the tail is not one whole
        // character (for example a stray continuation byte), so trimming stops there.
        if (start + len != ende || !ist_leerraum(cp)) break;
        ende = start;
    }
    // The back loop never passes anfang, so the length is never negative; a text of only white
    // space gives an empty view.
    return s.substr(anfang, ende - anfang);
}

std::string klein(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // ASCII letters are lowered by adding 32, invalid bytes are copied unchanged, and everything
    // else takes utf8proc's one-to-one lower mapping.
    je_zeichen(s, [&](std::int32_t cp, std::string_view bytes) {
        if (cp < 0) {
            out += bytes;
        } else if (cp < 0x80) {
            out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        } else if (cp == 0x130) {
            // Capital I with dot: its full lower case is i followed by a combining dot above.
            out += "i\xCC\x87";
        } else {
            anhaengen(out, utf8proc_tolower(cp));
        }
    });
    return out;
}

std::string falten(std::string_view s) {
    utf8proc_uint8_t* gefaltet = nullptr;
    // utf8proc_map allocates the result. STABLE with COMPOSE gives canonical composition, and
    // CASEFOLD gives full folding, so the length can change: "ß" becomes "ss".
    const auto n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
        static_cast<utf8proc_ssize_t>(s.size()), &gefaltet,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    // A negative result is an error code, for example for invalid UTF-8; klein then keeps the bad
    // bytes and lowers the rest.
    if (n < 0) return klein(s);
    std::string out(reinterpret_cast<const char*>(gefaltet), static_cast<std::size_t>(n));
    // utf8proc allocates the mapped text with malloc, so it is released with free after copying.
    std::free(gefaltet);
    return out;
}

std::string gross(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    je_zeichen(s, [&](std::int32_t cp, std::string_view bytes) {
        if (cp < 0 || cp == 0xDF)
            out += bytes;  // utf8proc gives ß the capital ẞ, which Windows keeps apart from it
        else
            anhaengen(out, utf8proc_toupper(cp));
    });
    return out;
}

std::string gross_ascii(std::string_view s) {
    std::string out(s);
    // Only bytes a–z change; bytes of multibyte UTF-8 characters are all 0x80 or above and pass
    // untouched.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

bool ist_buchstabe_oder_ziffer(std::int32_t cp) {
    // Rejects the -1 that dekodiere gives for an invalid byte before any category lookup.
    if (cp < 0) return false;
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

std::string quotiert(std::string_view s) {
    bool hat_einfach = s.find('\'') != std::string_view::npos;
    bool hat_doppelt = s.find('"') != std::string_view::npos;
    // Double quotes only when the text has a single quote and no double quote: it's becomes
    // "it's". A text with both kinds gets single quotes, with each single quote escaped.
    char q = (hat_einfach && !hat_doppelt) ? '"' : '\'';
    std::string out(1, q);
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        // Only the backslash and the chosen quote are escaped; the other quote character passes as
        // is.
        if (c == '\\' || c == q) {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char buf[5];
            // Five bytes hold the backslash, x, two hex digits and the terminator.
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += q;
    return out;
}

std::string real_text(double v) {
    // Most reals in statements are amounts: the shortest plain form is already the usual one
    // there, but for the ".0" of a whole number.
    if (double betrag = v < 0 ? -v : v; betrag >= 1e-4 && betrag < 1e15) {
        char buf[32];
        auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, v);
        std::string_view kurz(buf, static_cast<std::size_t>(ende - buf));
        // to_chars picks exponent form when it is shorter, as with 0.0001 ("1e-04") or 1e14; such
        // values fall through and are written out in full below.
        if (kurz.find('e') == std::string_view::npos) {
            std::string out(kurz);
            if (kurz.find('.') == std::string_view::npos) out += ".0";
            return out;
        }
    }
    if (v != v) return "nan";
    if (v == std::numeric_limits<double>::infinity()) return "inf";
    if (v == -std::numeric_limits<double>::infinity()) return "-inf";
    char buf[64];
    // Scientific form with the shortest round-trip digits, split below into sign, the digits
    // without the point, and the exponent.
    auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(ende - buf));  // e.g. -1.2345e+16
    bool negativ = sci.front() == '-';
    if (negativ) sci.remove_prefix(1);
    auto e_pos = sci.find('e');
    std::string ziffern;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') ziffern += c;
    int exponent = 0;
    // from_chars accepts no leading '+', so it is skipped; a '-' is parsed as part of the number.
    std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+'), sci.data() + sci.size(),
                    exponent);

    std::string out = negativ ? "-" : "";
    // Exponents below -4 or from 16 up stay scientific: 1e16 gives "1e+16", 1e-5 gives "1e-05".
    if (exponent < -4 || exponent >= 16) {
        out += std::string(sci);
        return out;
    }
    auto n = static_cast<int>(ziffern.size());
    if (exponent < 0) {
        // Example: 0.0001 has digits "1" and exponent -4, giving "0." + "000" + "1" = "0.0001".
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + ziffern;
    } else if (n <= exponent + 1) {
        // All digits lie left of the point, so zeros are padded: 1e15 has digits "1" and exponent
        // 15, giving "1" followed by fifteen zeros and ".0".
        out += ziffern + std::string(static_cast<std::size_t>(exponent + 1 - n), '0') + ".0";
    } else {
        // Otherwise the point goes after exponent + 1 digits: digits "12345" with exponent 2 give
        // "123.45".
        out += ziffern.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               ziffern.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

std::string utf8_aus_pfad(const std::filesystem::path& p) {
    // u8string yields char8_t text, which is copied byte for byte into a narrow string.
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path pfad_aus_utf8(std::string_view s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

std::string umgebung(const char* name) {
#ifdef _WIN32
    // On Windows the name goes from UTF-8 to UTF-16 through path, is looked up in the wide
    // environment, and the value is converted back to UTF-8 the same way.
    const wchar_t* wert = _wgetenv(pfad_aus_utf8(name).wstring().c_str());
    return wert ? utf8_aus_pfad(std::filesystem::path(wert)) : std::string();
#else
    const char* wert = std::getenv(name);
    return wert ? std::string(wert) : std::string();
#endif
}

void umgebung_setzen(const char* name, std::string_view wert) {
#ifdef _WIN32
    _wputenv_s(pfad_aus_utf8(name).wstring().c_str(), pfad_aus_utf8(wert).wstring().c_str());
#else
    // POSIX branch: an empty value removes the variable, and any other value overwrites an
    // existing one (third argument 1).
    if (wert.empty())
        unsetenv(name);
    else
        setenv(name, std::string(wert).c_str(), 1);
#endif
}

std::optional<std::int64_t> ziffern_lesen(std::string_view s, std::size_t& i, std::size_t min,
                                          std::size_t max) {
    std::size_t start = i;
    std::int64_t wert = 0;
    // Reads until a non-digit, the end of s, or max digits, moving i along. Example: "2026x" from
    // i 0 with min 2 and max 4 gives 2026 and leaves i at 4.
    while (i < s.size() && i - start < max && s[i] >= '0' && s[i] <= '9')
        wert = wert * 10 + (s[i++] - '0');
    if (i - start < min) {
        // Resets i, so a failed read consumes nothing.
        i = start;
        return std::nullopt;
    }
    return wert;
}

bool zeichen_lesen(std::string_view s, std::size_t& i, char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// Length of the valid UTF-8 text at the start of s (the whole of s if it is valid). Strict as
// the usual decoders are: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_gueltig_bis(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    // folge(k, lo, hi) checks that byte k after the lead byte exists and lies in [lo, hi]; the
    // default range is any continuation byte.
    auto folge = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i + k < n && p[i + k] >= lo && p[i + k] <= hi;
    };
    while (i < n) {
        // Eight ASCII bytes at once.
        if (i + 8 <= n) {
            std::uint64_t block;
            std::memcpy(&block, p + i, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char c = p[i];
        if (c < 0x80) {
            i += 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!folge(1)) return i;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 the second byte must be A0 or above, which excludes overlong forms; after
            // ED it must be 9F or below, which excludes surrogates.
            unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            if (!folge(1, lo, hi) || !folge(2)) return i;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // After F0 the second byte must be 90 or above (not overlong); after F4 it must be 8F
            // or below (at most U+10FFFF). Lead bytes from F5 up reach the else branch.
            unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!folge(1, lo, hi) || !folge(2) || !folge(3)) return i;
            i += 4;
        } else {
            // Returns the offset of the first byte that starts no valid sequence, which is the
            // length of the valid prefix.
            return i;
        }
    }
    return n;
}

std::string hex(const unsigned char* bytes, std::size_t anzahl) {
    static constexpr char ZIFFERN[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * anzahl);
    for (std::size_t i = 0; i < anzahl; ++i) {
        // High nibble first: 0xA5 gives "a5".
        out += ZIFFERN[bytes[i] >> 4];
        out += ZIFFERN[bytes[i] & 15];
    }
    return out;
}

bool nur_ziffern(std::string_view s) {
    // An empty text counts as no number.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace kelvaro::text
