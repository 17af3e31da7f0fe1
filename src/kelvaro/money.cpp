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

// The text without surrounding white space, currency signs and blanks.
std::string bereinigt(std::string_view eingabe) {
    std::string s = text::strip(eingabe);
    alle_entfernen(s, "\u20ac");
    alle_entfernen(s, "EUR");
    alle_entfernen(s, " ");
    alle_entfernen(s, "\u00a0");
    return s;
}

// `eingabe` read as an amount; an error quotes `original`, the input as the user gave it.
Cent text_als_cent(std::string_view eingabe, std::string_view original) {
    std::string s = bereinigt(eingabe);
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

bool nur_ziffern(std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The first group of a number whose thousands are grouped: 1 to 3 digits, not starting with 0.
bool erste_gruppe(std::string_view s) {
    return !s.empty() && s.size() <= 3 && s.front() != '0' && nur_ziffern(s);
}

// The whole euros of `s`: plain digits, or digits grouped in threes by `trenner`. Nothing for a
// group out of order.
std::optional<std::string> ganze_euro(std::string_view s, char trenner) {
    if (s.find(trenner) == std::string_view::npos)
        return nur_ziffern(s) ? std::optional<std::string>(s) : std::nullopt;
    std::string ziffern;
    std::size_t anfang = 0;
    for (bool erste = true;; erste = false) {
        const auto ende = s.find(trenner, anfang);
        const auto gruppe =
            s.substr(anfang, ende == std::string_view::npos ? s.npos : ende - anfang);
        if (erste ? !erste_gruppe(gruppe) : gruppe.size() != 3 || !nur_ziffern(gruppe))
            return std::nullopt;
        ziffern += gruppe;
        if (ende == std::string_view::npos) return ziffern;
        anfang = ende + 1;
    }
}

// ±ganz,bruch in cents (bruch has at most two digits); nothing beyond 64 bits.
std::optional<Cent> cent_von(bool negativ, const std::string& ganz, std::string_view bruch) {
    return runden({negativ, ganz + std::string(bruch), -static_cast<std::int64_t>(bruch.size())}, 1,
                  2);
}

// ±ganz,bruch written out in German with every decimal place, at least two ("1.234,567 €").
std::string genau(bool negativ, std::string_view ganz, std::string bruch) {
    ganz.remove_prefix(std::min(ganz.find_first_not_of('0'), ganz.size()));
    if (ganz.empty()) ganz = "0";
    while (bruch.size() > 2 && bruch.back() == '0') bruch.pop_back();
    bruch.resize(std::max<std::size_t>(bruch.size(), 2), '0');
    std::string out = negativ ? "-" : "";
    for (std::size_t i = 0; i < ganz.size(); ++i) {
        if (i > 0 && (ganz.size() - i) % 3 == 0) out += '.';
        out += ganz[i];
    }
    return out + "," + bruch + " \u20ac";
}

// How to type a cent amount so that it reads back as itself: whole euros without ",00".
std::string getippt(Cent cent) {
    std::string s = fmt(cent, false);
    return s.ends_with(",00") ? s.substr(0, s.size() - 3) : s;
}

[[noreturn]] void kein_betrag(std::string_view eingabe) {
    ungueltiger_betrag(text::quotiert(eingabe));
}

[[noreturn]] void zu_genau(std::string_view eingabe) {
    throw UnklarerBetrag("„" + text::strip(eingabe) +
                         "“ hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau "
                         "eingeben.");
}

// `vor` and `nach` around one separator before exactly three digits: thousands or decimals?
[[noreturn]] void mehrdeutig(std::string_view eingabe, bool negativ, std::string_view vor,
                             std::string_view nach) {
    const auto tausend = cent_von(negativ, std::string(vor) + std::string(nach), {});
    if (!tausend) zu_genau(eingabe);  // as thousands beyond any amount: decimals only
    const auto dezimal = runden({negativ, std::string(vor) + std::string(nach), -3}, 1, 2);
    throw UnklarerBetrag("„" + text::strip(eingabe) + "“ ist nicht eindeutig: " + fmt(*tausend) +
                         " oder " + genau(negativ, vor, std::string(nach)) +
                         "? Bitte eindeutig eingeben, z. B. „" + getippt(*tausend) + "“ oder „" +
                         getippt(*dezimal) + "“.");
}

// A typed amount `s`, already without currency signs and blanks, in cents; throws as
// parse_eingabe_cent, quoting `eingabe`.
Cent eingabe_lesen(std::string_view s, std::string_view eingabe) {
    bool negativ = false;
    if (s.front() == '+' || s.front() == '-') {
        negativ = s.front() == '-';
        s.remove_prefix(1);
    }
    // "10,-" and "10,--" are ten euros.
    bool glatt = false;
    for (std::string_view strich : {",--", ",-"})
        if (!glatt && s.ends_with(strich)) {
            s.remove_suffix(strich.size());
            glatt = true;
        }
    constexpr std::string_view ZEICHEN = "0123456789.,";
    if (s.ends_with('-')) {
        // The carriers' "8-" is no sign when typed: only a minus in front counts.
        std::string_view zahl = s.substr(0, s.find_last_not_of('-') + 1);
        if (zahl.empty() || zahl.find_first_not_of(ZEICHEN) != s.npos) kein_betrag(eingabe);
        std::string meldung =
            "„" + text::strip(eingabe) + "“: Ein Minuszeichen gilt nur vor dem Betrag";
        if (!negativ) meldung += ", z. B. „-" + std::string(zahl) + "“";
        throw UnklarerBetrag(meldung + ".");
    }
    if (s.empty() || s.find_first_not_of(ZEICHEN) != s.npos) kein_betrag(eingabe);

    const auto punkt = s.rfind('.'), komma = s.rfind(',');
    std::optional<std::string> ganz;
    std::string_view bruch;
    if (glatt) {
        if (komma == s.npos) ganz = ganze_euro(s, '.');
        if (ganz && ganz->empty()) ganz.reset();
    } else if (punkt != s.npos && komma != s.npos) {
        // Both: the last one is the decimal separator, the other groups thousands.
        const char dezimal = komma > punkt ? ',' : '.';
        const auto stelle = std::max(punkt, komma);
        bruch = s.substr(stelle + 1);
        if (s.find(dezimal) == stelle && nur_ziffern(bruch))
            ganz = ganze_euro(s.substr(0, stelle), dezimal == ',' ? '.' : ',');
        if (ganz && ganz->empty()) ganz.reset();
        if (ganz && bruch.size() > 2) zu_genau(eingabe);
    } else if (punkt == s.npos && komma == s.npos) {
        ganz = std::string(s);
    } else if (const char trenner = punkt != s.npos ? '.' : ',';
               s.find(trenner) != s.rfind(trenner)) {
        // Several of one kind: only points grouping thousands.
        if (trenner == '.') ganz = ganze_euro(s, '.');
    } else {
        const auto stelle = s.find(trenner);
        const std::string_view vor = s.substr(0, stelle), nach = s.substr(stelle + 1);
        if (!nur_ziffern(vor) || !nur_ziffern(nach) || (vor.empty() && nach.empty()))
            kein_betrag(eingabe);
        if (nach.size() == 3 && !vor.empty()) {
            // A point before three digits groups thousands in a well-formed number, and could
            // be either in any other; a comma could group them only in a well-formed one.
            const bool gruppe = erste_gruppe(vor);
            if (trenner == '.' ? !gruppe : gruppe) mehrdeutig(eingabe, negativ, vor, nach);
            if (trenner == ',') zu_genau(eingabe);
            ganz = std::string(vor) + std::string(nach);
        } else {
            if (nach.size() > 2) zu_genau(eingabe);
            ganz = std::string(vor);
            bruch = nach;
        }
    }
    if (!ganz) kein_betrag(eingabe);
    const auto cent = cent_von(negativ, *ganz, bruch);
    if (!cent) kein_betrag(eingabe);
    return *cent;
}

}  // namespace

Cent parse_eingabe_cent(std::string_view eingabe) {
    const std::string s = bereinigt(eingabe);
    return s.empty() ? 0 : eingabe_lesen(s, eingabe);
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
