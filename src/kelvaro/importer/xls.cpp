// Reading an XLS workbook: Excel 97-2003 (BIFF8) and Excel 5.0/95 (BIFF5/7). The compound
// document is walked with every sector chain checked, the workbook stream's records are read
// with every length checked, and each worksheet becomes a sheet whose rows all have the width
// of the sheet's used area. Numbers become reals, date-formatted numbers dates with time, empty
// cells empty text, booleans 1 or 0; a formula gives its stored result.
#include <kelvaro/importer/xls.h>

#include <kelvaro/importer.h>
#include <kelvaro/importer/csv.h>
#include <kelvaro/importer/datei_lesen.h>
#include <kelvaro/importer/xlsx.h>
#include <kelvaro/text.h>

#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::importer::xls {

namespace {

using xlsx::FormatArt;

// A file that is no readable workbook; `grund` says why, for debugging.
struct Ungueltig {
    const char* grund;
};

// A workbook whose records are encrypted (FILEPASS).
struct Verschluesselt {};

void pruefe(bool bedingung, const char* grund) {
    if (!bedingung) throw Ungueltig{grund};
}

std::uint16_t u16(std::string_view s, std::size_t i) {
    pruefe(i <= s.size() && s.size() - i >= 2, "Datensatz zu kurz");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) |
                                      static_cast<unsigned char>(s[i + 1]) << 8);
}

std::uint32_t u32(std::string_view s, std::size_t i) {
    return static_cast<std::uint32_t>(u16(s, i)) | static_cast<std::uint32_t>(u16(s, i + 2)) << 16;
}

double f64(std::string_view s, std::size_t i) {
    return std::bit_cast<double>(std::uint64_t{u32(s, i)} | std::uint64_t{u32(s, i + 4)} << 32);
}

unsigned char byte(std::string_view s, std::size_t i) {
    pruefe(i < s.size(), "Datensatz zu kurz");
    return static_cast<unsigned char>(s[i]);
}

// ---------------------------------------------------------------------------------------------
// The compound document: sectors, the allocation tables and the stream chains.

constexpr std::uint32_t ende_der_kette = 0xFFFFFFFE;

class Verbund {
  public:
    explicit Verbund(std::string_view d) : d_(d) {
        pruefe(d.size() >= 512 &&
                   d.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
               "keine Verbunddatei");
        pruefe(u16(d, 0x1C) == 0xFFFE, "falsche Bytereihenfolge");
        const auto shift = u16(d, 0x1E);
        pruefe(shift == 9 || shift == 12, "ungültige Sektorgröße");
        pruefe(u16(d, 0x20) == 6, "ungültige Mini-Sektorgröße");
        pruefe(u32(d, 0x38) == 4096, "ungültige Mini-Stream-Grenze");
        groesse_ = std::size_t{1} << shift;
        pruefe(d.size() > groesse_, "Datei zu kurz");
        sektoren_ = (d.size() - 1) / groesse_;

        // Allocation table: its sectors are listed in the header and the DIFAT chain.
        const std::uint32_t fat_sektoren = u32(d, 0x2C);
        pruefe(fat_sektoren <= sektoren_, "Zuordnungstabelle größer als die Datei");
        std::vector<std::uint32_t> fat_liste;
        for (std::size_t k = 0; k < 109 && fat_liste.size() < fat_sektoren; ++k)
            fat_liste.push_back(u32(d, 0x4C + 4 * k));
        std::uint32_t difat = u32(d, 0x44);
        std::size_t schritte = 0;
        while (fat_liste.size() < fat_sektoren) {
            pruefe(difat < sektoren_ && ++schritte <= sektoren_, "ungültige DIFAT-Kette");
            std::string_view s = sektor(difat);
            for (std::size_t k = 0; k + 1 < groesse_ / 4 && fat_liste.size() < fat_sektoren; ++k)
                fat_liste.push_back(u32(s, 4 * k));
            difat = u32(s, groesse_ - 4);
        }
        fat_ = tabelle(fat_liste);
    }

    std::string_view sektor(std::uint32_t nr) const {
        pruefe(nr < sektoren_, "Sektor außerhalb der Datei");
        std::size_t anfang = (std::size_t{nr} + 1) * groesse_;
        pruefe(anfang + groesse_ <= d_.size(), "Datei abgeschnitten");
        return d_.substr(anfang, groesse_);
    }

    // A stream of the given length from its chain of sectors.
    std::string strom(std::uint32_t start, std::uint64_t laenge) const {
        return sammeln(kette(start, fat_, sektoren_), laenge);
    }

