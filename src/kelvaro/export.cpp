#include <kelvaro/export.h>

#include <kelvaro/importer.h>
#include <kelvaro/regeln.h>
#include <kelvaro/text.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

namespace kelvaro {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr std::string_view SCHRIFT = "Aptos Narrow";
constexpr double SCHRIFTGROESSE = 10;
constexpr std::string_view DATUM_FORMAT = "DD.MM.YYYY";
constexpr std::string_view STANDARD_BLATT = "Tabelle1";
constexpr std::size_t MAX_BLATTNAME = 31;
constexpr std::string_view TEMP_FEHLER = "im temporären Ordner lässt sich keine Datei anlegen.";

// Column indexes, A = 0.
enum Spalten : lxw_col_t { A = 0, B, C, D, E, F, G, H, I, J, K, L, M, N };

using text::feld;

// An activation date as ISO text YYYY-MM-DD that names a calendar day a workbook can hold
// (from 1900 on).
std::optional<Datum> iso_datum_lesen(std::string_view s) {
    auto ziffern = [&](std::size_t von, std::size_t n) {
        int wert = 0;
        for (std::size_t i = von; i < von + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            wert = wert * 10 + (s[i] - '0');
        }
        return wert;
    };
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    int j = ziffern(0, 4), m = ziffern(5, 2), t = ziffern(8, 2);
    if (j < 1900 || m < 0 || t < 0) return std::nullopt;
    Datum d{year{j}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(t)}};
    if (!d.ok()) return std::nullopt;
    return d;
}

// The date of a non-empty `datum`, or its text when it is no ISO date (nothing is dropped).
Zelle datum_zelle(std::string_view datum) {
    if (datum.empty()) return {};
    if (auto d = iso_datum_lesen(datum)) return *d;
    return std::string(datum);
}

Cent summe_von(Cent a, Cent b) {
    Cent s = 0;
    if (__builtin_add_overflow(a, b, &s))
        throw UngueltigerWert("Ungültiger Betrag: die Summe ist zu groß");
    return s;
}

bool vor(const PositionZeile& a, const PositionZeile& b) {
    // std::string_view compares bytes as unsigned char; on UTF-8 that is code point order.
    return std::tuple(feld(a.zeitraum), feld(a.provisionsart), feld(a.datum), a.reihenfolge) <
           std::tuple(feld(b.zeitraum), feld(b.provisionsart), feld(b.datum), b.reihenfolge);
}

// Text as valid UTF-8 (a stray byte becomes U+FFFD), so that the workbook's XML stays readable.
std::string utf8(std::string_view s) {
    std::string aus;
    aus.reserve(s.size());
    text::je_zeichen(s, [&](std::int32_t cp, std::string_view bytes) {
        aus += cp < 0 ? std::string_view("\xEF\xBF\xBD") : bytes;
    });
    return aus;
}

// At most 31 characters, none of those a sheet name must not hold, no apostrophe at either end.
std::string blattname(std::string_view wunsch) {
    std::string name;
    std::size_t zeichen = 0;
    text::je_zeichen(utf8(wunsch), [&](std::int32_t cp, std::string_view bytes) {
        if (zeichen++ >= MAX_BLATTNAME) return;
        bool verboten = cp == '[' || cp == ']' || cp == ':' || cp == '*' || cp == '?' ||
                        cp == '/' || cp == '\\';
        name += verboten ? std::string_view("_") : bytes;
    });
    if (!name.empty() && name.front() == '\'') name.front() = '_';
    if (!name.empty() && name.back() == '\'') name.back() = '_';
    return name.empty() ? std::string(STANDARD_BLATT) : name;
}

[[noreturn]] void nicht_schreibbar(const fs::path& ziel, std::string_view grund = {},
                                   bool zugriff_verweigert = false) {
    std::string meldung =
        "Die Datei „" + text::utf8_aus_pfad(ziel) + "“ kann nicht geschrieben werden";
    if (grund.empty())
        meldung += " (vielleicht ist sie noch in Excel geöffnet).";
    else
        meldung += ": " + std::string(grund);
    throw ExportFehler(meldung, ziel, zugriff_verweigert,
                       grund.empty() ? std::string("Zugriff verweigert.") : std::string(grund));
}

