// Structural check of an XLS file before it is handed to FreeXL: the compound-document
// container and the BIFF records of the workbook stream.
#include <kelvaro/importer/xls.h>

#include <algorithm>
#include <vector>

namespace kelvaro::importer::xls {

namespace {

constexpr std::uint32_t ende_der_kette = 0xFFFFFFFE;
constexpr std::size_t max_satz = 8224;  // largest BIFF8 record

struct Ungueltig {
    std::string grund;
};

std::uint16_t u16(std::string_view s, std::size_t i) {
    if (i + 2 > s.size()) throw Ungueltig{"Datensatz zu kurz"};
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) |
                                      static_cast<unsigned char>(s[i + 1]) << 8);
}

std::uint32_t u32(std::string_view s, std::size_t i) {
    return static_cast<std::uint32_t>(u16(s, i)) | static_cast<std::uint32_t>(u16(s, i + 2)) << 16;
}

void pruefe(bool bedingung, const char* grund) {
    if (!bedingung) throw Ungueltig{grund};
}

// The compound document: sectors, the allocation table and the stream chains.
class Verbund {
  public:
    explicit Verbund(std::string_view d) : d_(d) {
        pruefe(d.size() >= 512 &&
                   d.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
               "keine Excel-97-Datei (Kennung fehlt)");
        pruefe(u16(d, 0x1C) == 0xFFFE, "falsche Bytereihenfolge");
        const auto shift = u16(d, 0x1E);
        pruefe(shift == 9 || shift == 12, "ungültige Sektorgröße");
        pruefe(u16(d, 0x20) == 6, "ungültige Mini-Sektorgröße");
        pruefe(u32(d, 0x38) == 4096, "ungültige Mini-Stream-Grenze");
        groesse_ = std::size_t{1} << shift;
        pruefe(d.size() > groesse_, "Datei zu kurz");
        sektoren_ = (d.size() - groesse_ + groesse_ - 1) / groesse_;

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
        for (std::uint32_t f : fat_liste) {
            pruefe(f < sektoren_, "Zuordnungstabelle zeigt aus der Datei");
            std::string_view s = sektor(f);
            for (std::size_t k = 0; k < groesse_ / 4; ++k) fat_.push_back(u32(s, 4 * k));
        }
    }

    std::size_t sektorgroesse() const { return groesse_; }

    std::string_view sektor(std::uint32_t nr) const {
        pruefe(nr < sektoren_, "Sektor außerhalb der Datei");
        std::size_t anfang = (std::size_t{nr} + 1) * groesse_;
        pruefe(anfang + groesse_ <= d_.size(), "Datei abgeschnitten");
        return d_.substr(anfang, groesse_);
    }

    // The sectors of a chain, in order; rejects chains that leave the file or loop.
    std::vector<std::uint32_t> kette(std::uint32_t start, const std::vector<std::uint32_t>& tabelle,
                                     std::size_t anzahl) const {
        std::vector<std::uint32_t> glieder;
        std::vector<bool> gesehen(anzahl, false);
        for (std::uint32_t nr = start; nr != ende_der_kette;) {
            pruefe(nr < anzahl && nr < tabelle.size() && !gesehen[nr], "ungültige Sektorkette");
            gesehen[nr] = true;
            glieder.push_back(nr);
            nr = tabelle[nr];
        }
        return glieder;
    }

    std::string strom(std::uint32_t start, std::uint64_t laenge) const {
        std::string inhalt;
        for (std::uint32_t nr : kette(start, fat_, sektoren_)) inhalt.append(sektor(nr));
        pruefe(inhalt.size() >= laenge, "Datenstrom kürzer als angegeben");
        inhalt.resize(static_cast<std::size_t>(laenge));
        return inhalt;
    }

