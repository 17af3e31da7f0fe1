/*
 * Recognises the format of a statement table by its header row and turns each later row into a
 * Position. TabellenLeser takes rows numbered from 1 in rising order. Until one of the formats
 * from FORMATE finds all its required names among the normalized cells of a row within the first
 * 40, rows are only matched. That header fixes spalten_, the file column of each format column,
 * and the JSON keys for the raw copy of a row. Each later row is checked for runs of blank rows
 * and for lone notes, then read by the format through a Datensatz, and its cells are stored as one
 * JSON object in the positions' text store.
 */
#include <kelvaro/importer/formate.h>
#include <kelvaro/text.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace kelvaro::importer {

namespace {

using namespace std::chrono;

// A default-constructed cell, returned by Datensatz::zelle when a column's place lies past the
// row's end, which includes the SIZE_MAX place of a column the header lacks.
const Zelle ABWESEND{};

// Blank means absent, or text that is empty after strip_view; numbers, dates and booleans count as
// filled even when zero or false.
bool ist_leer(const Zelle& v) {
    if (std::holds_alternative<std::monostate>(v)) return true;
    if (auto* s = std::get_if<std::string>(&v)) return text::strip_view(*s).empty();
    return false;
}

// --- dates -----------------------------------------------------------------------------------

// Day sep month sep year, with the year of `jahr_stellen` digits.
std::optional<Datum> tag_monat_jahr(std::string_view s, char sep, std::size_t jahr_stellen) {
    std::size_t i = 0;
    // Day and month take one or two digits, so "1.2.2024" and "01.02.2024" both parse; whether the
    // day exists is left to kalendertag.
    auto t = text::ziffern_lesen(s, i, 1, 2);
    if (!t || !text::zeichen_lesen(s, i, sep)) return std::nullopt;
    auto m = text::ziffern_lesen(s, i, 1, 2);
    if (!m || !text::zeichen_lesen(s, i, sep)) return std::nullopt;
    auto j = text::ziffern_lesen(s, i, jahr_stellen, jahr_stellen);
    if (!j || i != s.size()) return std::nullopt;
    auto jahr = *j;
    // Two-digit years pivot at 68: "31.12.68" gives 2068 and "01.01.69" gives 1969.
    if (jahr_stellen == 2) jahr += jahr <= 68 ? 2000 : 1900;
    return kalendertag(jahr, *m, *t);
}

// Year sep month sep day, optionally followed by white space and hour:minute:second.
std::optional<Datum> jahr_monat_tag(std::string_view s, char sep, bool mit_zeit) {
    std::size_t i = 0;
    auto j = text::ziffern_lesen(s, i, 4, 4);
    if (!j || !text::zeichen_lesen(s, i, sep)) return std::nullopt;
    auto m = text::ziffern_lesen(s, i, 1, 2);
    if (!m || !text::zeichen_lesen(s, i, sep)) return std::nullopt;
    auto t = text::ziffern_lesen(s, i, 1, 2);
    if (!t) return std::nullopt;
    if (mit_zeit) {
        std::size_t leer = i;
        while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
        if (i == leer) return std::nullopt;
        auto h = text::ziffern_lesen(s, i, 1, 2);
        // The time is only range-checked and then dropped, so the result is the calendar day;
        // seconds up to 61 are accepted.
        if (!h || *h > 23 || !text::zeichen_lesen(s, i, ':')) return std::nullopt;
        auto mi = text::ziffern_lesen(s, i, 1, 2);
        if (!mi || *mi > 59 || !text::zeichen_lesen(s, i, ':')) return std::nullopt;
        auto se = text::ziffern_lesen(s, i, 1, 2);
        if (!se || *se > 61) return std::nullopt;
    }
    // Anything left after the last field rejects the text, so "2024-03-05x" matches no pattern.
    if (i != s.size()) return std::nullopt;
    return kalendertag(*j, *m, *t);
}

// --- raw row as JSON -------------------------------------------------------------------------

// Bytes that a JSON text must escape: the quote, the backslash and the control characters.
constexpr std::array<bool, 256> MASKIEREN = [] {
    // Set: the 32 control bytes below 0x20, the quote and the backslash; bytes from 0x80 up pass
    // through, so UTF-8 sequences are copied as they are.
    std::array<bool, 256> m{};
    for (int c = 0; c < 0x20; ++c) m[static_cast<std::size_t>(c)] = true;
    m['"'] = m['\\'] = true;
    return m;
}();

// Where the first byte that JSON must escape may lie: eight bytes at a time, the block
// holding such a byte (or the tail) is left to the byte-wise loop.
std::size_t frei_bis(std::string_view s) {
    // Blocks are tested with word arithmetic, and the first one that may hold such a byte stops
    // the loop; every byte before the returned index needs no escaping. Example: for a quote at
    // byte 9, the block 0–7 passes and 8 is returned.
    constexpr std::uint64_t eins = 0x0101010101010101ull, hoch = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // Subtracting 0x20 from every byte borrows into the top bit of bytes below 0x20, and ~w
        // clears bytes whose top bit was already set.
        std::uint64_t klein = (w - eins * 0x20) & ~w & hoch;
        // XOR turns a quote or backslash byte into zero, and the same test with a subtrahend of 1
        // then finds zero bytes.
        std::uint64_t q = w ^ (eins * '"'), b = w ^ (eins * '\\');
        if (klein | ((q - eins) & ~q & hoch) | ((b - eins) & ~b & hoch)) break;
    }
    return i;
}

