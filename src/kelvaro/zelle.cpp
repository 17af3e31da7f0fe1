/*
 * Gives cell values their text form. zelle_text dispatches on the variant with a visitor: reals go
 * to text::real_text, while dates and times go through iso_datum and uhrzeit_text, which build
 * zero-padded fields with ziffern. kalendertag checks year, month and day before it builds a
 * Datum.
 */
#include <kelvaro/text.h>
#include <kelvaro/zelle.h>

#include <cstdio>

namespace kelvaro {

namespace {

// Appends n decimal digits of v, with leading zeros.
void ziffern(std::string& out, long long v, int n) {
    char buf[24];
    // Fills from the right with the lowest digit first; any digits above n are dropped. The buffer
    // allows n up to 24.
    for (int i = n - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.append(buf, static_cast<std::size_t>(n));
}

std::string uhrzeit_text(std::chrono::microseconds t) {
    using namespace std::chrono;
    // Peels off hours, minutes and seconds by subtraction. Example: 45 296 000 123 µs gives
    // "12:34:56.000123".
    auto h = duration_cast<hours>(t);
    auto m = duration_cast<minutes>(t - h);
    auto s = duration_cast<seconds>(t - h - m);
    auto us = (t - h - m - s).count();
    std::string out;
    ziffern(out, h.count(), 2);
    out += ':';
    ziffern(out, m.count(), 2);
    out += ':';
    ziffern(out, s.count(), 2);
    if (us != 0) {
        out += '.';
        ziffern(out, us, 6);
    }
    return out;
}

}  // namespace

std::optional<Datum> kalendertag(std::int64_t jahr, std::int64_t monat, std::int64_t tag) {
    // The range check comes before the casts, so a huge int64 cannot wrap into a valid-looking
    // year, month or day.
    if (jahr < -32767 || jahr > 32767 || monat < 1 || monat > 12 || tag < 1 || tag > 31)
        return std::nullopt;
    Datum d{std::chrono::year{static_cast<int>(jahr)},
            std::chrono::month{static_cast<unsigned>(monat)},
            std::chrono::day{static_cast<unsigned>(tag)}};
    // ok() rejects days past the month's end, such as 2026-02-29.
    if (!d.ok()) return std::nullopt;
    return d;
}

std::string iso_datum(const Datum& d) {
    int jahr = static_cast<int>(d.year());
    // Years outside 0–9999 go through snprintf, which writes a sign and more than four digits;
    // ziffern writes exactly four and no sign.
    if (jahr < 0 || jahr > 9999) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", jahr, static_cast<unsigned>(d.month()),
                      static_cast<unsigned>(d.day()));
        return buf;
    }
    std::string out;
    out.reserve(10);
    ziffern(out, jahr, 4);
    out += '-';
    ziffern(out, static_cast<unsigned>(d.month()), 2);
    out += '-';
    ziffern(out, static_cast<unsigned>(d.day()), 2);
    return out;
}

void datum_zeit_an(std::string& out, const DatumZeit& dz) {
    // floor rounds toward earlier days, so times before the epoch keep the correct date and a
    // non-negative time of day.
    auto tag = std::chrono::floor<std::chrono::days>(dz);
    out += iso_datum(Datum{tag});
    out += ' ';
    out += uhrzeit_text(dz - tag);
}

std::string zelle_text(const Zelle& z) {
    struct Besucher {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return text::real_text(d); }
        // Capitalised "True" and "False".
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(const Datum& d) const { return iso_datum(d); }
        std::string operator()(const DatumZeit& dz) const {
            std::string out;
            datum_zeit_an(out, dz);
            return out;
        }
        std::string operator()(const Uhrzeit& u) const { return uhrzeit_text(u.seit_mitternacht); }
    };
    return std::visit(Besucher{}, z);
}

}  // namespace kelvaro