    // A stream below 4096 bytes, stored in 64-byte pieces of the root entry's mini stream.
    std::string ministrom(std::uint32_t start, std::uint64_t laenge,
                          const std::string& mini) const {
        std::vector<std::uint32_t> minifat;
        const std::uint32_t anzahl = u32(d_, 0x40);
        pruefe(anzahl <= sektoren_, "ungültige Mini-Zuordnungstabelle");
        auto glieder = kette(u32(d_, 0x3C), fat_, sektoren_);
        pruefe(glieder.size() >= anzahl, "ungültige Mini-Zuordnungstabelle");
        for (std::uint32_t nr : glieder) {
            std::string_view s = sektor(nr);
            for (std::size_t k = 0; k < groesse_ / 4; ++k) minifat.push_back(u32(s, 4 * k));
        }
        std::string inhalt;
        for (std::uint32_t nr : kette(start, minifat, mini.size() / 64))
            inhalt.append(mini, std::size_t{nr} * 64, 64);
        pruefe(inhalt.size() >= laenge, "Datenstrom kürzer als angegeben");
        inhalt.resize(static_cast<std::size_t>(laenge));
        return inhalt;
    }

  private:
    std::string_view d_;
    std::size_t groesse_ = 512;
    std::size_t sektoren_ = 0;
    std::vector<std::uint32_t> fat_;
};

// The workbook stream, looked up the way FreeXL does: among the entries of the first
// directory sector, the stream named Workbook or Book.
std::string arbeitsmappen_strom(const Verbund& v, std::string_view d) {
    std::string_view verzeichnis = v.sektor(u32(d, 0x30));
    std::string mini;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> mappe;
    for (std::size_t e = 0; e + 128 <= verzeichnis.size(); e += 128) {
        std::string_view eintrag = verzeichnis.substr(e, 128);
        const auto namenslaenge = u16(eintrag, 0x40);
        pruefe(namenslaenge <= 64 && namenslaenge % 2 == 0, "ungültiger Verzeichniseintrag");
        const auto art = static_cast<unsigned char>(eintrag[0x42]);
        std::string name;
        for (std::size_t k = 0; k + 2 < namenslaenge; k += 2) {
            const auto zeichen = u16(eintrag, k);
            name.push_back(zeichen < 0x80 ? static_cast<char>(zeichen) : '?');
        }
        if (art == 5) {
            const auto start = u32(eintrag, 0x74);
            if (start != ende_der_kette) mini = v.strom(start, u32(eintrag, 0x78));
        }
        if (!mappe && art == 2 && (name == "Workbook" || name == "Book"))
            mappe = {{u32(eintrag, 0x74), u32(eintrag, 0x78)}};
    }
    pruefe(mappe.has_value(), "kein Workbook-Strom");
    if (mappe->second < 4096) return v.ministrom(mappe->first, mappe->second, mini);
    return v.strom(mappe->first, mappe->second);
}

// The flags byte of a BIFF8 unicode string at s[i] and the optional counts behind it; moves i
// past them and returns the flags and how many bytes of rich-text runs and extension data
// follow the characters.
std::pair<unsigned char, std::size_t> biff8_kopf(std::string_view s, std::size_t& i) {
    pruefe(i < s.size(), "Text abgeschnitten");
    const auto flags = static_cast<unsigned char>(s[i]);
    pruefe((flags & ~0x0D) == 0, "ungültige Textkennung");
    ++i;
    std::size_t extra = 0;
    if (flags & 0x08) {
        extra += 4 * std::size_t{u16(s, i)};
        i += 2;
    }
    if (flags & 0x04) {
        extra += u32(s, i);
        i += 4;
    }
    return {flags, extra};
}

// A BIFF8 unicode string of `zeichen` characters at s[i] (flags byte first) that must end
// inside its record.
void biff8_text(std::string_view s, std::size_t i, std::size_t zeichen) {
    auto [flags, extra] = biff8_kopf(s, i);
    pruefe(i + zeichen * ((flags & 0x01) ? 2 : 1) + extra <= s.size(),
           "Text länger als sein Datensatz");
}