// The length of s as a JSON string, quotes included; `schlicht` tells whether nothing in it
// needs escaping.
std::size_t json_laenge(std::string_view s, bool& schlicht) {
    std::size_t n = s.size() + 2;
    schlicht = true;
    // Bytes before frei_bis need no escaping, so only the rest is scanned.
    for (std::size_t i = frei_bis(s); i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (!MASKIEREN[c]) continue;
        schlicht = false;
        bool kurz =
            c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f';
        n += kurz ? 1 : 5;  // \" … \f, else \u00XX
    }
    return n;
}

// Writes s as a JSON string at z, which has room for json_laenge(s); returns the end.
char* json_schreiben(char* z, std::string_view s, bool schlicht) {
    *z++ = '"';
    // With nothing to escape, the bytes are copied in one call.
    if (schlicht) {
        std::memcpy(z, s.data(), s.size());
        z += s.size();
    } else {
        for (char ch : s) {
            auto c = static_cast<unsigned char>(ch);
            if (!MASKIEREN[c]) {
                *z++ = ch;
                continue;
            }
            *z++ = '\\';
            switch (c) {
                case '"':
                    *z++ = '"';
                    break;
                case '\\':
                    *z++ = '\\';
                    break;
                case '\n':
                    *z++ = 'n';
                    break;
                case '\r':
                    *z++ = 'r';
                    break;
                case '\t':
                    *z++ = 't';
                    break;
                case '\b':
                    *z++ = 'b';
                    break;
                case '\f':
                    *z++ = 'f';
                    break;
                default: {
                    constexpr char HEX[] = "0123456789abcdef";
                    *z++ = 'u';
                    *z++ = '0';
                    *z++ = '0';
                    *z++ = HEX[c >> 4];
                    *z++ = HEX[c & 15];
                }
            }
        }
    }
    *z++ = '"';
    return z;
}

// Appends to out without touching its earlier content: out is grown once to its final size and
// written through its buffer.
void json_text(std::string& out, std::string_view s) {
    bool schlicht;
    std::size_t n = json_laenge(s, schlicht);
    std::size_t alt = out.size();
    out.resize(alt + n);
    json_schreiben(out.data() + alt, s, schlicht);
}