    // The first `laenge` bytes of the sectors `glieder`, in their order.
    std::string sammeln(const std::vector<std::uint32_t>& glieder, std::uint64_t laenge) const {
        std::string inhalt;
        // Sized once: no stream is longer than the file that holds it.
        inhalt.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(laenge, d_.size())));
        for (std::uint32_t nr : glieder) {
            if (inhalt.size() >= laenge) break;
            inhalt.append(sektor(nr));
        }
        pruefe(inhalt.size() >= laenge, "Datenstrom kürzer als angegeben");
        inhalt.resize(static_cast<std::size_t>(laenge));
        return inhalt;
    }

    // The same stream as a view into the file where its sectors follow one another (as writers
    // store a large stream), else gathered into `kopie`. The same sectors are checked.
    std::string_view strom_sicht(std::uint32_t start, std::uint64_t laenge,
                                 std::string& kopie) const {
        const auto glieder = kette(start, fat_, sektoren_);
        const std::uint64_t noetig = (laenge + groesse_ - 1) / groesse_;
        bool am_stueck = noetig > 0 && glieder.size() >= noetig;
        for (std::uint64_t k = 1; am_stueck && k < noetig; ++k)
            am_stueck = glieder[k] == glieder[0] + k;
        if (!am_stueck) {
            kopie = sammeln(glieder, laenge);
            return kopie;
        }
        const std::string_view erster = sektor(glieder[0]);
        sektor(glieder[noetig - 1]);  // checks that the last one lies within the file
        return std::string_view(erster.data(), static_cast<std::size_t>(laenge));
    }

    // The whole directory: 128-byte entries in the chain that the header names.
    std::string verzeichnis() const {
        std::string inhalt;
        for (std::uint32_t nr : kette(u32(d_, 0x30), fat_, sektoren_)) inhalt.append(sektor(nr));
        return inhalt;
    }

    // A stream below 4096 bytes, stored in 64-byte pieces of the root entry's mini stream.
    std::string ministrom(std::uint32_t start, std::uint64_t laenge,
                          const std::string& mini) const {
        const std::uint32_t anzahl = u32(d_, 0x40);
        pruefe(anzahl <= sektoren_, "ungültige Mini-Zuordnungstabelle");
        auto glieder = kette(u32(d_, 0x3C), fat_, sektoren_);
        pruefe(glieder.size() >= anzahl, "ungültige Mini-Zuordnungstabelle");
        std::vector<std::uint32_t> minifat = tabelle(glieder);
        std::string inhalt;
        for (std::uint32_t nr : kette(start, minifat, mini.size() / 64)) {
            if (inhalt.size() >= laenge) break;
            inhalt.append(mini, std::size_t{nr} * 64, 64);
        }
        pruefe(inhalt.size() >= laenge, "Datenstrom kürzer als angegeben");
        inhalt.resize(static_cast<std::size_t>(laenge));
        return inhalt;
    }

  private:
    // The entries of an allocation table stored in the given sectors.
    std::vector<std::uint32_t> tabelle(const std::vector<std::uint32_t>& sektoren) const {
        std::vector<std::uint32_t> t;
        for (std::uint32_t f : sektoren) {
            std::string_view s = sektor(f);
            for (std::size_t k = 0; k < groesse_ / 4; ++k) t.push_back(u32(s, 4 * k));
        }
        return t;
    }

    // The sectors of a chain, in order; rejects chains that leave the file or loop.
    static std::vector<std::uint32_t> kette(std::uint32_t start,
                                            const std::vector<std::uint32_t>& tabelle,
                                            std::size_t anzahl) {
        std::vector<std::uint32_t> glieder;
        std::vector<bool> gesehen(std::min(anzahl, tabelle.size()), false);
        for (std::uint32_t nr = start; nr != ende_der_kette;) {
            pruefe(nr < gesehen.size() && !gesehen[nr], "ungültige Sektorkette");
            gesehen[nr] = true;
            glieder.push_back(nr);
            nr = tabelle[nr];
        }
        return glieder;
    }

    std::string_view d_;
    std::size_t groesse_ = 512;
    std::size_t sektoren_ = 0;
    std::vector<std::uint32_t> fat_;
};

// ASCII comparison without case, for the names of directory entries.
bool gleich_ohne_fall(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
    });
}