// A file open in Excel on Windows reports EACCES (sharing violation), missing rights EACCES or
// EPERM.
bool verweigert(std::error_code ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
}

// Why the file cannot be opened for writing: the error of opening it for appending, which
// neither truncates nor replaces anything; none when it opens. libxlsxwriter only reports that
// it failed, and the errno it leaves may already be overwritten by its own clean-up.
std::error_code oeffnen_fehler(const fs::path& ziel) {
    // Windows answers "access denied" for a folder, as for a file open in Excel.
    std::error_code ec;
    if (fs::is_directory(ziel, ec)) return std::make_error_code(std::errc::is_a_directory);
    errno = 0;
#ifdef _WIN32
    std::FILE* f = _wfopen(ziel.c_str(), L"ab");
#else
    std::FILE* f = std::fopen(ziel.c_str(), "ab");
#endif
    if (!f) return {errno ? errno : EIO, std::generic_category()};
    std::fclose(f);
    return {};
}

// One workbook being written: owns the libxlsxwriter workbook until it is saved, and frees it
// without writing anything when writing stops early.
class Mappe {
  public:
    Mappe(const fs::path& ziel, const std::string& blatt) : ziel_(ziel) {
        // Rows are written strictly top to bottom, so each row can go to disk as soon as the next
        // begins: memory stays flat however long the statement. Texts are then stored in their
        // cells (inline strings) rather than shared, which Excel and LibreOffice read alike.
        std::error_code ec;
        std::string tmp = text::utf8_aus_pfad(fs::temp_directory_path(ec));
        lxw_workbook_options optionen{};
        optionen.constant_memory = LXW_TRUE;
        optionen.tmpdir = ec ? nullptr : tmp.data();
        mappe_.reset(workbook_new_opt(text::utf8_aus_pfad(ziel).c_str(), &optionen));
        if (!mappe_) nicht_schreibbar(ziel_, "zu wenig Arbeitsspeicher.");
        blatt_ = workbook_add_worksheet(mappe_.get(), blatt.c_str());
        // In this mode the sheet's rows go to a temporary file created right here.
        if (!blatt_) nicht_schreibbar(ziel_, TEMP_FEHLER);
        normal_ = format({});
        fett_ = format({.fett = true});
        datum_ = format({.zahlenformat = DATUM_FORMAT});
        null_ = format({.zahlenformat = "0"});
        euro_ = format({.zahlenformat = EURO_FORMAT});
        euro_fett_ = format({.fett = true, .zahlenformat = EURO_FORMAT});
    }

    void kopfzeile() {
        for (lxw_col_t s = 0; s < SPALTEN.size(); ++s) text(0, s, SPALTEN[s].kopf, fett_);
        worksheet_freeze_panes(blatt_, 1, 0);
    }

    void zeile(lxw_row_t r, const PositionZeile& p, bool summenzeile) {
        zelle(r, A, spalte_a(p), normal_);
        text(r, B, feld(p.provisionsart), summenzeile ? fett_ : normal_);
        zelle(r, C, _zahl_oder_text(p.kennung), normal_);
        zelle(r, D, datum_zelle(feld(p.datum)), datum_);
        zelle(r, E, _zahl_oder_text(p.rufnummer), null_);
        zelle(r, F, _zahl_oder_text(p.imei), null_);
        const std::array<std::pair<lxw_col_t, const std::optional<std::string>*>, 7> texte{{
            {G, &p.geraet},
            {H, &p.vorname},
            {I, &p.name},
            {J, &p.tarif},
            {L, &p.netz},
            {M, &p.dienst},
            {N, &p.aktionscode},
        }};
        for (auto [s, t] : texte) text(r, s, feld(*t), normal_);
        pruefe(worksheet_write_number(blatt_, r, K, to_euro(p.betrag),
                                      summenzeile ? euro_fett_ : euro_));
    }

