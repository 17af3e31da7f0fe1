// Builds small XLS workbooks record by record, for tests that need a record layout no
// spreadsheet program writes on request: a compound document around a BIFF workbook stream,
// the globals with their sheet list, and the worksheets' records.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::test::biff {

inline std::string u16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string u32(std::uint32_t v) {
    return u16(v & 0xFFFF) + u16(v >> 16);
}

inline std::string f64(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
}

// One record: type, length, data.
inline std::string satz(std::uint16_t typ, std::string_view daten) {
    return u16(typ) + u16(static_cast<unsigned>(daten.size())) + std::string(daten);
}

inline std::string bof(std::uint16_t art, bool biff8 = true) {
    return satz(0x0809, u16(biff8 ? 0x0600 : 0x0500) + u16(art) + std::string(biff8 ? 12 : 4, 0));
}

inline std::string eof() {
    return satz(0x000A, "");
}

// Row, column and XF index that begin every cell record.
inline std::string zelle(unsigned zeile, unsigned spalte, unsigned xf = 0) {
    return u16(zeile) + u16(spalte) + u16(xf);
}

inline std::string zahl(unsigned zeile, unsigned spalte, double wert, unsigned xf = 0) {
    return satz(0x0203, zelle(zeile, spalte, xf) + f64(wert));
}

// A compressed (Latin-1) BIFF8 string with a 16-bit character count.
inline std::string text8(std::string_view latin1) {
    return u16(static_cast<unsigned>(latin1.size())) + std::string(1, '\0') + std::string(latin1);
}

inline std::string label(unsigned zeile, unsigned spalte, std::string_view latin1) {
    return satz(0x0204, zelle(zeile, spalte) + text8(latin1));
}

// A formula whose stored result is the 8 bytes `ergebnis` (the formula itself is empty).
inline std::string formel(unsigned zeile, unsigned spalte, std::string_view ergebnis,
                          unsigned xf = 0) {
    return satz(0x0006,
                zelle(zeile, spalte, xf) + std::string(ergebnis) + u16(0) + u32(0) + u16(0));
}

// The 8 result bytes of a formula with a text (0), boolean (1), error (2) or empty (3) result.
inline std::string formel_ergebnis(unsigned art, unsigned wert = 0) {
    return std::string(1, static_cast<char>(art)) + std::string(1, 0) +
           std::string(1, static_cast<char>(wert)) + std::string(3, 0) + u16(0xFFFF);
}

struct Blatt {
    std::string name;
    std::string saetze;              // the records between BOF and EOF
    std::uint16_t bof_art = 0x0010;  // worksheet; 0x0020 chart
    unsigned char art = 0;           // kind in the sheet list: 0 worksheet, 2 chart
};

// A workbook stream: globals (BOF, `globale`, the sheet list, EOF), then each sheet.
inline std::string mappe(const std::string& globale, const std::vector<Blatt>& blaetter,
                         bool biff8 = true) {
    auto verweis = [&](const Blatt& b, std::uint32_t anfang) {
        std::string name =
            biff8 ? std::string(1, static_cast<char>(b.name.size())) + std::string(1, '\0') + b.name
                  : std::string(1, static_cast<char>(b.name.size())) + b.name;
        return satz(0x0085, u32(anfang) + std::string(1, '\0') +
                                std::string(1, static_cast<char>(b.art)) + name);
    };
    std::size_t laenge = bof(5, biff8).size() + globale.size() + eof().size();
    for (const auto& b : blaetter) laenge += verweis(b, 0).size();
    std::string verweise, inhalt;
    for (const auto& b : blaetter) {
        verweise += verweis(b, static_cast<std::uint32_t>(laenge + inhalt.size()));
        inhalt += bof(b.bof_art, biff8) + b.saetze + eof();
    }
    return bof(5, biff8) + globale + verweise + eof() + inhalt;
}

// A compound document (512-byte sectors) holding `strom` as its only stream; a stream below
// 4096 bytes goes into the mini stream, as spreadsheet programs store it. `rueckwaerts` stores a
// large stream's sectors in reverse order, so that its chain runs backwards through the file.
inline std::string verbund(std::string_view strom, std::string_view name = "Workbook",
                           bool rueckwaerts = false) {
    constexpr std::uint32_t ende = 0xFFFFFFFE, fat_sektor = 0xFFFFFFFD;
    const bool mini = strom.size() < 4096;
    std::string behaelter(strom);
    std::string minifat;
    if (mini) {
        behaelter.resize((behaelter.size() + 63) / 64 * 64, '\0');
        const std::size_t stuecke = behaelter.size() / 64;
        for (std::size_t k = 0; k < stuecke; ++k)
            minifat += u32(k + 1 == stuecke ? ende : static_cast<std::uint32_t>(k + 1));
        minifat.resize(512, '\xFF');
    }
    const std::size_t inhalt_sektoren = (behaelter.size() + 511) / 512;
    behaelter.resize(inhalt_sektoren * 512, '\0');
    // Sector 0: allocation table, 1: directory, then the stream (or mini stream), then the
    // mini allocation table.
    const std::size_t sektoren = 2 + inhalt_sektoren + (mini ? 1 : 0);
    if (sektoren > 128) throw std::length_error("Testmappe zu groß");
    rueckwaerts = rueckwaerts && !mini;
    std::string fat = u32(fat_sektor) + u32(ende);
    for (std::size_t k = 0; k < inhalt_sektoren; ++k) {
        // The sector at place k holds the stream's piece k, or backwards piece n-1-k.
        const bool letztes = rueckwaerts ? k == 0 : k + 1 == inhalt_sektoren;
        fat += u32(letztes ? ende : static_cast<std::uint32_t>(rueckwaerts ? 1 + k : 3 + k));
    }
    if (rueckwaerts) {
        std::string umgekehrt;
        for (std::size_t k = inhalt_sektoren; k-- > 0;) umgekehrt += behaelter.substr(k * 512, 512);
        behaelter = umgekehrt;
    }
    if (mini) fat += u32(ende);
    fat.resize(512, '\xFF');

    auto eintrag = [](std::string_view name, unsigned char art, std::uint32_t start,
                      std::uint32_t groesse) {
        std::string e;
        for (char c : name) e += u16(static_cast<unsigned char>(c));
        e += u16(0);
        e.resize(64, '\0');
        e += u16(static_cast<unsigned>(2 * name.size() + 2));
        e += std::string(1, static_cast<char>(art)) + std::string(1, 1);
        e += u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + u32(art == 5 ? 1 : 0xFFFFFFFF);
        e.resize(0x74, '\0');
        return e + u32(start) + u32(groesse) + u32(0);
    };
    std::string verzeichnis =
        eintrag("Root Entry", 5, mini ? 2 : ende,
                mini ? static_cast<std::uint32_t>((strom.size() + 63) / 64 * 64) : 0) +
        eintrag(name, 2,
                mini ? 0 : static_cast<std::uint32_t>(rueckwaerts ? 1 + inhalt_sektoren : 2),
                static_cast<std::uint32_t>(strom.size()));
    verzeichnis.resize(512, '\0');

    std::string kopf("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    kopf += std::string(16, '\0') + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6);
    kopf += std::string(6, '\0') + u32(0) + u32(1) + u32(1) + u32(0) + u32(4096);
    kopf += u32(mini ? static_cast<std::uint32_t>(2 + inhalt_sektoren) : ende) + u32(mini ? 1 : 0) +
            u32(ende) + u32(0) + u32(0);
    kopf.resize(512, '\xFF');
    return kopf + fat + verzeichnis + behaelter + minifat;
}

}  // namespace kelvaro::test::biff