// The workbook stream: the directory's stream named Workbook (BIFF8), else Book (BIFF5).
// Small streams are gathered into `kopie`; a large one may be a view into the file.
std::string_view arbeitsmappen_strom(const Verbund& v, std::string& kopie) {
    const std::string verzeichnis = v.verzeichnis();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> wurzel, workbook, book;
    for (std::size_t e = 0; e + 128 <= verzeichnis.size(); e += 128) {
        std::string_view eintrag = std::string_view(verzeichnis).substr(e, 128);
        const auto art = static_cast<unsigned char>(eintrag[0x42]);
        if (art == 0) continue;  // unused entry
        const auto namenslaenge = u16(eintrag, 0x40);
        pruefe(namenslaenge <= 64 && namenslaenge % 2 == 0, "ungültiger Verzeichniseintrag");
        std::string name;
        for (std::size_t k = 0; k + 2 < namenslaenge; k += 2) {
            const auto zeichen = u16(eintrag, k);
            name.push_back(zeichen < 0x80 ? static_cast<char>(zeichen) : '?');
        }
        const std::pair<std::uint32_t, std::uint32_t> lage = {u32(eintrag, 0x74),
                                                              u32(eintrag, 0x78)};
        if (art == 5 && !wurzel) wurzel = lage;
        if (art == 2 && !workbook && gleich_ohne_fall(name, "Workbook")) workbook = lage;
        if (art == 2 && !book && gleich_ohne_fall(name, "Book")) book = lage;
    }
    auto mappe = workbook ? workbook : book;
    pruefe(mappe.has_value(), "kein Workbook-Strom");
    if (mappe->second >= 4096) return v.strom_sicht(mappe->first, mappe->second, kopie);
    pruefe(wurzel.has_value() && wurzel->first != ende_der_kette, "kein Mini-Stream");
    kopie = v.ministrom(mappe->first, mappe->second, v.strom(wurzel->first, wurzel->second));
    return kopie;
}

// ---------------------------------------------------------------------------------------------
// BIFF records

enum Satzart : std::uint16_t {
    FORMULA = 0x0006,
    EOF_ = 0x000A,
    DATEMODE = 0x0022,
    FILEPASS = 0x002F,
    CONTINUE = 0x003C,
    CODEPAGE = 0x0042,
    BOUNDSHEET = 0x0085,
    MULRK = 0x00BD,
    RSTRING = 0x00D6,
    XF = 0x00E0,
    SST = 0x00FC,
    LABELSST = 0x00FD,
    NUMBER = 0x0203,
    LABEL = 0x0204,
    BOOLERR = 0x0205,
    STRING = 0x0207,
    ARRAY = 0x0221,
    TABLE = 0x0236,
    RK = 0x027E,
    FORMAT = 0x041E,
    SHRFMLA = 0x04BC,
    BOF = 0x0809,
};

// BOF record: the kinds of substream.
constexpr std::uint16_t bof_mappe = 0x0005;
constexpr std::uint16_t bof_arbeitsblatt = 0x0010;

struct Satz {
    std::uint16_t typ = 0;
    std::string_view daten;
};

// The records of the workbook stream from a given offset on.
class Saetze {
  public:
    Saetze(std::string_view strom, std::size_t ab) : s_(strom), i_(ab) {
        pruefe(ab <= strom.size(), "Blatt außerhalb der Arbeitsmappe");
    }

    // The next record; nothing at the end of the stream.
    std::optional<Satz> naechster() {
        if (s_.size() - i_ < 4) return std::nullopt;
        Satz satz{u16(s_, i_), {}};
        const std::size_t laenge = u16(s_, i_ + 2);
        pruefe(s_.size() - i_ - 4 >= laenge, "Datensatz abgeschnitten");
        satz.daten = s_.substr(i_ + 4, laenge);
        i_ += 4 + laenge;
        return satz;
    }

    // The record's data followed by that of the CONTINUE records right behind it, which are
    // taken out of the walk.
    std::vector<std::string_view> mit_fortsetzungen(std::string_view daten) {
        std::vector<std::string_view> teile{daten};
        while (s_.size() - i_ >= 4 && u16(s_, i_) == CONTINUE) teile.push_back(naechster()->daten);
        return teile;
    }

  private:
    std::string_view s_;
    std::size_t i_;
};

// Reads bytes across a record and its CONTINUE records.
class Leser {
  public:
    explicit Leser(std::vector<std::string_view> teile, std::size_t ab = 0)
        : teile_(std::move(teile)), i_(ab) {
        pruefe(i_ <= teile_[0].size(), "Datensatz zu kurz");
    }

    bool am_ende() {
        while (i_ == teile_[t_].size() && t_ + 1 < teile_.size()) naechster_teil();
        return i_ == teile_[t_].size();
    }

    unsigned char byte() {
        pruefe(!am_ende(), "Text abgeschnitten");
        return static_cast<unsigned char>(teile_[t_][i_++]);
    }