// Absent cells become null, integers and booleans are written bare, and finite doubles as
// text::real_text; non-finite doubles, dates and times become JSON strings.
void json_wert(std::string& out, const Zelle& v) {
    struct Besucher {
        std::string& out;
        void operator()(std::monostate) const { out += "null"; }
        void operator()(const std::string& s) const { json_text(out, s); }
        void operator()(std::int64_t i) const { out += std::to_string(i); }
        void operator()(double d) const {
            if (std::isfinite(d))
                out += text::real_text(d);
            else
                json_text(out, text::real_text(d));  // no JSON form: its text
        }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(const Datum& d) const { json_text(out, iso_datum(d)); }
        void operator()(const DatumZeit& dz) const {
            // Digits, '-', ':' and '.', nothing to escape; the date and time joined by 'T'.
            const std::size_t von = out.size();
            out += '"';
            datum_zeit_an(out, dz);
            // Position von + 11 is the eleventh character after the opening quote, the one that
            // follows a ten-character year-month-day date; it is set to 'T'.
            out[von + 11] = 'T';
            out += '"';
        }
        void operator()(const Uhrzeit& u) const { json_text(out, zelle_text(u)); }
    };
    std::visit(Besucher{out}, v);
}

// Looks for two markers in the lowercased article text, the first one found wins, and otherwise a
// default is returned; every result is a string literal, so the view outlives the call.
std::string_view netz_von(std::string_view artikel) {
    std::string klein = text::klein(artikel);
    if (klein.find("otelo") != std::string::npos) return "otelo";
    if (klein.find("cable") != std::string::npos) return "Cable";
    return "VF";
}

// A header must appear within the first 40 row numbers; a later row without one ends reading.
constexpr std::uint64_t KOPF_ZEILEN = 40;
// More than 20 blank rows in a row after the header, counting rows the file leaves out, end
// reading.
constexpr std::uint64_t MAX_LEERE_ZEILEN = 20;

}  // namespace

// Header text for matching: stripped, lowercased, ä ö ü ß spelled out, and anything but letters
// and digits dropped. Example: " Prämie in EUR " becomes "praemieineur", the form the column
// tables below use.
std::string _norm(const Zelle& v) {
    // Absent, empty text and the number 0 (also "false") fold to nothing.
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (auto* s = std::get_if<std::string>(&v); s && s->empty()) return {};
    if (auto* i = std::get_if<std::int64_t>(&v); i && *i == 0) return {};
    // A numeric 0 in a header cell normalizes to nothing, like a blank cell.
    if (auto* d = std::get_if<double>(&v); d && *d == 0) return {};
    if (auto* b = std::get_if<bool>(&v); b && !*b) return {};
    std::string klein = text::klein(text::strip(zelle_text(v)));
    std::string out;
    out.reserve(klein.size());
    text::je_zeichen(klein, [&](std::int32_t cp, std::string_view bytes) {
        switch (cp) {
            case 0xE4:
                out += "ae";
                break;
            case 0xF6:
                out += "oe";
                break;
            case 0xFC:
                out += "ue";
                break;
            case 0xDF:
                out += "ss";
                break;
            default:
                if (text::ist_buchstabe_oder_ziffer(cp)) out += bytes;
        }
    });
    return out;
}

std::string _text(const Zelle& v) {
    // A whole, finite double is printed without a fraction: 12345.0 gives "12345", and -0.0 would
    // print "-0", which is folded to "0". The 400-byte buffer holds the longest double in fixed
    // notation.
    if (auto* d = std::get_if<double>(&v); d && std::isfinite(*d) && *d == std::trunc(*d)) {
        char buf[400];
        auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, *d, std::chars_format::fixed, 0);
        std::string s(buf, ende);
        return s == "-0" ? "0" : s;
    }
    if (auto* s = std::get_if<std::string>(&v)) return std::string(text::strip_view(*s));
    return text::strip(zelle_text(v));
}

