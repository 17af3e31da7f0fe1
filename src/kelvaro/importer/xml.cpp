// The scanner works in place on its own buffer: a token is parsed only once it lies whole in
// the buffer, names and values are cut out with NUL bytes and references are resolved where
// they stand (the resolved form is never longer). Consumed bytes are dropped from the front
// before the buffer grows. Every byte is checked as UTF-8 and as an XML character once, eight
// at a time where they are plain ASCII, before it is scanned.
#include <kelvaro/importer/xml.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace kelvaro::importer::xml {

namespace {

enum : std::uint8_t { NAME_START = 1, NAME = 2, LEER = 4 };

constexpr std::array<std::uint8_t, 256> KLASSE = [] {
    std::array<std::uint8_t, 256> k{};
    for (int c = 'A'; c <= 'Z'; ++c) k[static_cast<std::size_t>(c)] = NAME_START | NAME;
    for (int c = 'a'; c <= 'z'; ++c) k[static_cast<std::size_t>(c)] = NAME_START | NAME;
    k['_'] = k[':'] = NAME_START | NAME;
    for (int c = '0'; c <= '9'; ++c) k[static_cast<std::size_t>(c)] = NAME;
    k['-'] = k['.'] = NAME;
    k[' '] = k['\t'] = k['\n'] = k['\r'] = LEER;
    return k;
}();

bool ist_leer(char c) {
    return KLASSE[static_cast<unsigned char>(c)] & LEER;
}
bool name_start(char c) {
    return KLASSE[static_cast<unsigned char>(c)] & NAME_START;
}
bool name_zeichen(char c) {
    return KLASSE[static_cast<unsigned char>(c)] & NAME;
}
bool ascii_buchstabe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The first c in [p, e), or nullptr. Worksheet XML is mostly runs of a few bytes between
// markup, shorter than a library call is worth: those are looked at byte by byte.
inline const char* finde(const char* p, const char* e, char c) {
    const char* kurz = e - p > 16 ? p + 16 : e;
    for (; p < kurz; ++p)
        if (*p == c) return p;
    if (p == e) return nullptr;
    return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(e - p)));
}
inline char* finde(char* p, char* e, char c) {
    return const_cast<char*>(finde(static_cast<const char*>(p), e, c));
}

// Element names are a few bytes long: compared in line.
inline bool gleich(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A character XML 1.0 allows in a document.
bool xml_zeichen(std::uint32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// The reference starting with '&' at p (before `ende`), resolved: its character, and where the
// reference ends (after ';'). 0 for a reference that is malformed, undefined or names a
// character XML does not allow. A character reference may have any number of leading zeros.
std::uint32_t referenz(const char* p, const char* ende, const char*& weiter) {
    const char* semi =
        static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(ende - p)));
    if (!semi) return 0;
    weiter = semi + 1;
    std::string_view name(p + 1, static_cast<std::size_t>(semi - p - 1));
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    if (name.size() < 2 || name[0] != '#') return 0;
    std::uint32_t wert = 0;
    if (name[1] == 'x') {
        if (name.size() < 3) return 0;
        for (char c : name.substr(2)) {
            int h = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (h < 0 || wert > 0x10FFFF) return 0;
            wert = wert * 16 + static_cast<std::uint32_t>(h);
        }
    } else {
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9' || wert > 0x10FFFF) return 0;
            wert = wert * 10 + static_cast<std::uint32_t>(c - '0');
        }
    }
    return xml_zeichen(wert) && wert != 0 ? wert : 0;
}

// Resolves the references in [a, b) in place and normalises line ends: CR LF and a lone CR
// become LF, or all of CR, LF and TAB a blank in an attribute value. Returns the new end, or
// nullptr at a malformed reference or "]]>" in text, with `fehler_bei` pointing at it; the
// input from there on is left as it was. An attribute value is checked with `wert_fehler`
// first.
char* aufloesen(char* a, char* b, bool attribut, const char*& fehler_bei) {
    char* schreiben = a;
    for (char* p = a; p < b;) {
        char c = *p;
        if (c == '&') {
            const char* weiter = nullptr;
            std::uint32_t z = referenz(p, b, weiter);
            if (z == 0) {
                fehler_bei = p;
                return nullptr;
            }
            schreiben += utf8_schreiben(schreiben, z);
            p = const_cast<char*>(weiter);
            continue;
        }
        if (c == '\r') {
            *schreiben++ = attribut ? ' ' : '\n';
            p += (p + 1 < b && p[1] == '\n') ? 2 : 1;
            continue;
        }
        if (attribut && (c == '\n' || c == '\t')) {
            c = ' ';
        } else if (!attribut && c == ']' && b - p >= 3 && p[1] == ']' && p[2] == '>') {
            fehler_bei = p;
            return nullptr;
        }
        *schreiben++ = c;
        ++p;
    }
    return schreiben;
}

