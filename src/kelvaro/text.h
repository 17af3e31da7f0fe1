// Small Unicode-aware text helpers shared by the core modules: trimming, lower- and upper-casing,
// letter/digit tests, the quoted form of a text in messages, and the text form of reals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::text {

// Removes surrounding white space: ASCII blanks and controls \t\n\v\f\r, \x1c-\x1f, and the
// Unicode spaces (no-break space, en/em spaces, line and paragraph separators, ideographic space).
std::string strip(std::string_view s);
std::string_view strip_view(std::string_view s);

// Lower case of every character (umlauts included); bytes that are no valid UTF-8 stay as they are.
std::string klein(std::string_view s);

// The form two texts share when they differ only in case, by full Unicode case folding ("ß" and
// "SS" alike, "Müller" and "MÜLLER" alike), after the canonical composition of accents typed as
// separate marks. Bytes that are no valid UTF-8 leave the text lower-cased as `klein` does.
std::string falten(std::string_view s);

// Upper case of every character by its one-to-one mapping (umlauts included, "ß" stays): how
// Windows compares file names without case. Bytes that are no valid UTF-8 stay as they are.
std::string gross(std::string_view s);

// Upper case of ASCII letters only (run names such as "vf2609").
std::string gross_ascii(std::string_view s);

// True for a letter or digit of any script (Unicode categories L* and N*).
bool ist_buchstabe_oder_ziffer(std::int32_t codepoint);

// Calls f(codepoint, bytes) for each character; an invalid byte is passed alone with codepoint -1.
template <class F>
void je_zeichen(std::string_view s, F&& f);

// The text between single quotes as it appears in messages: 'abc'. Uses double quotes when the
// text holds a single quote but no double quote; backslashes, the quote and control characters
// are escaped.
std::string quotiert(std::string_view s);

// The shortest text that reads back as the same real, in the usual form: 1.5, 100.0, 1e+16,
// 1e-05, inf, nan.
std::string real_text(double v);

// A path as UTF-8 text (for messages, the settings file and libraries that take UTF-8 names), and
// back. Every path that meets a std::string goes through these two: on Windows a path built from a
// narrow string, or read back with path::string(), uses the ANSI code page, which cannot hold every
// name ("Łódź") and garbles umlauts.
std::string utf8_aus_pfad(const std::filesystem::path& p);
std::filesystem::path pfad_aus_utf8(std::string_view s);

// An environment variable as UTF-8, empty when it is not set. On Windows it is read as UTF-16, so a
// user name outside the code page reaches the program unchanged.
std::string umgebung(const char* name);
// Sets an environment variable for this process and the programs it starts (UTF-8 value); an
// empty value removes it.
void umgebung_setzen(const char* name, std::string_view wert);

// Reads `min` to `max` ASCII digits at s[i] and advances i past them; empty (i unchanged) when
// fewer than `min` digits stand there.
std::optional<std::int64_t> ziffern_lesen(std::string_view s, std::size_t& i, std::size_t min,
                                          std::size_t max);
// Advances i past the character c if it stands at s[i].
bool zeichen_lesen(std::string_view s, std::size_t& i, char c);

// Length of the valid UTF-8 text at the start of s (the whole of s if it is valid): no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_gueltig_bis(std::string_view s);

// A text field of a record as a view: an absent text counts as empty.
inline std::string_view feld(const std::string& s) {
    return s;
}
inline std::string_view feld(std::string_view s) {
    return s;
}
inline std::string_view feld(const std::optional<std::string>& s) {
    return s ? std::string_view(*s) : std::string_view();
}

// Appends the UTF-8 form of a code point.
void utf8_anhaengen(std::string& out, std::int32_t codepoint);

// Lower-case hexadecimal digits of bytes (a digest).
std::string hex(const unsigned char* bytes, std::size_t anzahl);

// True if s consists of ASCII digits only and is not empty.
bool nur_ziffern(std::string_view s);

// Decodes one UTF-8 character at s[i]; returns its code point and sets len, or -1 with len 1
// for a byte that starts no valid character.
std::int32_t dekodiere(std::string_view s, std::size_t i, std::size_t& len);

template <class F>
void je_zeichen(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        std::int32_t cp = dekodiere(s, i, len);
        f(cp, s.substr(i, len));
        i += len;
    }
}

}  // namespace kelvaro::text