// Numbers are serial days counted from 30 December 1899, and a fraction is floored away: 1 gives
// 31 December 1899 and -1.5 gives 28 December 1899. Only numbers outside the range throw; text
// that matches no pattern yields nullopt.
std::optional<Datum> _datum(const Zelle& v) {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    if (auto* d = std::get_if<Datum>(&v)) return *d;
    if (auto* dz = std::get_if<DatumZeit>(&v)) return Datum{floor<days>(*dz)};
    if (std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v)) {
        double serial = std::holds_alternative<double>(v)
                            ? std::get<double>(v)
                            : static_cast<double>(std::get<std::int64_t>(v));
        // Years 1 to 9999 lie within ±3.7 million days of 30 December 1899.
        constexpr double GRENZE = 4'000'000;
        if (!std::isfinite(serial) || std::fabs(serial) > GRENZE)
            throw UngueltigerWert("Ungültiges Datum: " + zelle_text(v));
        auto tage = static_cast<int>(std::floor(serial));
        Datum d{sys_days{year{1899} / 12 / 30} + days{tage}};
        // GRENZE still admits about ±10,950 years, so this check rejects the rest with the same
        // message.
        if (d.year() < year{1} || d.year() > year{9999})
            throw UngueltigerWert("Ungültiges Datum: " + zelle_text(v));
        return d;
    }
    std::string anders;  // the text of a cell that is no text
    std::string_view s;
    if (auto* t = std::get_if<std::string>(&v)) {
        s = text::strip_view(*t);
    } else {
        anders = text::strip(zelle_text(v));
        s = anders;
    }
    // Patterns are tried in this order: day.month.four-digit year, ISO date, ISO date with time,
    // two-digit year, year.month.day, then day/month/year.
    if (auto d = tag_monat_jahr(s, '.', 4)) return d;
    if (auto d = jahr_monat_tag(s, '-', false)) return d;
    if (auto d = jahr_monat_tag(s, '-', true)) return d;
    if (auto d = tag_monat_jahr(s, '.', 2)) return d;
    if (auto d = jahr_monat_tag(s, '.', false)) return d;
    if (auto d = tag_monat_jahr(s, '/', 4)) return d;
    return std::nullopt;
}

// spalten_ maps the format's column index to the file's column; a column the header lacked
// (SIZE_MAX) or a short row gives the absent cell.
const Zelle& Datensatz::zelle(std::size_t spalte) const {
    std::size_t platz = spalten_[spalte];
    return platz < zeile_.size() ? zeile_[platz] : ABWESEND;
}

// Value errors are rethrown as ZellFehler carrying the format column, so that TabellenLeser::zeile
// can name the row and the header.
Cent Datensatz::betrag(std::size_t spalte) const {
    try {
        return parse_cent(zelle(spalte));
    } catch (const UngueltigerWert& e) {
        throw ZellFehler(e, spalte);
    }
}

std::optional<Datum> Datensatz::datum(std::size_t spalte) const {
    try {
        return _datum(zelle(spalte));
    } catch (const UngueltigerWert& e) {
        throw ZellFehler(e, spalte);
    }
}

// Returns the first non-blank value among the columns, in the order given. A non-text cell is
// formatted by _text into anders, which the returned view may point into, so anders must outlive
// the view. All blank gives an empty view.
std::string_view Datensatz::erster_text(std::initializer_list<std::size_t> spalten,
                                        std::string& anders) const {
    for (auto spalte : spalten) {
        const Zelle& z = zelle(spalte);
        if (auto* s = std::get_if<std::string>(&z)) {
            // Text, the common case, is read in place.
            std::string_view t = text::strip_view(*s);
            if (!t.empty()) return t;
            continue;
        }
        anders = _text(z);
        if (!anders.empty()) return anders;
    }
    return {};
}

std::string Datensatz::text(std::initializer_list<std::size_t> spalten) const {
    std::string anders;
    return std::string(erster_text(spalten, anders));
}

void Datensatz::text_in(Feldtext& ziel, std::initializer_list<std::size_t> spalten) const {
    std::string anders;
    // behalten copies the text into the row's store, so the field outlives the row.
    ziel = texte_.behalten(erster_text(spalten, anders));
}

// Each required name is normalized and looked up, so neither column order nor extra columns
// matter.
bool Format::passt(const std::vector<std::string>& header_norm) const {
    for (auto name : pflicht())
        if (std::find(header_norm.begin(), header_norm.end(), _norm(std::string(name))) ==
            header_norm.end())
            return false;
    return true;
}