// In an attribute value [a, b): the first '<' or reference that does not resolve, or nullptr.
const char* wert_fehler(const char* a, const char* b) {
    for (const char* p = a; p < b; ++p) {
        if (*p == '<') return p;
        if (*p == '&') {
            const char* weiter = nullptr;
            if (referenz(p, b, weiter) == 0) return p;
            p = weiter - 1;
        }
    }
    return nullptr;
}

bool braucht_aufloesen(const char* a, const char* b, bool attribut) {
    for (const char* p = a; p < b; ++p) {
        char c = *p;
        if (c == '&' || c == '\r' || c == ']' || (attribut && (c == '\n' || c == '\t' || c == '<')))
            return true;
    }
    return false;
}

bool gleich_ohne_gross(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

// The value of the pseudo-attribute `name` of an XML declaration at s[i] (after white space);
// advances i past it. Nothing when it is not there.
std::optional<std::string_view> pseudo_attribut(std::string_view s, std::size_t& i,
                                                std::string_view name) {
    std::size_t j = i;
    while (j < s.size() && ist_leer(s[j])) ++j;
    if (j == i || s.substr(j, name.size()) != name) return std::nullopt;
    j += name.size();
    while (j < s.size() && ist_leer(s[j])) ++j;
    if (j >= s.size() || s[j] != '=') return std::nullopt;
    ++j;
    while (j < s.size() && ist_leer(s[j])) ++j;
    if (j >= s.size() || (s[j] != '"' && s[j] != '\'')) return std::nullopt;
    auto zu = s.find(s[j], j + 1);
    if (zu == std::string_view::npos) return std::nullopt;
    i = zu + 1;
    return s.substr(j + 1, zu - j - 1);
}

// The body of an XML declaration (between "<?xml" and "?>"), checked as expat checks it: the
// version, then optionally the encoding (beginning with a letter) and standalone (yes or no),
// every value of ASCII letters, digits, '.', '_' and '-', the version possibly empty.
bool deklaration_gueltig(std::string_view s) {
    auto wert = [](std::optional<std::string_view> w) {
        return !w || std::all_of(w->begin(), w->end(), [](char c) {
            return ascii_buchstabe(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        });
    };
    std::size_t i = 0;
    auto version = pseudo_attribut(s, i, "version");
    auto kodierung = pseudo_attribut(s, i, "encoding");
    auto allein = pseudo_attribut(s, i, "standalone");
    if (!version || !wert(version) || !wert(kodierung) || !wert(allein)) return false;
    if (kodierung && (kodierung->empty() || !ascii_buchstabe(kodierung->front()))) return false;
    if (allein && *allein != "yes" && *allein != "no") return false;
    while (i < s.size() && ist_leer(s[i])) ++i;
    return i == s.size();
}

}  // namespace

std::size_t utf8_schreiben(char* ziel, std::uint32_t c) {
    auto b = [&](std::size_t i, std::uint32_t v) { ziel[i] = static_cast<char>(v); };
    if (c < 0x80) {
        b(0, c);
        return 1;
    }
    if (c < 0x800) {
        b(0, 0xC0 | (c >> 6));
        b(1, 0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        b(0, 0xE0 | (c >> 12));
        b(1, 0x80 | ((c >> 6) & 0x3F));
        b(2, 0x80 | (c & 0x3F));
        return 3;
    }
    b(0, 0xF0 | (c >> 18));
    b(1, 0x80 | ((c >> 12) & 0x3F));
    b(2, 0x80 | ((c >> 6) & 0x3F));
    b(3, 0x80 | (c & 0x3F));
    return 4;
}

bool nur_utf8(std::string_view anfang) {
    if (anfang.starts_with("\xEF\xBB\xBF")) anfang.remove_prefix(3);
    if (anfang.size() >= 2 && (anfang[0] == '\0' || anfang[1] == '\0')) return false;
    if (anfang.starts_with("\xFE\xFF") || anfang.starts_with("\xFF\xFE")) return false;
    if (!anfang.starts_with("<?xml")) return true;
    auto zu = anfang.find("?>");
    if (zu == std::string_view::npos) return false;
    std::string_view dekl = anfang.substr(5, zu - 5);
    std::size_t i = 0;
    pseudo_attribut(dekl, i, "version");
    auto kodierung = pseudo_attribut(dekl, i, "encoding");
    return !kodierung || gleich_ohne_gross(*kodierung, "UTF-8");
}

Scanner::Scanner(Ereignisse& ereignisse, std::size_t max_eintrag)
    : e_(ereignisse), max_(max_eintrag) {}

char* Scanner::platz(std::size_t n) {
    if (pos_ > 0 && pos_ == ende_) {
        abgelegt_ += pos_;
        geprueft_ -= pos_;
        ende_ = pos_ = 0;
    } else if (pos_ > 0 && ende_ + n > puf_.size()) {
        std::memmove(puf_.data(), puf_.data() + pos_, ende_ - pos_);
        abgelegt_ += pos_;
        geprueft_ -= pos_;
        ende_ -= pos_;
        pos_ = 0;
    }
    // One spare byte after the input, so a NUL can always follow the last token.
    if (ende_ + n + 1 > puf_.size()) puf_.resize(std::max(puf_.size() * 2, ende_ + n + 1));
    return puf_.data() + ende_;
}

void Scanner::fehler(std::size_t pos, Grund grund) const {
    // Line breaks after the refused token are taken off the count of all checked ones (the
    // scanner never writes into the input from the refused token on).
    std::uint64_t zeilen = zeilen_;
    std::size_t bis = geprueft_;
    for (std::size_t i = pos; i < bis; ++i) {
        char c = puf_[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= bis || puf_[i + 1] != '\n'))) --zeilen;
    }
    throw Ungueltig(grund, zeilen + 1);
}

