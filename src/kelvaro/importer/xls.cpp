// Reading an XLS workbook (BIFF5/BIFF8) through FreeXL: every sheet in workbook order, every row
// over the sheet's full width. Numbers become reals, date cells dates with time, empty cells
// empty text.
#include <kelvaro/importer/xls.h>

#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/datei_lesen.h>
#include <kelvaro/text.h>

#include <freexl.h>

#include <charconv>
#include <chrono>
#include <optional>

namespace kelvaro::importer::xls {

namespace {

using namespace std::chrono;

// Seconds since midnight of "HH:MM:SS" at s[i]; FreeXL rounds to whole seconds and may write
// 24:00:00 for a time just before midnight.
std::optional<std::int64_t> sekunden(std::string_view s, std::size_t& i) {
    auto h = text::ziffern_lesen(s, i, 1, 2);
    if (!h || !text::zeichen_lesen(s, i, ':')) return std::nullopt;
    auto m = text::ziffern_lesen(s, i, 1, 2);
    if (!m || !text::zeichen_lesen(s, i, ':')) return std::nullopt;
    auto sek = text::ziffern_lesen(s, i, 1, 2);
    if (!sek || *h > 24 || *m > 59 || *sek > 59) return std::nullopt;
    return *h * 3600 + *m * 60 + *sek;
}

// The day number FreeXL counted to reach y-m-d: it starts at day 1 on 1900-01-01 (1904-01-02
// in the 1904 system) and takes every year divisible by 4 as a leap year.
std::optional<std::int64_t> freexl_tagnummer(std::int64_t y, std::int64_t m, std::int64_t d,
                                             bool system_1904) {
    const std::int64_t start_jahr = system_1904 ? 1904 : 1900;
    const std::int64_t start_tag = system_1904 ? 2 : 1;
    static constexpr int monatslaenge[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < start_jahr || m < 1 || m > 12 || d < 1) return std::nullopt;
    const bool schalt = y % 4 == 0;
    if (d > monatslaenge[m - 1] + (m == 2 && schalt ? 1 : 0)) return std::nullopt;
    std::int64_t tage = 365 * (y - start_jahr) + (y - start_jahr + 3) / 4;
    for (std::int64_t k = 1; k < m; ++k) tage += monatslaenge[k - 1] + (k == 2 && schalt ? 1 : 0);
    tage += d - start_tag;
    if (tage < 0) return std::nullopt;
    return tage + 1;
}

// The calendar day of a day number of the workbook's date system; nothing for Excel's
// fictitious 29 February 1900 and for days beyond 9999-12-31.
std::optional<sys_days> kalendertag(std::int64_t nummer, bool system_1904) {
    sys_days tag;
    if (system_1904)
        tag = sys_days{1904y / January / 1} + days{nummer};
    else if (nummer >= 61)
        tag = sys_days{1899y / December / 30} + days{nummer};
    else if (nummer == 60)
        return std::nullopt;
    else
        tag = sys_days{1899y / December / 31} + days{nummer};
    if (tag > sys_days{9999y / December / 31}) return std::nullopt;
    return tag;
}

DatumZeit als_datum_zeit(sys_days tag, std::int64_t sek) {
    return DatumZeit{duration_cast<microseconds>(tag.time_since_epoch() + seconds{sek})};
}

}  // namespace

Zelle datum_zelle(std::string_view text, DatumsArt art, bool system_1904) {
    std::size_t i = 0;
    auto als_text = [&] { return Zelle{std::string(text)}; };
    if (art == DatumsArt::zeit) {
        auto sek = sekunden(text, i);
        if (!sek || i != text.size()) return als_text();
        sys_days tag_null =
            system_1904 ? sys_days{1904y / January / 1} : sys_days{1899y / December / 31};
        return als_datum_zeit(tag_null, *sek);
    }
    auto y = text::ziffern_lesen(text, i, 1, 9);
    if (!y || !text::zeichen_lesen(text, i, '-')) return als_text();
    auto m = text::ziffern_lesen(text, i, 1, 2);
    if (!m || !text::zeichen_lesen(text, i, '-')) return als_text();
    auto d = text::ziffern_lesen(text, i, 1, 2);
    if (!d) return als_text();
    std::int64_t sek = 0;
    if (i < text.size()) {
        if (!text::zeichen_lesen(text, i, ' ')) return als_text();
        auto s = sekunden(text, i);
        if (!s) return als_text();
        sek = *s;
    }
    if (i != text.size()) return als_text();
    auto nummer = freexl_tagnummer(*y, *m, *d, system_1904);
    if (!nummer) return als_text();
    auto tag = kalendertag(*nummer, system_1904);
    if (!tag) return als_text();
    return als_datum_zeit(*tag, sek);
}

}  // namespace kelvaro::importer::xls