    // "Summe" in J and =SUM(K{erste}:K{letzte}) in K (rows 0-based), with the exact sum of the
    // cents as stored result for readers that do not recalculate.
    void summe(lxw_row_t r, lxw_row_t erste, lxw_row_t letzte, Cent betrag) {
        text(r, J, "Summe", fett_);
        std::string formel =
            "=SUM(K" + std::to_string(erste + 1) + ":K" + std::to_string(letzte + 1) + ")";
        pruefe(
            worksheet_write_formula_num(blatt_, r, K, formel.c_str(), euro_fett_, to_euro(betrag)));
    }

    void einrichten() {
        for (lxw_col_t s = 0; s < SPALTEN.size(); ++s)
            pruefe(worksheet_set_column(blatt_, s, s, SPALTEN[s].breite, nullptr));
        worksheet_set_landscape(blatt_);
        worksheet_fit_to_pages(blatt_, 1, 0);
    }

    // Writes the file (replacing one of the same name); the workbook is gone afterwards.
    void speichern() {
        std::error_code ec;
        const bool neu = !fs::exists(ziel_, ec);
        if (auto oe = oeffnen_fehler(ziel_)) {
            // A file that is not there yet cannot be open in Excel: the folder refuses new files.
            if (verweigert(oe) && neu)
                nicht_schreibbar(ziel_,
                                 "in den Ordner „" + text::utf8_aus_pfad(ziel_.parent_path()) +
                                     "“ darf nicht geschrieben werden (Zugriff verweigert).");
            nicht_schreibbar(ziel_, verweigert(oe) ? std::string() : systemgrund(oe),
                             verweigert(oe));
        }
        // The check created a new file: it goes at once, so that nothing empty stays behind if
        // the library fails or writes under another name.
        if (neu) fs::remove(ziel_, ec);
        errno = 0;
        lxw_error fehler = workbook_close(mappe_.release());
        // A full disk or a lost network drive shows only in errno; the library names its step.
        const int fehlernummer = errno;
        // A failed write must not leave a new file behind half written.
        if (fehler != LXW_NO_ERROR && neu) fs::remove(ziel_, ec);
        if (fehler == LXW_ERROR_CREATING_TMPFILE || fehler == LXW_ERROR_READING_TMPFILE)
            nicht_schreibbar(ziel_, TEMP_FEHLER);
        if (fehler != LXW_NO_ERROR)
            nicht_schreibbar(ziel_,
                             fehlernummer != 0
                                 ? systemgrund(fehlernummer)
                                 : std::string("beim Schreiben ist ein Fehler aufgetreten (") +
                                       lxw_strerror(fehler) + ").",
                             fehlernummer == EACCES || fehlernummer == EPERM);
        // Saved means the workbook is there under its name (never empty), not only that the
        // library reports no error.
        if (fs::file_size(ziel_, ec) == 0 || ec)
            nicht_schreibbar(ziel_, "die Arbeitsmappe ist nach dem Speichern nicht vorhanden.");
    }

  private:
    struct Art {
        bool fett = false;
        std::string_view zahlenformat = {};
    };

    lxw_format* format(Art art) {
        lxw_format* f = workbook_add_format(mappe_.get());
        if (!f) nicht_schreibbar(ziel_, "zu wenig Arbeitsspeicher.");
        format_set_font_name(f, std::string(SCHRIFT).c_str());
        format_set_font_size(f, SCHRIFTGROESSE);
        if (art.fett) format_set_bold(f);
        if (!art.zahlenformat.empty())
            format_set_num_format(f, std::string(art.zahlenformat).c_str());
        return f;
    }

    // Empty text gives no cell at all.
    void text(lxw_row_t r, lxw_col_t s, std::string_view t, lxw_format* f) {
        if (t.empty()) return;
        pruefe(worksheet_write_string(blatt_, r, s, utf8(t).c_str(), f), r, s);
    }

    // An absent value still carries its column's format: a blank cell where there is one.
    void zelle(lxw_row_t r, lxw_col_t s, const Zelle& z, lxw_format* f) {
        if (auto* t = std::get_if<std::string>(&z)) {
            text(r, s, *t, f);
        } else if (auto* n = std::get_if<std::int64_t>(&z)) {
            pruefe(worksheet_write_number(blatt_, r, s, static_cast<double>(*n), f));
        } else if (auto* d = std::get_if<Datum>(&z)) {
            lxw_datetime dt{static_cast<int>(d->year()),
                            static_cast<int>(unsigned(d->month())),
                            static_cast<int>(unsigned(d->day())),
                            0,
                            0,
                            0.0};
            pruefe(worksheet_write_datetime(blatt_, r, s, &dt, datum_));
        } else if (f != normal_) {
            pruefe(worksheet_write_blank(blatt_, r, s, f));
        }
    }

