// Reading one statement file (CSV/TXT, XLSX/XLSM, XLS) into positions: the file is read into
// sheets, each sheet's statement table is found by its header row and recognised as a freenet
// or Vodafone layout, and every data row becomes a Position.
#pragma once

#include <kelvaro/fehler.h>
#include <kelvaro/money.h>
#include <kelvaro/zelle.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

inline constexpr std::string_view FREENET = "freenet";
inline constexpr std::string_view VODAFONE = "vodafone";

// Provider key → display name; a key the map lacks is shown as itself.
extern const std::map<std::string, std::string, std::less<>> ANBIETER;

// A file of an unsupported type, a damaged file or one without a recognisable statement.
class ImportFehler : public Fehler {
  public:
    using Fehler::Fehler;
};

// One statement line as read.
struct Position {
    std::string anbieter;
    std::string zeitraum;
    std::string provisionsart;
    std::string kennung;
    std::optional<Datum> datum;
    std::string rufnummer;
    std::string imei;
    std::string geraet;
    std::string vorname;
    std::string name;
    std::string tarif;
    Cent betrag_cent = 0;
    std::string netz;
    std::string dienst;
    std::string aktionscode;
    std::string quelle;
    // The whole source row, header text → cell value, held as its JSON object text (written once
    // while reading: statements have tens of thousands of rows). See roh_json.
    std::string roh = "{}";
};

// The source row of a position as JSON object text, exactly as the database stores it:
// {"Zeitraum": "2026.10.01-2026.10.07", "Betrag": 12.5, "_blatt": "All"}.
const std::string& roh_json(const Position& p);

// The result of reading one file.
struct ImportErgebnis {
    std::string datei;   // file name without folder
    std::string sha256;  // 64 lower-case hex digits of the whole file
    std::string format;  // recognised format keys, sorted, joined with "+"
    std::vector<Position> positionen;
    std::vector<std::string> warnungen;
};

// Reads a statement file. Throws ImportFehler for an unsupported type, a damaged file or one
// without a known statement; UngueltigerWert for an amount or date number that cannot be read.
ImportErgebnis lies_datei(const std::filesystem::path& pfad);

}  // namespace kelvaro