namespace {

// The enumerators follow the name table below index by index: spalten_ is built in table order and
// read with these values.
enum FreenetSpalte : std::size_t {
    F_ZEITRAUM,
    F_VERGUETUNGSART,
    F_UNTERHAENDLER,
    F_HAENDLERNUMMER,
    F_AKTIV,
    F_RUFNUMMER,
    F_IMEI_SN,
    F_GERAETENAME,
    F_KUNDENVORNAME,
    F_KUNDENAME,
    F_TARIF,
    F_BETRAG,
    F_NETZ,
    F_DIENST,
    F_AKTIONSCODE,
    F_COUPONCODE,
};
// Names are stored already normalized, because kopf_uebernehmen compares them with the normalized
// header as they are.
constexpr std::string_view FREENET_SPALTEN[] = {
    "zeitraum", "verguetungsart", "unterhaendler", "haendlernummer", "aktiv", "rufnummer",
    "imeisn",   "geraetename",    "kundenvorname", "kundename",      "tarif", "betrag",
    "netz",     "dienst",         "aktionscode",   "couponcode",
};

enum VodafoneSpalte : std::size_t {
    V_ABRECHNUNGSLAUF,
    V_ARTIKELBEZEICHNUNG,
    V_VONR,
    V_ANSCHALTDATUM,
    V_RUFNUMMER,
    V_IMEI,
    V_KARTENNUMMER,
    V_KUNDE,
    V_TARIF,
    V_PRAEMIE,
    V_TARIFKEY02,
    V_TEXT,
};
constexpr std::string_view VODAFONE_SPALTEN[] = {
    "abrechnungslauf",
    "artikelbezeichnung",
    "vonr",
    "anschaltdatum",
    "rufnummer",
    "imei",
    "kartennummer",
    "kunde",
    "tarif",
    "praemieineur",
    "tarifkey02",
    "text",
};

}  // namespace

std::span<const std::string_view> FreenetFormat::spalten() const {
    return FREENET_SPALTEN;
}
std::span<const std::string_view> VodafoneFormat::spalten() const {
    return VODAFONE_SPALTEN;
}
std::size_t FreenetFormat::betrag_spalte() const {
    return F_BETRAG;
}
std::size_t VodafoneFormat::betrag_spalte() const {
    return V_PRAEMIE;
}

// A row is left out (false) when both the F_VERGUETUNGSART text and the amount are blank.
// Otherwise every field is filled; a bad date or amount throws ZellFehler, and kennung and
// aktionscode each take the first non-blank of two columns.
bool FreenetFormat::zeile(const Datensatz& row, const Feldtext& quelle, Position& p) const {
    row.text_in(p.provisionsart, {F_VERGUETUNGSART});
    if (p.provisionsart.empty() && ist_leer(row.zelle(F_BETRAG))) return false;
    p.anbieter = Feldtext::geliehen(FREENET);
    row.text_in(p.zeitraum, {F_ZEITRAUM});
    row.text_in(p.kennung, {F_UNTERHAENDLER, F_HAENDLERNUMMER});
    p.datum = row.datum(F_AKTIV);
    row.text_in(p.rufnummer, {F_RUFNUMMER});
    row.text_in(p.imei, {F_IMEI_SN});
    row.text_in(p.geraet, {F_GERAETENAME});
    row.text_in(p.vorname, {F_KUNDENVORNAME});
    row.text_in(p.name, {F_KUNDENAME});
    row.text_in(p.tarif, {F_TARIF});
    p.betrag_cent = row.betrag(F_BETRAG);
    row.text_in(p.netz, {F_NETZ});
    row.text_in(p.dienst, {F_DIENST});
    row.text_in(p.aktionscode, {F_AKTIONSCODE, F_COUPONCODE});
    p.quelle = Feldtext::geliehen(quelle);  // kept once in the list's store
    return true;
}

