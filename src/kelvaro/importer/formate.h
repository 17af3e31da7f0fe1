// The carrier statement layouts: finding a sheet's header row among its first 40 rows,
// recognising the layout by its column names, and reading every data row into a Position.
// Private to the importer.
#pragma once

#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::importer {

// Folding of a column name: trimmed, lower case, umlauts as two letters, only letters and digits.
std::string _norm(const Zelle& v);
// A cell as trimmed text; an integral real as a whole number without exponent.
std::string _text(const Zelle& v);
// A cell as a date: date cells, spreadsheet serial day numbers and the usual date texts.
// Throws UngueltigerWert for a serial number beyond the representable years.
std::optional<Datum> _datum(const Zelle& v);

// A cell of a data row that cannot be read: the message of its value and the format's column.
class ZellFehler : public UngueltigerWert {
  public:
    ZellFehler(const UngueltigerWert& fehler, std::size_t spalte)
        : UngueltigerWert(fehler), spalte(spalte) {}
    std::size_t spalte;
};

// One data row: its cells by the number of a column the format reads (see Format::spalten),
// and the store that keeps the texts of its position.
class Datensatz {
  public:
    Datensatz(const std::vector<std::size_t>& spalten, const Zeile& zeile, TextLager& texte)
        : spalten_(spalten), zeile_(zeile), texte_(texte) {}
    // The cell of a column, absent when the sheet or the row lacks it.
    const Zelle& zelle(std::size_t spalte) const;
    // The amount of a column (parse_cent) and the date of a column (_datum); a value that cannot
    // be read throws ZellFehler.
    Cent betrag(std::size_t spalte) const;
    std::optional<Datum> datum(std::size_t spalte) const;
    // The first of the columns whose text is not empty; empty text if none.
    std::string text(std::initializer_list<std::size_t> spalten) const;
    // The same, kept in the store and set as `ziel`.
    void text_in(Feldtext& ziel, std::initializer_list<std::size_t> spalten) const;
    // Text kept in the store.
    Feldtext behalten(std::string_view text) const { return texte_.behalten(text); }

  private:
    // The first text as above: a view into the row, or into `anders` for a cell that is no text.
    std::string_view erster_text(std::initializer_list<std::size_t> spalten,
                                 std::string& anders) const;

    const std::vector<std::size_t>& spalten_;  // column number → place in the row
    const Zeile& zeile_;
    TextLager& texte_;
};

class Format {
  public:
    virtual ~Format() = default;
    virtual std::string_view key() const = 0;
    virtual std::string_view anbieter() const = 0;
    // The required column names, unfolded.
    virtual std::vector<std::string_view> pflicht() const = 0;
    // The folded names of the columns the format reads, numbered by their place.
    virtual std::span<const std::string_view> spalten() const = 0;
    // The number of the amount among them.
    virtual std::size_t betrag_spalte() const = 0;
    // True when every required name, folded, occurs among the folded cells of a candidate row.
    bool passt(const std::vector<std::string>& header_norm) const;
    // Fills the fresh position `p` from a data row; false for a row to be skipped. `quelle`, the
    // file name, is kept in the row's store: the position looks into it.
    virtual bool zeile(const Datensatz& row, const Feldtext& quelle, Position& p) const = 0;
};

class FreenetFormat final : public Format {
  public:
    std::string_view key() const override { return FREENET; }
    std::string_view anbieter() const override { return FREENET; }
    std::vector<std::string_view> pflicht() const override {
        return {"Zeitraum", "Verguetungsart", "Unterhaendler", "Betrag"};
    }
    std::span<const std::string_view> spalten() const override;
    std::size_t betrag_spalte() const override;
    bool zeile(const Datensatz& row, const Feldtext& quelle, Position& p) const override;
};

class VodafoneFormat final : public Format {
  public:
    std::string_view key() const override { return VODAFONE; }
    std::string_view anbieter() const override { return VODAFONE; }
    std::vector<std::string_view> pflicht() const override {
        return {"Anschaltdatum", "Artikelbezeichnung", "Vo-Nr"};
    }
    std::span<const std::string_view> spalten() const override;
    std::size_t betrag_spalte() const override;
    bool zeile(const Datensatz& row, const Feldtext& quelle, Position& p) const override;
};

// The statement table of one sheet: its format and its positions.
struct Tabelle {
    const Format* format;
    Positionen positionen;
};

// The formats in the order they are tried.
const std::vector<const Format*>& FORMATE();

// Finds and reads the statement table of one sheet, row by row as a reader delivers them.
class TabellenLeser {
  public:
    TabellenLeser(std::string quelle, std::string blatt);
    // False once the sheet needs no further rows (no header in the first 40 rows, or the table
    // ended after more than 20 empty rows in a row).
    bool zeile(std::uint64_t nummer, const Zeile& zeile);
    // Makes room for the positions of a sheet of about this many rows.
    void zeilen_erwartet(std::uint64_t anzahl);
    // Nothing when no header row was found, else the format and the positions read (maybe none).
    std::optional<Tabelle> ergebnis() &&;
    // The numbers of the rows that held something but were skipped by the format's rule (no
    // amount), in reading order.
    const std::vector<std::uint64_t>& uebersprungen() const { return uebersprungen_; }

  private:
    void kopf_uebernehmen(const Format* format, const Zeile& kopf,
                          const std::vector<std::string>& norm);
    // True for a row that holds nothing but one text, no amount and not in the amount column: a
    // note such as "Erstellt am 15.10.2026", no data row.
    bool nur_notiz(const Zeile& zeile) const;
    // Where a cell lies, as the user finds it: "Blatt „All“, Zeile 7, Spalte „Betrag“".
    std::string ort(std::uint64_t nummer, std::size_t spalte) const;
    void roh_text(const Zeile& zeile, Feldtext& ziel);

    Positionen positionen_;
    Feldtext quelle_text_;  // the file name, kept once for all positions
    std::string blatt_;
    const Format* format_ = nullptr;
    std::uint64_t letzte_nummer_ = 0;
    std::uint64_t leere_zeilen_ = 0;
    bool fertig_ = false;
    std::vector<std::size_t> spalten_;        // the format's columns → leftmost place in the row
    std::vector<std::string> spalten_namen_;  // the format's columns → header text in the file
    // Header texts in first-appearance order with every column that carries them.
    struct RohSpalte {
        std::string praefix;               // ", " and the text as JSON key and ": "
        std::vector<std::size_t> spalten;  // left to right
        bool blatt;                        // the key "_blatt", which the sheet name takes
    };
    std::vector<RohSpalte> roh_spalten_;
    std::string blatt_praefix_;  // the key under which the raw row names its sheet
    // The values of the raw row being written: text to be escaped, or JSON in roh_json_.
    struct RohWert {
        const std::string* praefix;
        std::string_view text;
        std::size_t json_von = SIZE_MAX;
        std::size_t laenge = 0;  // as JSON
        bool schlicht = true;    // the text needs no escaping
    };
    std::vector<RohWert> roh_werte_;
    std::string roh_json_;
    std::vector<std::uint64_t> uebersprungen_;
};

// A whole sheet at once (the rows' places are their row numbers).
std::optional<Tabelle> _tabellen_aus_rows(const std::vector<Zeile>& rows, const std::string& quelle,
                                          const std::string& blatt);

}  // namespace kelvaro::importer