// Checks [geprueft_, ende_) as UTF-8 of XML characters and counts its line breaks; a sequence
// cut off at the end waits for the next piece unless the document ends. At a byte that fails,
// the check stops for good (kaputt_) with geprueft_ on it.
void Scanner::utf8_pruefen(bool schluss) {
    const auto* p = reinterpret_cast<const unsigned char*>(puf_.data());
    std::size_t i = geprueft_;
    const std::size_t n = ende_;
    auto kaputt = [&] {
        geprueft_ = i;
        kaputt_ = true;
    };
    while (i < n && !kaputt_) {
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            constexpr std::uint64_t hoch = 0x8080808080808080ull;
            // No byte with the high bit set and none below 0x20, so no CR either.
            if (((w | (w - 0x2020202020202020ull)) & hoch) == 0) {
                i += 8;
                cr_am_ende_ = false;
                continue;
            }
        }
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20) {
                if (c == '\n') {
                    if (!cr_am_ende_) ++zeilen_;
                } else if (c == '\r') {
                    ++zeilen_;
                } else if (c != '\t') {
                    return kaputt();
                }
            }
            cr_am_ende_ = c == '\r';
            ++i;
            continue;
        }
        cr_am_ende_ = false;
        std::size_t laenge = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (laenge == 0 || c > 0xF4) return kaputt();
        if (i + laenge > n) {
            if (schluss) return kaputt();
            break;
        }
        std::uint32_t cp = c & (0xFF >> (laenge + 1));
        for (std::size_t k = 1; k < laenge; ++k) {
            unsigned char f = p[i + k];
            if ((f & 0xC0) != 0x80) return kaputt();
            cp = (cp << 6) | (f & 0x3F);
        }
        constexpr std::uint32_t kleinste[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kleinste[laenge] || !xml_zeichen(cp)) return kaputt();
        i += laenge;
    }
    geprueft_ = i;
}