namespace kelvaro::importer {

namespace {

// Owns a FreeXL workbook handle and closes it on every path.
class Arbeitsmappe {
  public:
    Arbeitsmappe() = default;
    ~Arbeitsmappe() {
        if (handle_) freexl_close(handle_);
    }
    Arbeitsmappe(const Arbeitsmappe&) = delete;
    Arbeitsmappe& operator=(const Arbeitsmappe&) = delete;
    const void** adresse() { return &handle_; }
    const void* get() const { return handle_; }

  private:
    const void* handle_ = nullptr;
};

[[noreturn]] void beschaedigt(const std::filesystem::path& pfad) {
    throw ImportFehler("„" + datei_name(pfad) +
                       "“ ist keine gültige Excel-Arbeitsmappe (beschädigt oder kein XLS).");
}

unsigned info(const Arbeitsmappe& mappe, unsigned short was, const std::filesystem::path& pfad) {
    unsigned wert = 0;
    if (freexl_get_info(mappe.get(), was, &wert) != FREEXL_OK) beschaedigt(pfad);
    return wert;
}

std::string zelltext(const char* text) {
    return text ? std::string(text) : std::string();
}

Zelle zellwert(const FreeXL_CellValue& wert, bool system_1904) {
    using xls::DatumsArt;
    switch (wert.type) {
        case FREEXL_CELL_INT:
            return static_cast<double>(wert.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return wert.value.double_value;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return zelltext(wert.value.text_value);
        case FREEXL_CELL_DATE:
            return xls::datum_zelle(zelltext(wert.value.text_value), DatumsArt::datum, system_1904);
        case FREEXL_CELL_DATETIME:
            return xls::datum_zelle(zelltext(wert.value.text_value), DatumsArt::datum_zeit,
                                    system_1904);
        case FREEXL_CELL_TIME:
            return xls::datum_zelle(zelltext(wert.value.text_value), DatumsArt::zeit, system_1904);
        default:
            return std::string();
    }
}

[[noreturn]] void kennwort(const std::filesystem::path& pfad) {
    throw ImportFehler("„" + datei_name(pfad) +
                       "“ ist mit einem Kennwort geschützt und kann nicht gelesen werden.");
}

}  // namespace

void lies_xls(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger) {
    // FreeXL reads beyond its buffers on malformed files, so it only gets files whose
    // structure has been checked.
    if (auto fehler = xls::struktur_fehler(datei_inhalt(pfad))) {
        if (*fehler == xls::kennwort_geschuetzt) kennwort(pfad);
        beschaedigt(pfad);
    }
    Arbeitsmappe mappe;
    const std::string pfad_text = pfad.string();
    if (freexl_open(pfad_text.c_str(), mappe.adresse()) != FREEXL_OK || !mappe.get())
        beschaedigt(pfad);
    if (info(mappe, FREEXL_BIFF_PASSWORD, pfad) == FREEXL_BIFF_OBFUSCATED) kennwort(pfad);
    // FreeXL writes dates of any mode other than 1900 from the 1904 start.
    const bool system_1904 = info(mappe, FREEXL_BIFF_DATEMODE, pfad) != FREEXL_BIFF_DATEMODE_1900;
    const unsigned blaetter = info(mappe, FREEXL_BIFF_SHEET_COUNT, pfad);
    // Every workbook has a sheet; none means FreeXL could not make sense of the file.
    if (blaetter == 0 || blaetter > 0xFFFF) beschaedigt(pfad);

    Zeile zeile;
    for (unsigned b = 0; b < blaetter; ++b) {
        const auto index = static_cast<unsigned short>(b);
        const char* name = nullptr;
        unsigned zeilen = 0;
        unsigned short spalten = 0;
        if (freexl_get_worksheet_name(mappe.get(), index, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(mappe.get(), index) != FREEXL_OK ||
            freexl_worksheet_dimensions(mappe.get(), &zeilen, &spalten) != FREEXL_OK ||
            zeilen > xls::max_zeilen || spalten > xls::max_spalten)
            beschaedigt(pfad);
        empfaenger.blatt(text::strip(name ? name : ""));
        for (unsigned r = 0; r < zeilen; ++r) {
            zeile.clear();
            zeile.reserve(spalten);
            for (unsigned short c = 0; c < spalten; ++c) {
                FreeXL_CellValue wert{};
                if (freexl_get_cell_value(mappe.get(), r, c, &wert) != FREEXL_OK) beschaedigt(pfad);
                zeile.push_back(zellwert(wert, system_1904));
            }
            if (!empfaenger.zeile(std::uint64_t{r} + 1, zeile)) break;
        }
    }
}

}  // namespace kelvaro::importer