    std::uint16_t u16() {
        const unsigned lo = byte();
        return static_cast<std::uint16_t>(lo | unsigned{byte()} << 8);
    }

    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | std::uint32_t{u16()} << 16;
    }

    void ueberspringen(std::uint64_t n) {
        while (n > 0) {
            pruefe(!am_ende(), "Text abgeschnitten");
            const std::size_t schritt = std::min<std::uint64_t>(n, teile_[t_].size() - i_);
            i_ += schritt;
            n -= schritt;
        }
    }

    // A BIFF8 string of `zeichen` characters, its flags byte first: the characters compressed
    // (one byte each, Latin-1) or in UTF-16, then rich-text runs and extension data, which are
    // skipped. Characters that go on in the next record start there with a fresh flags byte.
    std::string biff8_text(std::size_t zeichen) {
        std::string aus;
        aus.reserve(zeichen);
        biff8_text_an(aus, zeichen);
        return aus;
    }

    // The same, appended to `aus`.
    void biff8_text_an(std::string& aus, std::size_t zeichen) {
        const unsigned char flags = byte();
        pruefe((flags & ~0x0D) == 0, "ungültige Textkennung");
        std::uint64_t anhang = 0;
        if (flags & 0x08) anhang += 4 * std::uint64_t{u16()};
        if (flags & 0x04) anhang += u32();
        bool breit = flags & 0x01;
        std::uint32_t hoch = 0;  // high surrogate waiting for its partner
        auto anhaengen = [&](std::int32_t cp) { text::utf8_anhaengen(aus, cp); };
        for (; zeichen > 0; --zeichen) {
            if (i_ == teile_[t_].size()) {
                pruefe(t_ + 1 < teile_.size(), "Text abgeschnitten");
                naechster_teil();
                const unsigned char neu = byte();
                pruefe((neu & ~0x01) == 0, "ungültige Textkennung");
                breit = neu & 0x01;
            }
            const std::string_view teil = teile_[t_];
            if (!breit && !hoch && i_ < teil.size()) {
                // Compressed characters are Latin-1, one byte each: the rest of this part at once.
                const std::size_t n = std::min(zeichen, teil.size() - i_);
                for (char c : teil.substr(i_, n)) {
                    const auto u = static_cast<unsigned char>(c);
                    if (u < 0x80) {
                        aus += c;
                    } else {
                        aus += static_cast<char>(0xC0 | (u >> 6));
                        aus += static_cast<char>(0x80 | (u & 0x3F));
                    }
                }
                i_ += n;
                zeichen -= n - 1;  // the loop counts the last one
                continue;
            }
            std::uint32_t einheit = byte();
            if (breit) {
                pruefe(i_ < teile_[t_].size(), "Text abgeschnitten");
                einheit |= std::uint32_t{byte()} << 8;
            }
            if (hoch && einheit >= 0xDC00 && einheit <= 0xDFFF) {
                anhaengen(static_cast<std::int32_t>(0x10000 + ((hoch - 0xD800) << 10) +
                                                    (einheit - 0xDC00)));
                hoch = 0;
                continue;
            }
            if (hoch) anhaengen(0xFFFD);
            hoch = 0;
            if (einheit >= 0xD800 && einheit <= 0xDBFF)
                hoch = einheit;
            else
                anhaengen(einheit >= 0xDC00 && einheit <= 0xDFFF
                              ? 0xFFFD
                              : static_cast<std::int32_t>(einheit));
        }
        if (hoch) anhaengen(0xFFFD);
        ueberspringen(anhang);
    }

  private:
    void naechster_teil() {
        ++t_;
        i_ = 0;
    }

    std::vector<std::string_view> teile_;
    std::size_t t_ = 0;
    std::size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The workbook globals: sheets, date system, code page, number formats, shared strings.

struct Blattverweis {
    std::uint32_t anfang;
    bool arbeitsblatt;
    std::string name;
};

struct Mappe {
    bool biff8 = true;
    bool system_1904 = false;
    bool latin1 = false;  // BIFF5 strings in ISO-8859-1 rather than Windows-1252
    std::vector<Blattverweis> blaetter;
    std::vector<std::uint16_t> xf_formate;       // number format id of each XF record
    std::map<std::uint16_t, FormatArt> formate;  // the workbook's own format codes by id
    std::string texte;                           // shared strings, one after another ...
    std::vector<std::uint32_t> text_enden;       // ... and where each ends

    FormatArt art(std::uint16_t xf) const {
        if (xf >= xf_formate.size()) return FormatArt::zahl;
        const std::uint16_t id = xf_formate[xf];
        auto eigen = formate.find(id);
        return eigen != formate.end() ? eigen->second : xlsx::format_art(id);
    }

    std::string_view text(std::uint32_t nr) const {
        pruefe(nr < text_enden.size(), "Verweis auf einen fehlenden Text");
        const std::uint32_t anfang = nr == 0 ? 0 : text_enden[nr - 1];
        return std::string_view(texte).substr(anfang, text_enden[nr] - anfang);
    }