// Here the amount counts as empty only when it is absent or exactly empty text, so white space or
// 0 still make a position. The network is derived from the article text, which is also kept as
// provisionsart.
bool VodafoneFormat::zeile(const Datensatz& row, const Feldtext& quelle, Position& p) const {
    std::string artikel = row.text({V_ARTIKELBEZEICHNUNG});
    const Zelle& praemie = row.zelle(V_PRAEMIE);
    bool praemie_leer =
        std::holds_alternative<std::monostate>(praemie) ||
        (std::holds_alternative<std::string>(praemie) && std::get<std::string>(praemie).empty());
    if (artikel.empty() && praemie_leer) return false;
    p.anbieter = Feldtext::geliehen(VODAFONE);
    row.text_in(p.zeitraum, {V_ABRECHNUNGSLAUF});
    p.netz = Feldtext::geliehen(netz_von(artikel));
    p.provisionsart = row.behalten(artikel);
    row.text_in(p.kennung, {V_VONR});
    p.datum = row.datum(V_ANSCHALTDATUM);
    row.text_in(p.rufnummer, {V_RUFNUMMER});
    row.text_in(p.imei, {V_IMEI, V_KARTENNUMMER});
    row.text_in(p.name, {V_KUNDE});
    row.text_in(p.tarif, {V_TARIF});
    p.betrag_cent = row.betrag(V_PRAEMIE);
    row.text_in(p.dienst, {V_TARIFKEY02});
    row.text_in(p.aktionscode, {V_TEXT});
    p.quelle = Feldtext::geliehen(quelle);  // kept once in the list's store
    return true;
}

// Formats are tried in this order, and the first whose required names all appear wins; the statics
// are built on the first call.
const std::vector<const Format*>& FORMATE() {
    static const FreenetFormat freenet;
    static const VodafoneFormat vodafone;
    static const std::vector<const Format*> formate{&freenet, &vodafone};
    return formate;
}

// The source name is stored once in the positions' text store, and each Position borrows it.
TabellenLeser::TabellenLeser(std::string quelle, std::string blatt)
    : quelle_text_(positionen_.texte().behalten(quelle)),
      blatt_(std::move(blatt)),
      blatt_praefix_(", \"_blatt\": ") {}

// A number not above the last one seen is ignored. The return value is false once reading has
// ended. Example: row 9 after row 5 gives a gap of 3.
bool TabellenLeser::zeile(std::uint64_t nummer, const Zeile& zeile) {
    if (fertig_ || nummer <= letzte_nummer_) return !fertig_;
    std::uint64_t luecke = nummer - letzte_nummer_ - 1;  // rows the file left out are empty
    letzte_nummer_ = nummer;

    if (!format_) {
        if (nummer > KOPF_ZEILEN) return !(fertig_ = true);
        std::vector<std::string> norm;
        norm.reserve(zeile.size());
        // Each cell is normalized once, and every format is tested against the same list.
        for (const auto& zelle : zeile) norm.push_back(_norm(zelle));
        for (const Format* f : FORMATE()) {
            if (f->passt(norm)) {
                kopf_uebernehmen(f, zeile, norm);
                break;
            }
        }
        return true;
    }

    // Gap rows count before this row is judged: 15 blank rows counted plus a gap of 6 makes 21,
    // which ends reading even if this row has content.
    leere_zeilen_ += luecke;
    if (leere_zeilen_ > MAX_LEERE_ZEILEN) return !(fertig_ = true);
    if (std::all_of(zeile.begin(), zeile.end(), ist_leer)) {
        if (++leere_zeilen_ > MAX_LEERE_ZEILEN) return !(fertig_ = true);
        return true;
    }
    leere_zeilen_ = 0;
    // Lone notes are dropped without being recorded in uebersprungen_.
    if (nur_notiz(zeile)) return true;
    // Built where it will stay: a position is large, and statements have many.
    Position& p = positionen_.emplace_back();
    try {
        // Datensatz reads cells through spalten_ and keeps its texts in the positions' store; p is
        // removed again on rejection and on every exception.
        if (!format_->zeile(Datensatz(spalten_, zeile, positionen_.texte()), quelle_text_, p)) {
            positionen_.pop_back();
            uebersprungen_.push_back(nummer);
            return true;
        }
    } catch (const ZellFehler& e) {
        positionen_.pop_back();
        // The message gets its place in front, e.g. "Zeile 12, Spalte „Betrag“: …", with the sheet
        // first when one is set.
        throw UngueltigerWert(ort(nummer, e.spalte) + ": " + e.what());
    } catch (...) {
        positionen_.pop_back();
        throw;
    }
    // The raw JSON is written only for rows the format accepted.
    roh_text(zeile, p.roh);
    return true;
}

