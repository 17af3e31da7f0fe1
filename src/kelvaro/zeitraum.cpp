/*
 * Reads and compares the dates that decide whether a position lies in an export period.
 * bezugsdatum picks the reference date: under the settlement basis it first tries the carrier's
 * period text through abrechnungsdatum, and otherwise, or when that fails, it takes the activation
 * date, which iso_lesen reads from ISO text. Zeitraum::enthaelt checks that date against the
 * inclusive bounds. datum_lesen reads user input in German or ISO form through the digit splitter
 * teile.
 */
#include <kelvaro/text.h>
#include <kelvaro/zeitraum.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

namespace kelvaro {

namespace {

using namespace std::chrono;

// Callers pass only digit runs of at most four digits, already checked by teile or ziffern_ab, so
// the result cannot overflow.
int zahl(std::string_view ziffern) {
    int wert = 0;
    std::from_chars(ziffern.data(), ziffern.data() + ziffern.size(), wert);
    return wert;
}

// Splits s at sep into parts of ASCII digits whose lengths lie in the given ranges; empty when
// the shape does not match.
std::optional<std::vector<std::string_view>> teile(
    std::string_view s, char sep,
    std::initializer_list<std::pair<std::size_t, std::size_t>> laengen) {
    std::vector<std::string_view> out;
    for (auto [min, max] : laengen) {
        // Each part but the last ends at the next sep; the last takes the rest, so trailing text
        // must itself be digits of allowed length. Example: "2026-10-01" with lengths 4, 2, 2
        // gives "2026", "10", "01".
        auto pos = out.size() + 1 < laengen.size() ? s.find(sep) : s.size();
        if (pos == std::string_view::npos) return std::nullopt;
        auto teil = s.substr(0, pos);
        if (teil.size() < min || teil.size() > max || !text::nur_ziffern(teil)) return std::nullopt;
        out.push_back(teil);
        // min keeps remove_prefix in range when the last part took the whole rest.
        s.remove_prefix(std::min(s.size(), pos + 1));
    }
    return out;
}

std::string tt_mm_jjjj(const Datum& d) {
    char buf[32];
    // Day and month are padded to two digits and the year to four: 1 Oct 2026 gives "01.10.2026".
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(d.day()),
                  static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
    return buf;
}

// An activation date as stored: ISO text YYYY-MM-DD; absent when empty or unreadable.
std::optional<Datum> iso_lesen(std::string_view datum) {
    auto t = teile(datum, '-', {{4, 4}, {2, 2}, {2, 2}});
    if (!t) return std::nullopt;
    // kalendertag rejects days the calendar lacks, so "2026-02-30" gives absent.
    return kalendertag(zahl((*t)[0]), zahl((*t)[1]), zahl((*t)[2]));
}

Datum heute_lokal() {
    std::tm tm = lokalzeit_jetzt();
    // tm_year counts from 1900 and tm_mon from 0.
    return Datum{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                 day{static_cast<unsigned>(tm.tm_mday)}};
}

}  // namespace

std::optional<Datum> abrechnungsdatum(std::string_view zeitraum) {
    std::string s = text::strip(zeitraum);
    // The index check lets a short string fail the digit test instead of reading past its end.
    auto ist_ziffer = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    auto ziffern_ab = [&](std::size_t von, std::size_t n) {
        for (std::size_t i = von; i < von + n; ++i)
            if (!ist_ziffer(i)) return false;
        return true;
    };

    // freenet week: YYYY.MM.DD, the rest ignored.
    if (s.size() >= 10 && ziffern_ab(0, 4) && s[4] == '.' && ziffern_ab(5, 2) && s[7] == '.' &&
        ziffern_ab(8, 2))
        return kalendertag(zahl(s.substr(0, 4)), zahl(s.substr(5, 2)), zahl(s.substr(8, 2)));

    // Vodafone run: VF or CY, then YYYYMM or YYMM, the rest ignored.
    std::string g = text::gross_ascii(s);
    // rfind with position 0 tests for a prefix; using the upper-cased copy lets "vf" and "cy"
    // match too.
    if (g.rfind("VF", 0) != 0 && g.rfind("CY", 0) != 0) return std::nullopt;
    int jahr = 0;
    int monat = 0;
    // Six digits are preferred: "CY202609UM" gives 2026 and 09. Otherwise four: "VF2609" gives 26
    // and 09, then 2026.
    if (ziffern_ab(2, 6)) {
        jahr = zahl(std::string_view(g).substr(2, 4));
        monat = zahl(std::string_view(g).substr(6, 2));
    } else if (ziffern_ab(2, 4)) {
        jahr = zahl(std::string_view(g).substr(2, 2));
        monat = zahl(std::string_view(g).substr(4, 2));
    } else {
        return std::nullopt;
    }
    // A two-digit year is read as 20xx; four-digit years stay as they are.
    if (jahr < 100) jahr += 2000;
    // A month outside 1–12, such as VF2613, makes kalendertag return absent.
    return kalendertag(jahr, monat, 1);
}

std::optional<Datum> bezugsdatum(std::string_view zeitraum, std::optional<Datum> datum,
                                 std::string_view basis) {
    // Only the settlement basis tries the period text; any other basis string, known or not, goes
    // straight to the activation date.
    if (basis == ABRECHNUNG)
        if (auto d = abrechnungsdatum(zeitraum)) return d;
    return datum;
}

std::optional<Datum> bezugsdatum(std::string_view zeitraum, std::string_view datum,
                                 std::string_view basis) {
    return bezugsdatum(zeitraum, iso_lesen(datum), basis);
}

bool Zeitraum::enthaelt(std::string_view zeitraum, std::string_view datum) const {
    return enthaelt(zeitraum, iso_lesen(datum));
}

bool Zeitraum::enthaelt(std::string_view zeitraum, std::optional<Datum> datum) const {
    auto d = bezugsdatum(zeitraum, datum, basis);
    if (!d) return false;
    // An absent bound leaves that side open; both bounds are inclusive.
    return (!von || *d >= *von) && (!bis || *d <= *bis);
}

std::string Zeitraum::text() const {
    // An unknown basis falls back to the first label.
    std::string_view label = BASEN[0].second;
    for (auto [schluessel, bezeichnung] : BASEN)
        if (schluessel == basis) label = bezeichnung;
    return (von ? tt_mm_jjjj(*von) : "Anfang") + " \u2013 " + (bis ? tt_mm_jjjj(*bis) : "heute") +
           " (" + std::string(label) + ")";
}

std::optional<Datum> datum_lesen(std::optional<std::string_view> eingabe) {
    std::string s = text::strip(eingabe.value_or(""));
    if (s.empty()) return std::nullopt;
    std::optional<Datum> d;
    bool form_passt = false;
    // German form day.month.year with a two- or four-digit year; three digits are refused.
    // "1.10.26" gives 2026-10-01.
    if (auto t = teile(s, '.', {{1, 2}, {1, 2}, {2, 4}}); t && (*t)[2].size() != 3) {
        int jahr = zahl((*t)[2]);
        if (jahr < 100) jahr += 2000;
        form_passt = true;
        d = kalendertag(jahr, zahl((*t)[1]), zahl((*t)[0]));
    } else if (auto t = teile(s, '-', {{4, 4}, {1, 2}, {1, 2}})) {
        form_passt = true;
        d = kalendertag(zahl((*t)[0]), zahl((*t)[1]), zahl((*t)[2]));
    }
    // The message quotes the input as typed, before stripping.
    std::string gezeigt = text::quotiert(eingabe.value_or(""));
    // A text that fits neither shape and a well-shaped text naming no real day get different
    // messages.
    if (!form_passt)
        throw UngueltigerWert("Kein gültiges Datum: " + gezeigt + " (bitte TT.MM.JJJJ)");
    if (!d)
        throw UngueltigerWert("Kein gültiges Datum: " + gezeigt +
                              " (diesen Tag gibt es im Kalender nicht)");
    return d;
}

std::tm lokalzeit_jetzt() {
    std::time_t jetzt = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &jetzt);
#else
    localtime_r(&jetzt, &tm);
#endif
    return tm;
}

std::pair<Datum, Datum> vormonat(std::optional<Datum> heute) {
    Datum h = heute.value_or(heute_lokal());
    // The first of the current month minus one day is the last day of the month before. Example:
    // 2026-03-15 gives 2026-02-28 and so {2026-02-01, 2026-02-28}; in January the year steps back
    // as well.
    Datum ende{sys_days{h.year() / h.month() / day{1}} - days{1}};
    return {ende.year() / ende.month() / day{1}, ende};
}

}  // namespace kelvaro