// The shared string table: the record and its CONTINUE records, string by string. A string's
// characters may move on into the next CONTINUE record, which then starts with a new flags byte.
void sst_pruefen(const std::vector<std::string_view>& teile) {
    std::size_t t = 0;
    std::size_t i = 8;
    pruefe(teile[0].size() >= 8, "Stringtabelle zu kurz");
    const std::uint32_t anzahl = u32(teile[0], 4);
    auto naechster_teil = [&] {
        ++t;
        pruefe(t < teile.size(), "Stringtabelle abgeschnitten");
        i = 0;
    };
    for (std::uint32_t n = 0; n < anzahl; ++n) {
        if (i == teile[t].size()) naechster_teil();
        std::string_view s = teile[t];
        std::size_t zeichen = u16(s, i);
        i += 2;
        auto [flags, extra] = biff8_kopf(s, i);
        while (true) {
            std::size_t breite = (flags & 0x01) ? 2 : 1;
            std::size_t passt = (teile[t].size() - i) / breite;
            if (zeichen <= passt) {
                i += zeichen * breite;
                break;
            }
            zeichen -= passt;
            naechster_teil();
            pruefe(!teile[t].empty(), "Stringtabelle abgeschnitten");
            flags = static_cast<unsigned char>(teile[t][0]);
            pruefe((flags & ~0x01) == 0, "ungültige Textkennung");
            i = 1;
        }
        while (extra > 0) {
            std::size_t rest = teile[t].size() - i;
            if (extra <= rest) {
                i += extra;
                break;
            }
            extra -= rest;
            naechster_teil();
        }
    }
}