void TabellenLeser::zeilen_erwartet(std::uint64_t anzahl) {
    // Growing a vector of large positions step by step touches twice the memory of sizing it
    // once; beyond Excel's row count the vector grows as usual. Room that cannot be had is no
    // error: the vector then grows as it goes.
    constexpr std::uint64_t HOECHSTENS = 1u << 20;
    // 1u << 20 is 1,048,576 positions; the capacity is never shrunk.
    anzahl = std::min(anzahl, HOECHSTENS);
    if (anzahl <= positionen_.capacity()) return;
    try {
        positionen_.reserve(static_cast<std::size_t>(anzahl));
    } catch (const std::bad_alloc&) {
        return;
    }
    // Only the unused capacity beyond the current positions is handed to grosse_seiten.
    grosse_seiten(positionen_.data() + positionen_.size(),
                  (positionen_.capacity() - positionen_.size()) * sizeof(Position));
}

// True only when exactly one cell is non-blank, and that cell is text, not in the amount column,
// and not readable as an amount.
bool TabellenLeser::nur_notiz(const Zeile& zeile) const {
    const std::string* text = nullptr;
    for (std::size_t i = 0; i < zeile.size(); ++i) {
        if (ist_leer(zeile[i])) continue;
        text = std::get_if<std::string>(&zeile[i]);
        if (!text || i == spalten_[format_->betrag_spalte()]) return false;
        for (std::size_t j = i + 1; j < zeile.size(); ++j)
            if (!ist_leer(zeile[j])) return false;
        break;
    }
    if (!text) return false;
    try {
        parse_cent(*text);
        return false;  // a lone amount may be misplaced: the format decides, the report names it
    } catch (const UngueltigerWert&) {
        return true;
    }
}

// Example: sheet "Jan", row 12 and a known header give "Blatt „Jan“, Zeile 12, Spalte „…“"; a
// missing header name leaves out the column part.
std::string TabellenLeser::ort(std::uint64_t nummer, std::size_t spalte) const {
    std::string out = blatt_.empty() ? std::string() : "Blatt „" + blatt_ + "“, ";
    out += "Zeile " + std::to_string(nummer);
    if (!spalten_namen_[spalte].empty()) out += ", Spalte „" + spalten_namen_[spalte] + "“";
    return out;
}

void TabellenLeser::kopf_uebernehmen(const Format* format, const Zeile& kopf,
                                     const std::vector<std::string>& norm) {
    format_ = format;
    for (auto name : format->spalten()) {
        // When normalized headers repeat, the leftmost column is used.
        auto it = std::find(norm.begin(), norm.end(), name);
        const auto platz =
            it == norm.end() ? SIZE_MAX : static_cast<std::size_t>(it - norm.begin());
        spalten_.push_back(platz);
        spalten_namen_.push_back(platz == SIZE_MAX ? std::string()
                                                   : text::strip(zelle_text(kopf[platz])));
    }

    // Raw keys use the header's own text, JSON-escaped, as ", \"name\": "; columns with the same
    // text share one entry listing their places left to right, and a header equal to the sheet key
    // is marked to carry the sheet name.
    for (std::size_t i = 0; i < kopf.size(); ++i) {
        if (std::holds_alternative<std::monostate>(kopf[i])) continue;
        std::string name = zelle_text(kopf[i]);
        if (name.empty()) continue;
        std::string praefix = ", ";
        json_text(praefix, name);
        praefix += ": ";
        auto it = std::find_if(roh_spalten_.begin(), roh_spalten_.end(),
                               [&](const auto& e) { return e.praefix == praefix; });
        if (it == roh_spalten_.end()) {
            bool blatt = !blatt_.empty() && praefix == blatt_praefix_;
            roh_spalten_.push_back({std::move(praefix), {i}, blatt});
        } else {
            it->spalten.push_back(i);
        }
    }
}