    // An 8-bit string of a BIFF5 workbook, in the workbook's code page.
    std::string einzelbyte(std::string_view daten, std::size_t ab, std::size_t zeichen) const {
        pruefe(ab <= daten.size() && daten.size() - ab >= zeichen,
               "Text länger als sein Datensatz");
        return csv::einzelbyte_text(daten.substr(ab, zeichen), latin1);
    }

    // A string with a 16-bit (BIFF8 and BIFF5 cells) or 8-bit (names, formats in BIFF5)
    // character count at `ab`.
    std::string zeichenkette(const std::vector<std::string_view>& teile, std::size_t ab,
                             bool zaehler16) const {
        if (!biff8) {
            // Excel 95 itself stops at 255 characters; longer texts from other programs go on
            // in CONTINUE records without a flags byte.
            std::string verbunden;
            std::string_view d = teile[0];
            if (teile.size() > 1) {
                for (std::string_view t : teile) verbunden += t;
                d = verbunden;
            }
            const std::size_t zeichen = zaehler16 ? u16(d, ab) : byte(d, ab);
            return einzelbyte(d, ab + (zaehler16 ? 2 : 1), zeichen);
        }
        Leser leser(teile, ab);
        const std::size_t zeichen = zaehler16 ? leser.u16() : leser.byte();
        return leser.biff8_text(zeichen);
    }
};

void sst_lesen(Mappe& mappe, const std::vector<std::string_view>& teile) {
    Leser leser(teile, 8);
    const std::uint32_t anzahl = u32(teile[0], 4);
    // A writer may claim more strings than it wrote; the table ends with its records.
    for (std::uint32_t n = 0; n < anzahl && !leser.am_ende(); ++n) {
        const std::size_t zeichen = leser.u16();
        leser.biff8_text_an(mappe.texte, zeichen);
        pruefe(mappe.texte.size() <= UINT32_MAX, "Stringtabelle zu groß");
        mappe.text_enden.push_back(static_cast<std::uint32_t>(mappe.texte.size()));
    }
}

Mappe globale_lesen(std::string_view strom) {
    Saetze saetze(strom, 0);
    auto bof = saetze.naechster();
    pruefe(bof && bof->typ == BOF, "kein BIFF-Anfang");
    const auto version = u16(bof->daten, 0);
    pruefe(version == 0x0600 || version == 0x0500, "unbekannte Excel-Version");
    pruefe(u16(bof->daten, 2) == bof_mappe, "kein Arbeitsmappen-Anfang");
    Mappe mappe;
    mappe.biff8 = version == 0x0600;
    while (auto satz = saetze.naechster()) {
        const std::string_view d = satz->daten;
        switch (satz->typ) {
            case EOF_:
                return mappe;
            case FILEPASS:
                throw Verschluesselt{};
            case CODEPAGE:
                mappe.latin1 = u16(d, 0) == 28591;
                break;
            case DATEMODE:
                mappe.system_1904 = u16(d, 0) == 1;
                break;
            case BOUNDSHEET:
                mappe.blaetter.push_back(
                    {u32(d, 0), byte(d, 5) == 0, mappe.zeichenkette({d}, 6, false)});
                break;
            case FORMAT: {
                const auto id = u16(d, 0);
                mappe.formate[id] = xlsx::format_art(
                    mappe.zeichenkette(saetze.mit_fortsetzungen(d), 2, mappe.biff8));
                break;
            }
            case XF:
                mappe.xf_formate.push_back(u16(d, 2));
                break;
            case SST:
                if (mappe.biff8) sst_lesen(mappe, saetze.mit_fortsetzungen(d));
                break;
            default:
                break;
        }
    }
    return mappe;  // a stream without the closing EOF record: its sheets are still listed
}

// ---------------------------------------------------------------------------------------------
// Worksheets

struct Eintrag {
    std::uint32_t zeile;
    std::uint16_t spalte;
    Zelle wert;
};

[[noreturn]] void beschaedigt(const std::filesystem::path& pfad) {
    throw ImportFehler("„" + datei_name(pfad) +
                       "“ ist keine gültige Excel-Arbeitsmappe (beschädigt oder kein XLS).");
}

// The column letters of a 0-based column below 256: A ... IV.
std::string spalten_name(std::uint16_t spalte) {
    std::string name;
    if (spalte >= 26) name.push_back(static_cast<char>('A' + spalte / 26 - 1));
    name.push_back(static_cast<char>('A' + spalte % 26));
    return name;
}

// One worksheet. Excel, gnumeric and LibreOffice write a sheet's cells row by row: then each row
// goes out as soon as the next one begins, and the sheet is never held whole. A sheet whose
// cells come out of order is collected and sorted first.
class Blatt {
  public:
    Blatt(const Mappe& mappe, const std::filesystem::path& pfad, std::string name)
        : mappe_(mappe), pfad_(pfad), name_(std::move(name)) {}

