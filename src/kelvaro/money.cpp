#include <kelvaro/money.h>
#include <kelvaro/text.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace kelvaro {

namespace {

__extension__ typedef __int128 I128;

// An exact decimal number: ±ziffern × 10^exponent.
struct Dezimal {
    bool negativ = false;
    std::string ziffern;
    std::int64_t exponent = 0;
};

// Reads optional sign, digits with optional point and fraction, optional exponent; the whole text
// must match. Infinity and not-a-number do not match.
std::optional<Dezimal> lies_dezimal(std::string_view s) {
    Dezimal d;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negativ = s[i++] == '-';
    std::size_t nachkomma = 0;
    bool punkt = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            d.ziffern += c;
            if (punkt) ++nachkomma;
        } else if (c == '.' && !punkt) {
            punkt = true;
        } else {
            break;
        }
    }
    if (d.ziffern.empty()) return std::nullopt;
    std::int64_t exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negativ = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negativ = s[i++] == '-';
        std::size_t start = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            if (exp < 1'000'000'000'000) exp = exp * 10 + (s[i] - '0');  // far past any cent range
        if (i == start) return std::nullopt;
        if (exp_negativ) exp = -exp;
    }
    if (i != s.size()) return std::nullopt;
    d.exponent = exp - static_cast<std::int64_t>(nachkomma);
    return d;
}

// The shortest text that reads back as the same real, as an exact decimal.
Dezimal dezimal_von(double v) {
    char buf[64];
    auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return *lies_dezimal(std::string_view(buf, static_cast<std::size_t>(ende - buf)));
}

constexpr int MAX_ZEHNERPOTENZ = 38;  // 10^38 still fits into 128 bits

constexpr std::array<I128, MAX_ZEHNERPOTENZ + 1> ZEHNERPOTENZEN = [] {
    std::array<I128, MAX_ZEHNERPOTENZ + 1> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// faktor × d × 10^verschiebung, rounded to a whole number, halves away from zero.
// Empty when the result does not fit into 64 bits.
std::optional<std::int64_t> runden(Dezimal d, std::int64_t faktor, std::int64_t verschiebung) {
    auto erste = d.ziffern.find_first_not_of('0');
    if (erste == std::string::npos || faktor == 0) return 0;
    d.ziffern.erase(0, erste);
    auto letzte = d.ziffern.find_last_not_of('0');
    d.exponent += static_cast<std::int64_t>(d.ziffern.size() - letzte - 1);
    d.ziffern.erase(letzte + 1);

    std::int64_t e = d.exponent + verschiebung;
    auto n = static_cast<std::int64_t>(d.ziffern.size());
    if (n + e > 20) return std::nullopt;  // at least 10^20 × |faktor|: beyond 64 bits
    if (n > 36) {
        // Only a long text reaches this (faktor 1): digits after the first one below the unit
        // cannot change a half-away-from-zero rounding, so they are dropped.
        std::int64_t ganz = n + e;  // digits before the point
        if (ganz < 0) return 0;     // below 0.1
        d.ziffern.resize(static_cast<std::size_t>(ganz + 1));
        e = -1;
    }

    I128 wert = 0;
    for (char c : d.ziffern) wert = wert * 10 + (c - '0');
    I128 f = faktor < 0 ? -static_cast<I128>(faktor) : static_cast<I128>(faktor);
    if (__builtin_mul_overflow(wert, f, &wert)) return std::nullopt;
    if (e >= 0) {
        if (e > MAX_ZEHNERPOTENZ ||
            __builtin_mul_overflow(wert, ZEHNERPOTENZEN[static_cast<std::size_t>(e)], &wert))
            return std::nullopt;
    } else if (-e > MAX_ZEHNERPOTENZ) {
        return 0;  // wert < 2^127 < 0.5 × 10^39: rounds to nothing
    } else {
        I128 teiler = ZEHNERPOTENZEN[static_cast<std::size_t>(-e)];
        I128 rest = wert % teiler;
        wert /= teiler;
        if (rest >= teiler - rest) ++wert;
    }
    bool negativ = d.negativ != (faktor < 0);
    I128 grenze = static_cast<I128>(std::numeric_limits<std::int64_t>::max()) + (negativ ? 1 : 0);
    if (wert > grenze) return std::nullopt;
    return static_cast<std::int64_t>(negativ ? -wert : wert);
}

void alle_entfernen(std::string& s, std::string_view was) {
    for (auto pos = s.find(was); pos != std::string::npos; pos = s.find(was, pos))
        s.erase(pos, was.size());
}

void alle_ersetzen(std::string& s, char von, char nach) {
    for (char& c : s)
        if (c == von) c = nach;
}

[[noreturn]] void ungueltiger_betrag(std::string_view eingabe) {
    throw UngueltigerWert("Ungültiger Betrag: " + std::string(eingabe));
}

// `eingabe` read as an amount; an error quotes `original`, the input as the user gave it.
Cent text_als_cent(std::string_view eingabe, std::string_view original) {
    std::string s = text::strip(eingabe);
    alle_entfernen(s, "\u20ac");
    alle_entfernen(s, "EUR");
    alle_entfernen(s, " ");
    alle_entfernen(s, "\u00a0");
    if (s.empty()) return 0;

    bool minus_hinten = s.back() == '-';
    if (minus_hinten) s.pop_back();

    auto komma = s.rfind(',');
    auto punkt = s.rfind('.');
    if (komma != std::string::npos && punkt != std::string::npos) {
        if (komma > punkt) {
            alle_entfernen(s, ".");
            alle_ersetzen(s, ',', '.');
        } else {
            alle_entfernen(s, ",");
        }
    } else if (komma != std::string::npos) {
        alle_ersetzen(s, ',', '.');
    }

    auto d = lies_dezimal(s);
    if (!d) ungueltiger_betrag(text::quotiert(original));
    auto cent = runden(*d, 1, 2);
    if (!cent || (minus_hinten && *cent == std::numeric_limits<Cent>::min()))
        ungueltiger_betrag(text::quotiert(original));
    return minus_hinten ? -*cent : *cent;
}

bool ziffer(char c) {
    return c >= '0' && c <= '9';
}

// True when the text has points and every one of them stands after a digit and before exactly
// three digits that no exponent follows: points that group thousands.
bool tausenderpunkte(std::string_view s) {
    bool gefunden = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '.') continue;
        if (i == 0 || !ziffer(s[i - 1])) return false;
        std::size_t j = i + 1;
        while (j < s.size() && ziffer(s[j])) ++j;
        if (j - i - 1 != 3) return false;
        const bool exponent = j + 1 < s.size() && (s[j] == 'e' || s[j] == 'E') &&
                              (ziffer(s[j + 1]) || s[j + 1] == '+' || s[j + 1] == '-');
        if (exponent) return false;
        gefunden = true;
    }
    return gefunden;
}

}  // namespace

