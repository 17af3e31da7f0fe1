// The dealer statement: one XLSX workbook per dealer (or per dealer and provider) in a fixed
// layout of 14 columns, and beside it an airtime list; in the statement the airtime stands as
// one bold summary line whose amount is the airtime list's total. Amounts are the payouts to
// the dealer. No state: every file is written from scratch and replaces one of the same name;
// the paths of an export can be planned beforehand and compared as Windows compares them.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/fehler.h>
#include <kelvaro/zelle.h>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro {

// A statement file that cannot be written (folder not creatable, file open in Excel, no right
// to write). The German message names the file. Files written before stay on disk.
class ExportFehler : public Fehler {
  public:
    ExportFehler(const std::string& meldung, std::filesystem::path pfad, bool zugriff_verweigert,
                 std::string grund = {}, Quellort ort = Quellort::hier())
        : Fehler(meldung, ort),
          grund_(std::move(grund)),
          pfad_(std::move(pfad)),
          zugriff_verweigert_(zugriff_verweigert) {}

    // The file that could not be written.
    const std::filesystem::path& pfad() const noexcept { return pfad_; }
    // True when the system refused to open the existing file for writing: most often it is still
    // open in Excel, else it is write-protected. A folder that takes no new file, or that cannot
    // be created, is named in the message and grund() instead.
    bool zugriff_verweigert() const noexcept { return zugriff_verweigert_; }
    // Why the file could not be written, as a German sentence.
    const std::string& grund() const noexcept { return grund_; }

  private:
    std::string grund_;
    std::filesystem::path pfad_;
    bool zugriff_verweigert_;
};

struct Spalte {
    std::string_view kopf;
    double breite;  // in character units of the workbook
};

// The 14 columns of a statement, A to N.
inline constexpr std::array<Spalte, 14> SPALTEN{{
    {"Zeitraum", 20},
    {"Provisionsart", 38},
    {"Unterhändler", 11},
    {"Datum", 11},
    {"Rufnummer", 13},
    {"IMEI/SN", 16},
    {"Gerät", 16},
    {"Vorname", 14},
    {"Name", 30},
    {"Tarif", 34},
    {"Betrag", 12},
    {"Netz", 7},
    {"Dienst", 22},
    {"Aktionscode", 12},
}};

// German accounting format: euro sign after the number, a dash for zero.
inline constexpr std::string_view EURO_FORMAT =
    R"(_-* #,##0.00\ "€"_-;\-* #,##0.00\ "€"_-;_-* "-"??\ "€"_-;_-@_-)";

// Commission-type text of the summary line, middle part of the airtime list's file name and
// sheet name of the airtime list.
inline constexpr std::string_view AIRTIME_TEXT = "Airtime";

// A line of a statement: a position row, or the airtime summary line, which carries only
// zeitraum, provisionsart, tarif and betrag and is marked by `_summe` for bold type.
struct ExportZeile : PositionZeile {
    bool _summe = false;
};

// Options of one workbook.
struct XlsxOptionen {
    bool kopfzeile = false;                 // header row 1 in bold, frozen above the data
    bool summe = true;                      // "Summe" and =SUM(K…) one empty row below the data
    std::string blattname = "Tabelle1";     // cut to 31 characters; "Tabelle1" when empty
    std::vector<ExportZeile> schluss = {};  // lines after the sorted positions, in their order
};

// Options of one dealer's export, as the export dialog keeps them.
struct ExportOptionen {
    bool pro_anbieter = false;  // one statement per provider
    bool kopfzeile = false;
    bool summe = true;
    bool null_weglassen = true;  // leave out positions (and a summary line) of 0,00 €
};

// The positions in export order: by zeitraum, provisionsart, datum (ISO, so by date) and
// reihenfolge; absent texts count as empty, texts compare by code point. Stable.
std::vector<PositionZeile> sortiert(std::vector<PositionZeile> positionen);