void biff_pruefen(std::string_view strom) {
    std::size_t i = 0;
    bool biff8 = false;
    bool erster = true;
    std::vector<std::string_view> sst;
    std::uint16_t vorher = 0;
    // FreeXL allocates anew, without freeing, for a repeated string table or dimension.
    bool sst_gesehen = false;
    bool dimension_gesehen = false;
    // Each sheet must start at its own BOF record, or FreeXL fills one sheet twice.
    std::vector<std::uint32_t> blatt_anfaenge;
    std::vector<std::uint32_t> bof_stellen;
    while (i + 4 <= strom.size()) {
        const auto typ = u16(strom, i);
        const std::size_t laenge = u16(strom, i + 2);
        pruefe(laenge <= max_satz, "Datensatz zu lang");
        pruefe(i + 4 + laenge <= strom.size(), "Datensatz abgeschnitten");
        std::string_view r = strom.substr(i + 4, laenge);
        if (typ == 0x0809) bof_stellen.push_back(static_cast<std::uint32_t>(i));
        i += 4 + laenge;
        if (typ == 0 && laenge == 0) break;  // padding behind the last record
        if (erster) {
            pruefe(typ == 0x0809, "kein BIFF-Anfang");
            const auto version = u16(r, 0);
            // FreeXL finds no sheets in BIFF5 (Excel 5/95) workbooks and leaks on some.
            pruefe(version == 0x0600, "nur Excel 97 bis 2003 (BIFF8)");
            biff8 = version == 0x0600;
            erster = false;
            continue;
        }
        if (typ != 0x003C && vorher == 0x00FC) {
            sst_pruefen(sst);
            sst.clear();
        }
        if (typ != 0x003C) vorher = typ;
        switch (typ) {
            case 0x0809:  // BOF of the next sheet
                dimension_gesehen = false;
                pruefe(laenge >= 2, "Datensatz zu kurz");
                break;
            case 0x0042:  // CODEPAGE
            case 0x0022:  // DATEMODE
                pruefe(laenge >= 2, "Datensatz zu kurz");
                break;
            case 0x002F:  // FILEPASS: the records behind it are encrypted
                throw Ungueltig{std::string(kennwort_geschuetzt)};
            case 0x00FC:  // SST
                pruefe(biff8 && !sst_gesehen, "ungültige Stringtabelle");
                sst_gesehen = true;
                sst.assign(1, r);
                break;
            case 0x003C:  // CONTINUE
                if (vorher == 0x00FC) sst.push_back(r);
                break;
            case 0x0085:  // BOUNDSHEET
                pruefe(laenge >= 8, "Datensatz zu kurz");
                blatt_anfaenge.push_back(u32(r, 0));
                if (biff8)
                    biff8_text(r, 7, static_cast<unsigned char>(r[6]));
                else
                    pruefe(7 + std::size_t{static_cast<unsigned char>(r[6])} <= laenge,
                           "Blattname länger als sein Datensatz");
                break;
            case 0x041E:  // FORMAT
                if (biff8)
                    biff8_text(r, 4, u16(r, 2));
                else
                    pruefe(
                        laenge >= 3 && 3 + std::size_t{static_cast<unsigned char>(r[2])} <= laenge,
                        "Format länger als sein Datensatz");
                break;
            case 0x0200:  // DIMENSION
                pruefe(!dimension_gesehen, "Blattgröße doppelt angegeben");
                dimension_gesehen = true;
                if (biff8) {
                    pruefe(laenge >= 14, "Datensatz zu kurz");
                    pruefe(u32(r, 4) <= max_zeilen && u16(r, 10) <= max_spalten,
                           "Blatt größer als Excel erlaubt");
                } else {
                    pruefe(laenge >= 10, "Datensatz zu kurz");
                    pruefe(u16(r, 6) <= max_spalten, "Blatt größer als Excel erlaubt");
                }
                break;
            case 0x0204:  // LABEL
                if (biff8)
                    biff8_text(r, 8, u16(r, 6));
                else
                    pruefe(8 + std::size_t{u16(r, 6)} <= laenge, "Text länger als sein Datensatz");
                break;
            case 0x00FD:  // LABELSST
                pruefe(laenge >= 10, "Datensatz zu kurz");
                break;
            case 0x0203:  // NUMBER
                pruefe(laenge >= 14, "Datensatz zu kurz");
                break;
            case 0x027E:  // RK
                pruefe(laenge >= 10, "Datensatz zu kurz");
                break;
            case 0x00BD:  // MULRK
                pruefe(laenge >= 12 && (laenge - 6) % 6 == 0 && u16(r, 2) <= u16(r, laenge - 2) &&
                           std::size_t{u16(r, laenge - 2)} - u16(r, 2) + 1 == (laenge - 6) / 6,
                       "ungültiger MULRK-Datensatz");
                break;
            case 0x0205:  // BOOLERR
                pruefe(laenge >= 8, "Datensatz zu kurz");
                break;
            case 0x00E0:  // XF
                pruefe(laenge >= 4, "Datensatz zu kurz");
                break;
            default:
                break;
        }
    }
    pruefe(!erster, "leerer Workbook-Strom");
    if (vorher == 0x00FC) sst_pruefen(sst);
    std::sort(blatt_anfaenge.begin(), blatt_anfaenge.end());
    pruefe(std::adjacent_find(blatt_anfaenge.begin(), blatt_anfaenge.end()) == blatt_anfaenge.end(),
           "zwei Blätter an derselben Stelle");
    // Every sheet listed starts at a BOF record, and every BOF record but the workbook's own
    // starts a listed sheet.
    pruefe(!blatt_anfaenge.empty() && bof_stellen.size() == blatt_anfaenge.size() + 1,
           "Blätter und BOF-Datensätze passen nicht zusammen");
    for (std::uint32_t anfang : blatt_anfaenge)
        pruefe(std::binary_search(bof_stellen.begin() + 1, bof_stellen.end(), anfang),
               "Blatt beginnt nicht mit einem BOF-Datensatz");
}

}  // namespace

std::optional<std::string> struktur_fehler(std::string_view datei) {
    try {
        Verbund verbund(datei);
        biff_pruefen(arbeitsmappen_strom(verbund, datei));
        return std::nullopt;
    } catch (const Ungueltig& u) {
        return u.grund;
    }
}

}  // namespace kelvaro::importer::xls