void Scanner::verarbeiten(std::size_t n, bool schluss) {
    ende_ += n;
    if (!angefangen_ && (ende_ >= 3 || schluss)) {
        angefangen_ = true;
        if (ende_ >= 3 && std::memcmp(puf_.data(), "\xEF\xBB\xBF", 3) == 0)
            pos_ = geprueft_ = bom_ = 3;
    }
    if (!angefangen_) return;  // too little to tell whether a byte-order mark begins it
    // Only checked input is scanned, so that a fault comes out where it stands in the document
    // however the input is cut into pieces: the checked input ends the document early only
    // where the check has failed, and then the failing byte is refused.
    utf8_pruefen(schluss);
    schluss_ = schluss && !kaputt_;
    while (!gestoppt_ && pos_ < geprueft_) {
        bool fertig = puf_[pos_] == '<' ? markup_lesen() : text_lesen();
        if (!fertig) break;
    }
    if (gestoppt_) return;
    if (kaputt_) fehler(geprueft_);
    if (schluss) {
        if (pos_ < ende_ || !namen_anfang_.empty() || !wurzel_gesehen_) fehler(pos_);
    } else if (ende_ - pos_ > max_) {
        fehler(pos_, Grund::zu_gross);
    }
}

bool Scanner::text_lesen() {
    char* a = puf_.data() + pos_;
    char* e = puf_.data() + geprueft_;
    char* lt = finde(a, e, '<');
    char* b = lt ? lt : e;
    if (!lt && !schluss_) {
        // The text goes on in the next piece: hand out what is surely complete, keeping back a
        // reference ('&' and name characters, however many), a CR or "]]" that the next piece
        // may finish.
        char* rest = b;
        char* p = b;
        while (p > a && (name_zeichen(p[-1]) || p[-1] == '#')) --p;
        if (p > a && p[-1] == '&') rest = p - 1;
        for (int k = 0; k < 2 && rest > a && (rest[-1] == '\r' || rest[-1] == ']'); ++k) --rest;
        b = rest;
        if (b == a) return false;
    }
    if (namen_anfang_.empty()) {
        // Outside the root element only white space may stand.
        for (char* p = a; p < b; ++p)
            if (!ist_leer(*p)) fehler(static_cast<std::size_t>(p - puf_.data()));
    } else {
        text_abgeben(a, b);
    }
    pos_ = static_cast<std::size_t>(b - puf_.data());
    return true;
}

void Scanner::text_abgeben(char* a, char* b) {
    if (braucht_aufloesen(a, b, false)) {
        const char* falsch = nullptr;
        char* neu = aufloesen(a, b, false, falsch);
        if (!neu) fehler(static_cast<std::size_t>(falsch - puf_.data()));
        b = neu;
    }
    if (b > a) e_.text(std::string_view(a, static_cast<std::size_t>(b - a)));
}

bool Scanner::markup_lesen() {
    if (geprueft_ - pos_ < 2) {
        if (schluss_) fehler(pos_);
        return false;
    }
    char c = puf_[pos_ + 1];
    if (c == '/') return end_tag();
    if (c == '!' || c == '?') return sonder_lesen();
    return start_tag();
}