    void pruefe(lxw_error fehler, lxw_row_t r = 0, lxw_col_t s = 0) const {
        if (fehler == LXW_NO_ERROR) return;
        if (fehler == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            nicht_schreibbar(ziel_, "der Text in Zeile " + std::to_string(r + 1) + ", Spalte " +
                                        std::string(1, static_cast<char>('A' + s)) +
                                        " ist länger als die 32.767 Zeichen einer Zelle.");
        if (fehler == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
            nicht_schreibbar(ziel_, "die Tabelle hätte mehr Zeilen, als Excel fasst (1.048.576).");
        nicht_schreibbar(
            ziel_, std::string("Fehler beim Aufbau der Tabelle (") + lxw_strerror(fehler) + ").");
    }

    fs::path ziel_;
    std::unique_ptr<lxw_workbook, decltype(&lxw_workbook_free)> mappe_{nullptr, &lxw_workbook_free};
    lxw_worksheet* blatt_ = nullptr;
    lxw_format* normal_ = nullptr;
    lxw_format* fett_ = nullptr;
    lxw_format* datum_ = nullptr;
    lxw_format* null_ = nullptr;
    lxw_format* euro_ = nullptr;
    lxw_format* euro_fett_ = nullptr;
};

void ordner_anlegen(const fs::path& ziel) {
    fs::path ordner = ziel.parent_path();
    if (ordner.empty()) return;
    std::error_code ec;
    fs::create_directories(ordner, ec);
    if (ec || !fs::is_directory(ordner, ec))
        nicht_schreibbar(
            ziel, "der Ordner „" + text::utf8_aus_pfad(ordner) + "“ lässt sich nicht anlegen.");
}

// Windows opens these names as devices, whatever their extension.
bool geraetename(std::string_view name) {
    std::string stamm = text::gross_ascii(name.substr(0, name.find('.')));
    while (!stamm.empty() && stamm.back() == ' ') stamm.pop_back();
    static const std::set<std::string, std::less<>> namen = {"CON", "PRN", "AUX", "NUL"};
    if (namen.contains(stamm)) return true;
    return stamm.size() == 4 && (stamm.starts_with("COM") || stamm.starts_with("LPT")) &&
           stamm[3] >= '1' && stamm[3] <= '9';
}

fs::path datei_in(const fs::path& ordner, std::initializer_list<std::string_view> teile) {
    std::string name;
    for (std::string_view t : teile) {
        if (t.empty()) continue;
        if (!name.empty()) name += " - ";
        name += t;
    }
    return ordner / text::pfad_aus_utf8(dateiname(name) + ".xlsx");
}

using Reihe = std::vector<const PositionZeile*>;

Reihe reihe_von(const std::vector<PositionZeile>& positionen) {
    Reihe reihe;
    reihe.reserve(positionen.size());
    for (const auto& p : positionen) reihe.push_back(&p);
    return reihe;
}

ExportZeile summenzeile(const Reihe& airtime) {
    ExportZeile z;
    std::set<std::string_view> zeitraeume;
    for (const auto* p : airtime) {
        if (!feld(p->zeitraum).empty()) zeitraeume.insert(*p->zeitraum);
        z.betrag = summe_von(z.betrag, p->betrag);
    }
    if (zeitraeume.size() == 1) z.zeitraum = std::string(*zeitraeume.begin());
    z.provisionsart = std::string(AIRTIME_TEXT);
    z.tarif = "Summe laut Airtime-Liste";
    z.typ.clear();
    z._summe = true;
    return z;
}

fs::path schreiben(const fs::path& ziel, Reihe reihe, const XlsxOptionen& optionen) {
    Mappe mappe(ziel, blattname(optionen.blattname));
    lxw_row_t erste = optionen.kopfzeile ? 1 : 0;
    lxw_row_t r = erste;
    Cent gesamt = 0;
    auto schreibe = [&](const PositionZeile& p, bool summenzeile) {
        mappe.zeile(r++, p, summenzeile);
        gesamt = summe_von(gesamt, p.betrag);
    };

    if (optionen.kopfzeile) mappe.kopfzeile();
    std::stable_sort(reihe.begin(), reihe.end(), [](auto* a, auto* b) { return vor(*a, *b); });
    for (const auto* p : reihe) schreibe(*p, false);
    for (const auto& z : optionen.schluss) schreibe(z, z._summe);
    if (optionen.summe && r > erste) mappe.summe(r + 1, erste, r - 1, gesamt);
    mappe.einrichten();

    ordner_anlegen(ziel);
    mappe.speichern();
    return ziel;
}

// One file of a dealer's export: its path, the positions it lists (pointing into the dealer's
// positions) and the lines after them.
struct Datei {
    fs::path pfad = {};
    Reihe positionen = {};
    XlsxOptionen xlsx = {};
};

// Every file of one dealer's export, in the order they are written. All names are decided here
// and nowhere else, so that the paths can be known (and checked for clashes between dealers)
// before anything is written.
std::vector<Datei> planen(const fs::path& ordner, std::string_view haendler_name,
                          const std::vector<PositionZeile>& positionen, std::string_view titel,
                          const ExportOptionen& optionen) {
    std::map<std::string_view, Reihe> gruppen;
    Reihe alle_airtime;
    for (const auto& p : positionen) {
        if (optionen.null_weglassen && p.betrag == 0) continue;
        if (p.typ == AIRTIME) alle_airtime.push_back(&p);
        gruppen[optionen.pro_anbieter ? std::string_view(p.anbieter) : std::string_view()]
            .push_back(&p);
    }

    std::vector<Datei> plan;
    XlsxOptionen xlsx{.kopfzeile = optionen.kopfzeile, .summe = optionen.summe};
    for (const auto& [anbieter, gruppe] : gruppen) {
        Datei datei{.xlsx = xlsx};
        Reihe airtime;
        for (const auto* p : gruppe) (p->typ == AIRTIME ? airtime : datei.positionen).push_back(p);
        if (!airtime.empty()) {
            ExportZeile summe = summenzeile(airtime);
            if (!(optionen.null_weglassen && summe.betrag == 0))
                datei.xlsx.schluss.push_back(std::move(summe));
        }
        if (datei.positionen.empty() && datei.xlsx.schluss.empty()) continue;
        std::string_view mitte = optionen.pro_anbieter ? anbieter_name(anbieter) : "";
        datei.pfad = datei_in(ordner, {haendler_name, mitte, titel});
        plan.push_back(std::move(datei));
    }

    if (!alle_airtime.empty()) {
        xlsx.blattname = std::string(AIRTIME_TEXT);
        plan.push_back({datei_in(ordner, {haendler_name, AIRTIME_TEXT, titel}),
                        std::move(alle_airtime), std::move(xlsx)});
    }
    return plan;
}

// The parts of a path as Windows tells files apart: upper case, without the dots and blanks it
// drops at the end of a name.
std::vector<std::string> windows_teile(const fs::path& pfad) {
    std::vector<std::string> teile;
    for (const auto& teil : pfad.lexically_normal()) {
        std::string t = text::utf8_aus_pfad(teil);
        auto ende = t.find_last_not_of(" .");
        if (t != "." && t != ".." && ende != std::string::npos) t.erase(ende + 1);
        teile.push_back(text::gross(t));
    }
    return teile;
}

}  // namespace

std::vector<PositionZeile> sortiert(std::vector<PositionZeile> positionen) {
    std::stable_sort(positionen.begin(), positionen.end(), vor);
    return positionen;
}

Zelle _zahl_oder_text(const std::optional<std::string>& s) {
    std::string t = text::strip(feld(s));
    if (t.empty()) return {};
    if (text::nur_ziffern(t) && t.front() != '0' && t.size() <= 15) {
        std::int64_t zahl = 0;
        for (char c : t) zahl = zahl * 10 + (c - '0');
        return zahl;
    }
    return t;
}

Zelle spalte_a(const PositionZeile& p) {
    if (p.anbieter == VODAFONE && !feld(p.datum).empty()) return datum_zelle(feld(p.datum));
    if (feld(p.zeitraum).empty()) return {};
    return *p.zeitraum;
}

std::string dateiname(std::string_view eingabe) {
    std::string name(eingabe);
    for (char& c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || std::string_view(R"(<>:"/\|?*)").find(c) != std::string_view::npos) c = '_';
    }
    auto anfang = name.find_first_not_of(" .");
    if (anfang == std::string::npos) return "Export";
    name = name.substr(anfang, name.find_last_not_of(" .") - anfang + 1);
    if (geraetename(name)) name.insert(std::min(name.find('.'), name.size()), "_");
    return name;
}

std::vector<Auszug> geplante_auszuege(const fs::path& ordner, std::string_view haendler_name,
                                      const std::vector<PositionZeile>& positionen,
                                      std::string_view titel, const ExportOptionen& optionen) {
    std::vector<Auszug> auszuege;
    for (Datei& d : planen(ordner, haendler_name, positionen, titel, optionen)) {
        Auszug a{
            .pfad = d.pfad, .zeilen = {}, .kopfzeile = d.xlsx.kopfzeile, .summe = d.xlsx.summe};
        std::stable_sort(d.positionen.begin(), d.positionen.end(),
                         [](auto* x, auto* y) { return vor(*x, *y); });
        for (const auto* p : d.positionen) {
            ExportZeile z;
            static_cast<PositionZeile&>(z) = *p;
            a.zeilen.push_back(std::move(z));
        }
        a.zeilen.insert(a.zeilen.end(), d.xlsx.schluss.begin(), d.xlsx.schluss.end());
        for (const auto& z : a.zeilen) a.gesamt = summe_von(a.gesamt, z.betrag);
        auszuege.push_back(std::move(a));
    }
    return auszuege;
}

std::array<std::string, SPALTEN.size()> zellen_texte(const PositionZeile& p) {
    auto text_von = [](const Zelle& z) -> std::string {
        if (const auto* d = std::get_if<Datum>(&z)) {
            const std::string iso = iso_datum(*d);
            return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
        }
        return zelle_text(z);
    };
    return {text_von(spalte_a(p)),
            std::string(feld(p.provisionsart)),
            text_von(_zahl_oder_text(p.kennung)),
            text_von(datum_zelle(feld(p.datum))),
            text_von(_zahl_oder_text(p.rufnummer)),
            text_von(_zahl_oder_text(p.imei)),
            std::string(feld(p.geraet)),
            std::string(feld(p.vorname)),
            std::string(feld(p.name)),
            std::string(feld(p.tarif)),
            fmt(p.betrag),
            std::string(feld(p.netz)),
            std::string(feld(p.dienst)),
            std::string(feld(p.aktionscode))};
}

ExportZeile airtime_zeile(const std::vector<PositionZeile>& airtime) {
    return summenzeile(reihe_von(airtime));
}

fs::path schreibe_xlsx(const fs::path& ziel, const std::vector<PositionZeile>& positionen,
                       const XlsxOptionen& optionen) {
    return schreiben(ziel, reihe_von(positionen), optionen);
}

std::vector<fs::path> geplante_dateien(const fs::path& ordner, std::string_view haendler_name,
                                       const std::vector<PositionZeile>& positionen,
                                       std::string_view titel, const ExportOptionen& optionen) {
    std::vector<fs::path> pfade;
    for (auto& datei : planen(ordner, haendler_name, positionen, titel, optionen))
        pfade.push_back(std::move(datei.pfad));
    return pfade;
}

std::vector<fs::path> exportiere_haendler(const fs::path& ordner, std::string_view haendler_name,
                                          const std::vector<PositionZeile>& positionen,
                                          std::string_view titel, const ExportOptionen& optionen) {
    std::vector<fs::path> pfade;
    for (auto& datei : planen(ordner, haendler_name, positionen, titel, optionen))
        pfade.push_back(schreiben(datei.pfad, std::move(datei.positionen), datei.xlsx));
    return pfade;
}

bool gleiche_datei(const fs::path& a, const fs::path& b) {
    return windows_teile(a) == windows_teile(b);
}

}  // namespace kelvaro
