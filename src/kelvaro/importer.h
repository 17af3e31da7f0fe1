// Reading one statement file (CSV/TXT, XLSX/XLSM, XLS) into positions: the file is read into
// sheets, each sheet's statement table is found by its header row and recognised as a freenet
// or Vodafone layout, and every data row becomes a Position.
#pragma once

#include <kelvaro/fehler.h>
#include <kelvaro/feldtext.h>
#include <kelvaro/money.h>
#include <kelvaro/zelle.h>

#include <filesystem>
#include <initializer_list>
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

// The carrier as it writes its own name ("Vodafone" for the key "vodafone"); a key the map lacks
// as it stands. The view is into the map or into `schluessel`.
std::string_view anbieter_name(std::string_view schluessel);

// A format text (provider keys joined by "+", as an import stores it) in the carriers' own
// names: "freenet+vodafone" → "freenet+Vodafone".
std::string format_name(std::string_view format);

// A file of an unsupported type, a damaged file or one without a recognisable statement.
class ImportFehler : public Fehler {
  public:
    using Fehler::Fehler;
};

// One statement line as read. Read from a file, its texts look into the store of the Positionen
// that hold it (see Feldtext); a copy of a position has texts of its own.
struct Position {
    Feldtext anbieter;
    Feldtext zeitraum;
    Feldtext provisionsart;
    Feldtext kennung;
    std::optional<Datum> datum;
    Feldtext rufnummer;
    Feldtext imei;
    Feldtext geraet;
    Feldtext vorname;
    Feldtext name;
    Feldtext tarif;
    Cent betrag_cent = 0;
    Feldtext netz;
    Feldtext dienst;
    Feldtext aktionscode;
    Feldtext quelle;
    // The whole source row, header text → cell value, held as its JSON object text (written once
    // while reading: statements have tens of thousands of rows). See roh_json.
    Feldtext roh = Feldtext::geliehen("{}");
};

// The source row of a position as JSON object text, exactly as the database stores it:
// {"Zeitraum": "2026.10.01-2026.10.07", "Betrag": 12.5, "_blatt": "All"}.
std::string_view roh_json(const Position& p);

// The positions read from one file, together with the store of their texts: moved, the texts go
// along; copied, the copy writes every text into a store of its own. A position moved in from
// elsewhere must bring its texts with it (its own, or the whole list appended with `anhaengen`).
class Positionen {
  public:
    using value_type = Position;
    using iterator = std::vector<Position>::iterator;
    using const_iterator = std::vector<Position>::const_iterator;

    Positionen() = default;
    Positionen(std::vector<Position> liste) : liste_(std::move(liste)) {}
    Positionen(std::initializer_list<Position> liste) : liste_(liste) {}
    Positionen(const Positionen& o);
    Positionen(Positionen&&) noexcept = default;
    Positionen& operator=(const Positionen& o) {
        if (this != &o) *this = Positionen(o);
        return *this;
    }
    Positionen& operator=(Positionen&&) noexcept = default;

    // The store that keeps the texts of positions read into this list.
    TextLager& texte() { return texte_; }
    operator const std::vector<Position>&() const { return liste_; }

    iterator begin() { return liste_.begin(); }
    iterator end() { return liste_.end(); }
    const_iterator begin() const { return liste_.begin(); }
    const_iterator end() const { return liste_.end(); }
    std::size_t size() const { return liste_.size(); }
    bool empty() const { return liste_.empty(); }
    Position& operator[](std::size_t i) { return liste_[i]; }
    const Position& operator[](std::size_t i) const { return liste_[i]; }
    const Position& front() const { return liste_.front(); }
    Position* data() { return liste_.data(); }
    std::size_t capacity() const { return liste_.capacity(); }
    void reserve(std::size_t n) { liste_.reserve(n); }
    void push_back(const Position& p) { liste_.push_back(p); }
    void push_back(Position&& p) { liste_.push_back(std::move(p)); }
    Position& emplace_back() { return liste_.emplace_back(); }
    void pop_back() { liste_.pop_back(); }
    // Appends the positions of `andere`, taking over the store of their texts.
    void anhaengen(Positionen&& andere);

  private:
    std::vector<Position> liste_;
    TextLager texte_;
};

// The result of reading one file.
struct ImportErgebnis {
    std::string datei;   // file name without folder
    std::string sha256;  // 64 lower-case hex digits of the whole file
    std::string format;  // recognised format keys, sorted, joined with "+"
    Positionen positionen;
    std::vector<std::string> warnungen;
};

// Reads a statement file. Throws ImportFehler for an unsupported type, a damaged file or one
// without a known statement; UngueltigerWert for an amount or date number that cannot be read.
ImportErgebnis lies_datei(const std::filesystem::path& pfad);

// Called once at program start: the memory an import frees (its file, positions and texts, up to
// about a hundred megabytes) stays with the process for the next import instead of going back to
// the system, so that only the first import of a session pays for fresh pages. With the C
// library of Linux; elsewhere nothing changes.
void speicher_fuer_importe_behalten();

}  // namespace kelvaro