Cent parse_eingabe_cent(std::string_view eingabe) {
    std::string s(eingabe);
    std::string kompakt = s;
    alle_entfernen(kompakt, " ");
    alle_entfernen(kompakt, "\u00a0");
    if (kompakt.find(',') == std::string::npos && tausenderpunkte(kompakt)) alle_entfernen(s, ".");
    return text_als_cent(s, eingabe);
}

Cent parse_cent(const Zelle& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (std::holds_alternative<bool>(value)) throw UngueltigerWert("Ungültiger Betrag");
    if (auto* ganz = std::get_if<std::int64_t>(&value)) {
        Cent cent = 0;
        if (__builtin_mul_overflow(*ganz, Cent{100}, &cent))
            ungueltiger_betrag(std::to_string(*ganz));
        return cent;
    }
    if (auto* real = std::get_if<double>(&value)) {
        if (!std::isfinite(*real)) ungueltiger_betrag(text::real_text(*real));
        auto cent = runden(dezimal_von(*real), 1, 2);
        if (!cent) ungueltiger_betrag(text::real_text(*real));
        return *cent;
    }
    if (auto* t = std::get_if<std::string>(&value)) return text_als_cent(*t, *t);
    std::string eingabe = zelle_text(value);
    return text_als_cent(eingabe, eingabe);
}

Cent apply_percent(Cent cent, double prozent) {
    if (!std::isfinite(prozent)) throw UngueltigerWert("Ungültiger Prozentwert");
    auto ergebnis = runden(dezimal_von(prozent), cent, -2);
    if (!ergebnis) throw UngueltigerWert("Betrag außerhalb des gültigen Bereichs");
    return *ergebnis;
}

std::string fmt(std::optional<Cent> cent, bool symbol) {
    if (!cent) return {};
    bool negativ = *cent < 0;
    std::uint64_t betrag =
        negativ ? 0 - static_cast<std::uint64_t>(*cent) : static_cast<std::uint64_t>(*cent);
    std::string euro = std::to_string(betrag / 100);
    std::string out = negativ ? "-" : "";
    for (std::size_t i = 0; i < euro.size(); ++i) {
        if (i > 0 && (euro.size() - i) % 3 == 0) out += '.';
        out += euro[i];
    }
    unsigned rest = static_cast<unsigned>(betrag % 100);
    out += ',';
    out += static_cast<char>('0' + rest / 10);
    out += static_cast<char>('0' + rest % 10);
    if (symbol) out += " \u20ac";
    return out;
}

double to_euro(Cent cent) {
    // Through the exact decimal text, so that the real is the one nearest to cent ÷ 100 also
    // where cent itself has more digits than a real holds.
    bool negativ = cent < 0;
    std::uint64_t betrag =
        negativ ? 0 - static_cast<std::uint64_t>(cent) : static_cast<std::uint64_t>(cent);
    std::string s = std::to_string(betrag / 100) + "." + std::to_string(betrag % 100 / 10) +
                    std::to_string(betrag % 10);
    double wert = 0;
    std::from_chars(s.data(), s.data() + s.size(), wert);
    return negativ ? -wert : wert;
}

std::string fmt_percent(std::optional<double> p) {
    if (!p) return {};
    char buf[400];
    auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, *p, std::chars_format::fixed, 2);
    std::string s(buf, ec == std::errc{} ? static_cast<std::size_t>(ende - buf) : 0);
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    alle_ersetzen(s, '.', ',');
    return s + " %";
}

double parse_percent(std::string_view eingabe) {
    std::string s = text::strip(eingabe);
    alle_entfernen(s, "%");
    alle_entfernen(s, " ");
    alle_ersetzen(s, ',', '.');
    auto d = lies_dezimal(s);
    if (!d) throw UngueltigerWert("Keine gültige Zahl: " + text::quotiert(eingabe));

    std::string_view zahl = s;
    if (zahl.front() == '+') zahl.remove_prefix(1);
    double wert = 0;
    auto [ende, ec] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    if (ec == std::errc::result_out_of_range) {
        // Too large is no finite number; too small to be told from zero is zero.
        auto erste = d->ziffern.find_first_not_of('0');
        bool zu_gross = erste != std::string::npos &&
                        static_cast<std::int64_t>(d->ziffern.size() - erste) + d->exponent > 0;
        if (zu_gross) throw UngueltigerWert("Keine gültige Zahl: " + text::quotiert(eingabe));
        wert = d->negativ ? -0.0 : 0.0;
    }
    if (wert < 0 || wert > 1000)
        throw UngueltigerWert("Prozentwert außerhalb des gültigen Bereichs");
    return wert;
}

}  // namespace kelvaro