// A whole number for 1 to 15 digits not beginning with "0" (surrounding white space ignored),
// absent for empty text, else the text: phone numbers with a leading 0, 19-digit SIM numbers
// and anything with other characters stay text.
Zelle _zahl_oder_text(const std::optional<std::string>& s);

// Column A: the activation date of a Vodafone position that has one (its zeitraum names only
// the clearing run, e.g. VF2609), else the zeitraum text, absent when empty.
Zelle spalte_a(const PositionZeile& p);

// `text` as a Windows file name: < > : " / \ | ? * and control characters become "_", blanks
// and dots are removed at both ends, a device name (CON, NUL, COM1, …) gets a "_" appended;
// "Export" when nothing is left.
std::string dateiname(std::string_view text);

// The airtime summary line of these airtime positions: their one distinct non-empty zeitraum
// (else empty), "Airtime", "Summe laut Airtime-Liste" and the sum of their payouts.
// Throws UngueltigerWert when the sum exceeds 64-bit cents.
ExportZeile airtime_zeile(const std::vector<PositionZeile>& airtime);

// Writes one statement workbook to `ziel`, creating missing folders and replacing an existing
// file; returns `ziel`. Throws ExportFehler when the file cannot be written, UngueltigerWert when
// the total exceeds 64-bit cents.
std::filesystem::path schreibe_xlsx(const std::filesystem::path& ziel,
                                    const std::vector<PositionZeile>& positionen,
                                    const XlsxOptionen& optionen = {});

// Writes one dealer's statements (one, or one per provider key in ascending order) and, when
// there is airtime, the airtime list into `ordner`. Returns the paths in the order written;
// empty when no position is left. Throws ExportFehler; the files written before stay.
std::vector<std::filesystem::path> exportiere_haendler(const std::filesystem::path& ordner,
                                                       std::string_view haendler_name,
                                                       const std::vector<PositionZeile>& positionen,
                                                       std::string_view titel,
                                                       const ExportOptionen& optionen = {});

// One file of a dealer's export with what it shows: the workbook's path, its lines in the order
// they stand (the sorted positions, then the airtime summary line), whether the sum row follows,
// and the sum of the lines. The PDF of a statement is drawn from this.
struct Auszug {
    std::filesystem::path pfad;
    std::vector<ExportZeile> zeilen;
    bool kopfzeile = false;
    bool summe = true;
    Cent gesamt = 0;
};

// The files exportiere_haendler writes for the same arguments, with their lines; writes nothing.
std::vector<Auszug> geplante_auszuege(const std::filesystem::path& ordner,
                                      std::string_view haendler_name,
                                      const std::vector<PositionZeile>& positionen,
                                      std::string_view titel, const ExportOptionen& optionen = {});

// The texts of a line's 14 cells, A to N, as the workbook shows them: dates as DD.MM.YYYY,
// identifiers and numbers as their digits, the amount as "1.234,56 €".
std::array<std::string, SPALTEN.size()> zellen_texte(const PositionZeile& p);

// The paths exportiere_haendler writes for the same arguments, in the same order, without
// writing anything: the export plans every dealer's files first, so that two dealers whose names
// give the same file name do not overwrite each other. Throws UngueltigerWert when an airtime sum
// exceeds 64-bit cents (whether a summary line of 0,00 € stands decides whether a file is there).
std::vector<std::filesystem::path> geplante_dateien(const std::filesystem::path& ordner,
                                                    std::string_view haendler_name,
                                                    const std::vector<PositionZeile>& positionen,
                                                    std::string_view titel,
                                                    const ExportOptionen& optionen = {});

// True when the two paths name the same file on Windows: names compared without case (in every
// script, umlauts included; "ß" and "SS" stay different, as there), dots and blanks at the end of
// a name ignored. Compares the texts only, so planned files can be compared before they exist;
// links and relative paths are not resolved.
bool gleiche_datei(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kelvaro