// One pass over the tag: it is parsed as far as the checked input goes, and if that ends
// before the closing '>', nothing has been changed and the tag is read again with more input.
bool Scanner::start_tag() {
    char* s = puf_.data();
    const std::size_t anfang = pos_;
    const std::size_t ende = geprueft_;
    if (wurzel_zu_) fehler(anfang);
    // A NUL after the checked input stops every loop below (no XML character is NUL); the byte
    // it covers is put back on every path.
    struct Waechter {
        char* stelle;
        char alt;
        ~Waechter() { *stelle = alt; }
    } waechter{s + ende, s[ende]};
    s[ende] = '\0';
    // A refusal at i, or (false) the tag goes on beyond the input held.
    auto halt = [&](std::size_t i) {
        if (i < ende) fehler(i);
        if (schluss_) fehler(anfang);
        return false;
    };
    std::size_t i = pos_ + 1;
    if (!name_start(s[i])) fehler(anfang);
    const std::size_t name_von = i;
    while (name_zeichen(s[i])) ++i;
    const std::size_t name_bis = i;
    bool leer_element = false;
    std::size_t gt = 0;
    // The whole tag is checked before anything in it is cut out or resolved, so that a refusal
    // counts the lines up to the refused byte as they came. Attributes: white space, name, '=',
    // quoted value; then "/>" or '>'.
    attribute_.clear();
    for (;;) {
        bool trenner = false;
        while (ist_leer(s[i])) {
            ++i;
            trenner = true;
        }
        if (s[i] == '>') {
            gt = i;
            break;
        }
        if (s[i] == '/') {
            if (s[i + 1] != '>') return halt(i + 1);
            leer_element = true;
            gt = i + 1;
            break;
        }
        if (!trenner || !name_start(s[i])) return halt(i);
        Attribut a;
        a.name_von = i;
        while (name_zeichen(s[i])) ++i;
        a.name_bis = i;
        while (ist_leer(s[i])) ++i;
        if (s[i] != '=') return halt(i);
        ++i;
        while (ist_leer(s[i])) ++i;
        char q = s[i];
        if (q != '"' && q != '\'') return halt(i);
        a.wert_von = i + 1;
        const char* zu = finde(s + a.wert_von, s + ende, q);
        if (!zu) return halt(ende);
        a.wert_bis = static_cast<std::size_t>(zu - s);
        i = a.wert_bis + 1;
        if (!ist_leer(s[i]) && s[i] != '/' && s[i] != '>') return halt(i);
        a.aufloesen = braucht_aufloesen(s + a.wert_von, s + a.wert_bis, true);
        if (a.aufloesen) {
            if (const char* falsch = wert_fehler(s + a.wert_von, s + a.wert_bis))
                fehler(static_cast<std::size_t>(falsch - s));
        }
        attribute_.push_back(a);
    }
    if (std::size_t d = doppeltes_attribut(); d != std::string::npos) fehler(d);
    if (namen_anfang_.size() >= UINT32_MAX || namen_.size() > UINT32_MAX) fehler(anfang);
    atts_.clear();
    for (const Attribut& a : attribute_) {
        char* w_a = s + a.wert_von;
        char* w_b = s + a.wert_bis;
        const char* falsch = nullptr;
        if (a.aufloesen) w_b = aufloesen(w_a, w_b, true, falsch);
        *w_b = '\0';
        s[a.name_bis] = '\0';
        atts_.push_back(s + a.name_von);
        atts_.push_back(w_a);
    }
    atts_.push_back(nullptr);
    namen_anfang_.push_back(static_cast<std::uint32_t>(namen_.size()));
    namen_.append(s + name_von, name_bis - name_von);
    s[name_bis] = '\0';
    wurzel_gesehen_ = true;
    pos_ = gt + 1;
    e_.anfang(s + name_von, atts_.data());
    if (leer_element && !gestoppt_) {
        namen_.resize(namen_anfang_.back());
        namen_anfang_.pop_back();
        if (namen_anfang_.empty()) wurzel_zu_ = true;
        e_.ende();
    }
    return true;
}

// Where the first attribute of the tag stands that repeats an earlier one's name, or npos:
// pair by pair for the few attributes of a usual tag, sorted for many, so that a tag with a
// great many attributes takes no quadratic time.
std::size_t Scanner::doppeltes_attribut() {
    const char* s = puf_.data();
    auto name = [s](const Attribut& a) {
        return std::string_view(s + a.name_von, a.name_bis - a.name_von);
    };
    const std::size_t n = attribute_.size();
    if (n <= 8) {
        for (std::size_t i = 1; i < n; ++i)
            for (std::size_t k = 0; k < i; ++k)
                if (gleich(name(attribute_[i]), name(attribute_[k]))) return attribute_[i].name_von;
        return std::string::npos;
    }
    namen_sortiert_.clear();
    for (const Attribut& a : attribute_) namen_sortiert_.push_back(name(a));
    // Equal names in the order they stand, so that each later one follows its predecessor.
    std::sort(namen_sortiert_.begin(), namen_sortiert_.end(),
              [](std::string_view x, std::string_view y) {
                  return x < y || (x == y && x.data() < y.data());
              });
    std::size_t erstes = std::string::npos;
    for (std::size_t k = 1; k < n; ++k)
        if (namen_sortiert_[k] == namen_sortiert_[k - 1])
            erstes = std::min(erstes, static_cast<std::size_t>(namen_sortiert_[k].data() - s));
    return erstes;
}