    // Whether the substream that starts at the BOF record at `anfang` is a worksheet (not a
    // chart or macro sheet).
    static bool ist_arbeitsblatt(std::string_view strom, std::uint32_t anfang) {
        Saetze saetze(strom, anfang);
        auto bof = saetze.naechster();
        pruefe(bof && bof->typ == BOF, "Blatt beginnt nicht mit einem BOF-Datensatz");
        return u16(bof->daten, 2) == bof_arbeitsblatt;
    }

    // Reads the worksheet at `anfang` and delivers rows 1 to the last used one, each over all
    // used columns; cells the file leaves out are empty text. Counts the delivered cells against
    // the workbook's bound.
    void ausliefern(std::string_view strom, std::uint32_t anfang, ZeilenEmpfaenger& empfaenger,
                    std::uint64_t& geliefert, const Grenzen& grenzen) {
        empfaenger_ = &empfaenger;
        geliefert_ = &geliefert;
        grenzen_ = &grenzen;
        if (zeilenweise(strom, anfang)) {
            strom_ = true;
            zeile_.assign(spalten_, Zelle(std::string()));
            empfaenger.blatt(name_);
            empfaenger.zeilen_erwartet(zeilen_);
            durchlaufen(strom, anfang, [&](Saetze& saetze, const Satz& satz) {
                satz_lesen(saetze, satz);
                return weiter_;
            });
            bis(zeilen_);
            return;
        }
        durchlaufen(strom, anfang, [&](Saetze& saetze, const Satz& satz) {
            satz_lesen(saetze, satz);
            return true;
        });
        empfaenger.blatt(name_);
        empfaenger.zeilen_erwartet(zeilen_);
        zeile_.assign(spalten_, Zelle(std::string()));
        std::stable_sort(zellen_.begin(), zellen_.end(), [](const Eintrag& a, const Eintrag& b) {
            return std::pair(a.zeile, a.spalte) < std::pair(b.zeile, b.spalte);
        });
        std::size_t k = 0;
        for (std::uint32_t r = 0; r < zeilen_ && weiter_; ++r) {
            // A cell given twice keeps the later value.
            for (; k < zellen_.size() && zellen_[k].zeile == r; ++k)
                zeile_[zellen_[k].spalte] = std::move(zellen_[k].wert);
            naechste_zeile();
        }
    }

  private:
    // Calls f(saetze, satz) for each record of the sheet itself, until f returns false;
    // substreams embedded in the sheet (charts, objects) are skipped.
    template <class F>
    static void durchlaufen(std::string_view strom, std::uint32_t anfang, F&& f) {
        Saetze saetze(strom, anfang);
        saetze.naechster();  // the BOF
        unsigned tiefe = 0;
        while (auto satz = saetze.naechster()) {
            if (satz->typ == BOF) {
                ++tiefe;
            } else if (satz->typ == EOF_) {
                if (tiefe == 0) break;
                --tiefe;
            } else if (tiefe == 0 && !f(saetze, *satz)) {
                break;
            }
        }
    }

    // A first look at the cell records alone: whether their rows never go back, and the used
    // rows and columns. Anything unusual (a damaged record, a cell outside the sheet) leaves the
    // sheet to the collecting way, which reports it where it stands as before.
    bool zeilenweise(std::string_view strom, std::uint32_t anfang) {
        bool geordnet = true;
        auto nein = [&] {
            geordnet = false;
            return false;
        };
        std::uint32_t letzte = 0;
        auto zelle = [&](std::uint16_t zeile, std::size_t spalte) {
            if (spalte >= max_spalten || zeile < letzte) return nein();
            letzte = zeile;
            zeilen_ = std::max<std::uint32_t>(zeilen_, std::uint32_t{zeile} + 1);
            spalten_ = std::max(spalten_, spalte + 1);
            return true;
        };
        try {
            durchlaufen(strom, anfang, [&](Saetze&, const Satz& satz) {
                const std::string_view d = satz.daten;
                switch (satz.typ) {
                    case NUMBER:
                    case RK:
                    case LABELSST:
                    case LABEL:
                    case RSTRING:
                    case BOOLERR:
                    case FORMULA:
                        return d.size() >= 4 ? zelle(u16(d, 0), u16(d, 2)) : nein();
                    case MULRK: {
                        if (d.size() < 12 || (d.size() - 6) % 6 != 0) return nein();
                        const std::size_t letzte_spalte = u16(d, 2) + (d.size() - 6) / 6 - 1;
                        if (u16(d, d.size() - 2) != letzte_spalte) return nein();
                        return zelle(u16(d, 0), letzte_spalte);
                    }
                    default:
                        return true;
                }
            });
        } catch (const Ungueltig&) {
            geordnet = false;
        }
        if (!geordnet) zeilen_ = 0, spalten_ = 0;
        return geordnet;
    }