// Measures first, then writes one block taken from the text store, which p.roh borrows. Text cells
// are escaped straight from the row, and other cells are rendered into roh_json_ and copied. The
// writing loop tells these apart by json_von == SIZE_MAX.
void TabellenLeser::roh_text(const Zeile& zeile, Feldtext& ziel) {
    // Every value's JSON length first, so that the text is written in one piece of its size.
    // Room for every column and the sheet (allocated for the first row).
    roh_werte_.resize(roh_spalten_.size() + 1);
    std::size_t n = 0;
    roh_json_.clear();
    std::size_t laenge = 2;  // the braces
    auto wert = [&](const std::string& praefix, std::string_view text) {
        RohWert& w = roh_werte_[n++];
        w = {&praefix, text};
        w.laenge = json_laenge(text, w.schlicht);
        laenge += praefix.size() + w.laenge;
    };
    bool blatt_geschrieben = false;
    for (const auto& spalte : roh_spalten_) {
        // Columns past the row's end are left out, not written as null.
        if (spalte.spalten.front() >= zeile.size()) continue;  // the row does not reach it
        if (spalte.blatt) {
            wert(spalte.praefix, blatt_);
            blatt_geschrieben = true;
            continue;
        }
        // Of columns with the same header text, the rightmost one the row reaches wins.
        std::size_t platz = spalte.spalten.front();
        if (spalte.spalten.size() > 1)
            for (std::size_t s : spalte.spalten)
                if (s < zeile.size()) platz = s;
        const Zelle& z = zeile[platz];
        if (auto* t = std::get_if<std::string>(&z)) {
            wert(spalte.praefix, *t);
            continue;
        }
        // Other values are written as JSON here and copied below.
        std::size_t von = roh_json_.size();
        json_wert(roh_json_, z);
        roh_werte_[n++] = {&spalte.praefix, {}, von, roh_json_.size() - von};
        laenge += spalte.praefix.size() + roh_json_.size() - von;
    }
    // The sheet name is added last when no header carried it.
    if (!blatt_.empty() && !blatt_geschrieben) wert(blatt_praefix_, blatt_);
    // Example: keys "a" and "b", each with the value "x": 2 + 2 × (7 + 3) = 22, minus 2 gives 20,
    // the length of {"a": "x", "b": "x"}.
    if (n > 0) laenge -= 2;  // the first value has no ", " before it

    char* const anfang = positionen_.texte().platz(laenge);
    char* z = anfang;
    *z++ = '{';
    for (std::size_t i = 0; i < n; ++i) {
        const RohWert& w = roh_werte_[i];
        std::string_view praefix = *w.praefix;
        // The first key loses its leading ", ".
        if (i == 0) praefix.remove_prefix(2);
        std::memcpy(z, praefix.data(), praefix.size());
        z += praefix.size();
        if (w.json_von == SIZE_MAX) {
            z = json_schreiben(z, w.text, w.schlicht);
        } else {
            std::memcpy(z, roh_json_.data() + w.json_von, w.laenge);
            z += w.laenge;
        }
    }
    *z++ = '}';
    // The written length must equal the measured one, or the block from platz would be overrun or
    // left short.
    assert(z == anfang + laenge);
    ziel = Feldtext::geliehen({anfang, laenge});
}

// Moves the positions out, so the reader is spent; no header found gives nullopt even when rows
// were read.
std::optional<Tabelle> TabellenLeser::ergebnis() && {
    if (!format_) return std::nullopt;
    return Tabelle{format_, std::move(positionen_)};
}

// Rows are numbered from 1 in vector order; reading stops when the reader returns false.
std::optional<Tabelle> _tabellen_aus_rows(const std::vector<Zeile>& rows, const std::string& quelle,
                                          const std::string& blatt) {
    TabellenLeser leser(quelle, blatt);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!leser.zeile(i + 1, rows[i])) break;
    return std::move(leser).ergebnis();
}

}  // namespace kelvaro::importer