bool Scanner::end_tag() {
    const char* s = puf_.data();
    const char* gt = finde(s + pos_ + 2, s + geprueft_, '>');
    if (!gt) {
        if (schluss_) fehler(pos_);
        return false;
    }
    std::size_t i = pos_ + 2;
    std::size_t name_von = i;
    if (!name_start(s[i])) fehler(pos_);
    while (name_zeichen(s[i])) ++i;
    std::string_view name(s + name_von, i - name_von);
    while (ist_leer(s[i])) ++i;
    if (s + i != gt || namen_anfang_.empty() ||
        !gleich(std::string_view(namen_).substr(namen_anfang_.back()), name))
        fehler(pos_);
    namen_.resize(namen_anfang_.back());
    namen_anfang_.pop_back();
    if (namen_anfang_.empty()) wurzel_zu_ = true;
    pos_ = static_cast<std::size_t>(gt - s) + 1;
    e_.ende();
    return true;
}

// Comments, CDATA sections, processing instructions, the XML declaration and DOCTYPE.
bool Scanner::sonder_lesen() {
    char* s = puf_.data();
    std::string_view rest(s + pos_, geprueft_ - pos_);
    auto warten = [&](std::string_view praefix) {
        // True while the held bytes are a beginning of `praefix` that more input may complete.
        return rest.size() < praefix.size() && praefix.starts_with(rest);
    };
    auto suchen = [&](std::size_t ab, std::string_view zu) { return rest.find(zu, ab); };
    if (rest[1] == '?') {
        std::size_t zu = suchen(2, "?>");
        if (zu == std::string_view::npos) {
            if (schluss_) fehler(pos_);
            return false;
        }
        std::size_t i = 2;
        if (!name_start(rest[i])) fehler(pos_);
        while (name_zeichen(rest[i])) ++i;
        std::string_view ziel = rest.substr(2, i - 2);
        if (i != zu && !ist_leer(rest[i])) fehler(pos_);
        if (gleich_ohne_gross(ziel, "xml")) {
            // Only as the very first thing of the document, and well-formed.
            if (abgelegt_ + pos_ != bom_ || ziel != "xml" ||
                !deklaration_gueltig(rest.substr(i, zu - i)))
                fehler(pos_);
        }
        pos_ += zu + 2;
        return true;
    }
    if (rest.starts_with("<!--")) {
        std::size_t zu = suchen(4, "-->");
        if (zu == std::string_view::npos) {
            if (schluss_) fehler(pos_);
            return false;
        }
        std::string_view inhalt = rest.substr(4, zu - 4);
        if (inhalt.find("--") != std::string_view::npos || inhalt.ends_with('-')) fehler(pos_);
        pos_ += zu + 3;
        return true;
    }
    if (rest.starts_with("<![CDATA[")) {
        if (namen_anfang_.empty()) fehler(pos_);
        std::size_t zu = suchen(9, "]]>");
        if (zu == std::string_view::npos) {
            if (schluss_) fehler(pos_);
            return false;
        }
        char* a = s + pos_ + 9;
        char* b = s + pos_ + zu;
        pos_ += zu + 3;
        // Only line ends are normalised inside CDATA.
        if (std::memchr(a, '\r', static_cast<std::size_t>(b - a))) {
            char* w = a;
            for (char* p = a; p < b; ++p) {
                if (*p == '\r') {
                    *w++ = '\n';
                    if (p + 1 < b && p[1] == '\n') ++p;
                } else {
                    *w++ = *p;
                }
            }
            b = w;
        }
        if (b > a) e_.text(std::string_view(a, static_cast<std::size_t>(b - a)));
        return true;
    }
    if (rest.starts_with("<!DOCTYPE")) {
        fehler(pos_, wurzel_gesehen_ ? Grund::syntax : Grund::dtd);
    }
    if (!schluss_ && (warten("<!--") || warten("<![CDATA[") || warten("<!DOCTYPE"))) return false;
    fehler(pos_);
}

}  // namespace kelvaro::importer::xml