    // Delivers the row being filled, then readies the next.
    void naechste_zeile() {
        *geliefert_ += spalten_;
        if (*geliefert_ > grenzen_->zellen)
            throw ImportFehler("„" + datei_name(pfad_) +
                               "“ ist zu groß oder beschädigt (zu viele Zellen).");
        weiter_ = empfaenger_->zeile(std::uint64_t{nummer_} + 1, zeile_);
        ++nummer_;
        // Every cell empty text again; text cells keep their memory for the next row.
        zeile_.resize(spalten_);
        for (Zelle& z : zeile_) {
            if (auto* t = std::get_if<std::string>(&z))
                t->clear();
            else
                z.emplace<std::string>();
        }
    }

    // Delivers every row before row `zeile` (0-based) that has not gone out yet.
    void bis(std::uint32_t zeile) {
        while (nummer_ < zeile && weiter_) naechste_zeile();
    }

    void satz_lesen(Saetze& saetze, const Satz& satz) {
        const std::string_view d = satz.daten;
        switch (satz.typ) {
            case NUMBER:
                setzen(d, zahl(d, f64(d, 6)));
                break;
            case RK:
                setzen(d, zahl(d, rk_zahl(u32(d, 6))));
                break;
            case MULRK: {
                pruefe(d.size() >= 12 && (d.size() - 6) % 6 == 0, "ungültiger MULRK-Datensatz");
                const std::size_t anzahl = (d.size() - 6) / 6;
                const std::uint16_t zeile = u16(d, 0), erste = u16(d, 2);
                pruefe(std::size_t{u16(d, d.size() - 2)} == erste + anzahl - 1,
                       "ungültiger MULRK-Datensatz");
                for (std::size_t n = 0; n < anzahl; ++n) {
                    const std::uint16_t xf = u16(d, 4 + 6 * n);
                    setzen(zeile, static_cast<std::uint16_t>(erste + n),
                           zahl(zeile, static_cast<std::uint16_t>(erste + n), xf,
                                rk_zahl(u32(d, 6 + 6 * n))));
                }
                break;
            }
            case LABELSST:
                text_setzen(d, mappe_.text(u32(d, 6)));
                break;
            case LABEL:
            case RSTRING:
                setzen(d, mappe_.zeichenkette(saetze.mit_fortsetzungen(d), 6, true));
                break;
            case BOOLERR:
                // An error value (#DIV/0!, #N/A, ...) is no value at all.
                setzen(d, byte(d, 7) ? Zelle() : Zelle(std::int64_t{byte(d, 6) != 0}));
                break;
            case FORMULA:
                formel(d);
                break;
            case STRING:
                if (formel_text_) {
                    *formel_text_ = mappe_.zeichenkette(saetze.mit_fortsetzungen(d), 0, true);
                    formel_text_ = nullptr;
                }
                break;
            case SHRFMLA:
            case ARRAY:
            case TABLE:
                break;  // may stand between a formula and the STRING record of its result
            default:
                break;
        }
    }

    // A formula's stored result: a number, or in bytes 6-13 a marker 0xFFFF at 12 with the
    // kind at 6: text (in the STRING record that follows), boolean, error, empty text.
    void formel(std::string_view d) {
        if (u16(d, 12) != 0xFFFF) {
            setzen(d, zahl(d, f64(d, 6)));
            return;
        }
        switch (byte(d, 6)) {
            case 0:
                formel_text_ = setzen(d, std::string());
                return;
            case 1:
                setzen(d, std::int64_t{byte(d, 8) != 0});
                return;
            case 2:
                setzen(d, Zelle());
                return;
            default:
                setzen(d, std::string());
                return;
        }
    }

    Zelle zahl(std::string_view d, double wert) const {
        return zahl(u16(d, 0), u16(d, 2), u16(d, 4), wert);
    }

    // A number as a real, or as a date with time when its cell is formatted as a date or time.
    Zelle zahl(std::uint16_t zeile, std::uint16_t spalte, std::uint16_t xf, double wert) const {
        if (mappe_.art(xf) == FormatArt::zahl) return wert;
        if (auto z = xlsx::aus_seriell(wert, mappe_.system_1904, FormatArt::datum)) return *z;
        throw ImportFehler("„" + datei_name(pfad_) + "“ ist beschädigt: die Zelle " +
                           spalten_name(spalte) + std::to_string(zeile + 1) + " im Blatt „" +
                           name_ + "“ enthält " + text::real_text(wert) +
                           " statt eines gültigen Datums.");
    }

