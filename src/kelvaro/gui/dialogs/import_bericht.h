// The report after an import: the files read, and the identifiers no dealer owns, which the user
// may hand on to the assignment of a dealer or hide as the shop's own. The dialog changes nothing
// itself; it tells the caller what the user chose.
#pragma once

#include <kelvaro/gui/dialog.h>
#include <kelvaro/money.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QTreeView;

namespace kelvaro::gui {

class TextListe;

// One file read: its name, format text, number of positions, sum and hint.
struct BerichtZeile {
    std::string datei;
    std::string format;
    std::int64_t anzahl = 0;
    Cent summe = 0;
    std::string hinweis;
};

// An identifier that no dealer owns: provider key, identifier (possibly empty), number of
// positions and the sum of their commission amounts.
struct OffeneKennung {
    std::string anbieter;
    std::string kennung;
    std::int64_t anzahl = 0;
    Cent summe = 0;
};

// "Kennung einem Händler zuordnen...": the first selected identifier.
struct KennungZuordnenWahl {
    std::string anbieter;
    std::string kennung;
    bool operator==(const KennungZuordnenWahl&) const = default;
};

// "Als eigene ausblenden...": every selected (provider key, identifier), in list order.
struct EigeneWahl {
    std::vector<std::pair<std::string, std::string>> kennungen;
    bool operator==(const EigeneWahl&) const = default;
};

using ImportBerichtErgebnis = std::variant<KennungZuordnenWahl, EigeneWahl>;

class ImportBericht : public ErgebnisDialog<ImportBerichtErgebnis> {
    Q_OBJECT
  public:
    ImportBericht(QWidget* master, std::vector<BerichtZeile> zeilen,
                  std::vector<OffeneKennung> offene);

    std::optional<ImportBerichtErgebnis> zeigen(QWidget* fokus = nullptr) override;

    QTreeView* dateiliste() const { return dateien_; }
    QTreeView* kennungsliste() const { return kennungen_; }  // null without open identifiers

  private:
    void _zuordnen();
    void _eigene();

    std::vector<OffeneKennung> offene_;
    QTreeView* dateien_ = nullptr;
    QTreeView* kennungen_ = nullptr;
};

}  // namespace kelvaro::gui