    // A text cell: while rows go out as they are read, written into the cell's own string.
    void text_setzen(std::string_view d, std::string_view text) {
        if (!strom_) {
            setzen(d, std::string(text));
            return;
        }
        Zelle& z = stelle(u16(d, 0), u16(d, 2));
        if (auto* t = std::get_if<std::string>(&z))
            t->assign(text);
        else
            z.emplace<std::string>(text);
    }

    // Where a cell stands in the row being filled, once the rows before it have gone out.
    Zelle& stelle(std::uint16_t zeile, std::uint16_t spalte) {
        pruefe(spalte < max_spalten, "Spalte außerhalb des Blatts");
        formel_text_ = nullptr;
        bis(zeile);
        return zeile_[spalte];
    }

    Zelle* setzen(std::string_view d, Zelle wert) {
        return setzen(u16(d, 0), u16(d, 2), std::move(wert));
    }

    // Stores a cell's value; where it now stands, until the next cell.
    Zelle* setzen(std::uint16_t zeile, std::uint16_t spalte, Zelle wert) {
        if (strom_) {
            // A cell given twice keeps the later value.
            Zelle& z = stelle(zeile, spalte);
            z = std::move(wert);
            return &z;
        }
        pruefe(spalte < max_spalten, "Spalte außerhalb des Blatts");
        formel_text_ = nullptr;
        zellen_.push_back({zeile, spalte, std::move(wert)});
        zeilen_ = std::max<std::uint32_t>(zeilen_, std::uint32_t{zeile} + 1);
        spalten_ = std::max<std::size_t>(spalten_, std::size_t{spalte} + 1);
        return &zellen_.back().wert;
    }

    const Mappe& mappe_;
    const std::filesystem::path& pfad_;
    std::string name_;
    std::uint32_t zeilen_ = 0;
    std::size_t spalten_ = 0;
    Zelle* formel_text_ = nullptr;  // formula cell waiting for its STRING record

    ZeilenEmpfaenger* empfaenger_ = nullptr;
    std::uint64_t* geliefert_ = nullptr;
    const Grenzen* grenzen_ = nullptr;
    bool strom_ = false;           // rows go out while the sheet is read
    bool weiter_ = true;           // the receiver wants more rows of this sheet
    std::uint32_t nummer_ = 0;     // rows delivered so far
    Zeile zeile_;                  // the row being filled
    std::vector<Eintrag> zellen_;  // the collected cells of a sheet out of order
};

[[noreturn]] void kennwort(const std::filesystem::path& pfad) {
    throw ImportFehler("„" + datei_name(pfad) +
                       "“ ist mit einem Kennwort geschützt und kann nicht gelesen werden.");
}

void pruefe_blattanfaenge(const Mappe& mappe) {
    std::vector<std::uint32_t> anfaenge;
    for (const auto& b : mappe.blaetter) anfaenge.push_back(b.anfang);
    std::ranges::sort(anfaenge);
    pruefe(std::ranges::adjacent_find(anfaenge) == anfaenge.end(),
           "zwei Blätter an derselben Stelle");
}

}  // namespace

double rk_zahl(std::uint32_t rk) {
    double wert = (rk & 0x02) ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                              : std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFCu} << 32);
    return (rk & 0x01) ? wert / 100.0 : wert;
}

void lies(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger, const Grenzen& grenzen) {
    std::error_code ec;
    const auto groesse = std::filesystem::file_size(pfad, ec);
    if (!ec && groesse > grenzen.datei_bytes) {
        const auto mb = grenzen.datei_bytes >> 20;
        throw ImportFehler(
            "„" + datei_name(pfad) + "“ ist zu groß oder beschädigt (Datei größer als " +
            (mb > 0 ? std::to_string(mb) + " MB" : std::to_string(grenzen.datei_bytes) + " Bytes") +
            ").");
    }
    const std::string inhalt = datei_inhalt(pfad);
    try {
        Verbund verbund(inhalt);
        std::string kopie;
        const std::string_view strom = arbeitsmappen_strom(verbund, kopie);
        const Mappe mappe = globale_lesen(strom);
        pruefe_blattanfaenge(mappe);
        std::uint64_t geliefert = 0;
        for (const auto& verweis : mappe.blaetter) {
            if (!verweis.arbeitsblatt) continue;
            if (!Blatt::ist_arbeitsblatt(strom, verweis.anfang)) continue;
            Blatt blatt(mappe, pfad, text::strip(verweis.name));
            blatt.ausliefern(strom, verweis.anfang, empfaenger, geliefert, grenzen);
        }
    } catch (const Ungueltig&) {
        beschaedigt(pfad);
    } catch (const Verschluesselt&) {
        kennwort(pfad);
    }
}

}  // namespace kelvaro::importer::xls

namespace kelvaro::importer {

void lies_xls(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger) {
    xls::lies(pfad, empfaenger, xls::Grenzen{});
}

}  // namespace kelvaro::importer
