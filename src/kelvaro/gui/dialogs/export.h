// The export dialog: which dealers get a statement workbook, where the files go, the layout
// options of the workbook, whether a PDF and e-mail drafts are written as well, an optional period
// and whether the exported positions are marked as settled. The dialog exports nothing itself; on
// success it writes its choices into the settings map (which the caller then saves) and returns
// them.
#pragma once

#include <kelvaro/config.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/money.h>
#include <kelvaro/zeitraum.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeView;

namespace kelvaro::gui {

// One dealer the dialog offers: his open positions and the sum of their payouts.
struct ExportHaendler {
    std::int64_t id = 0;
    std::string name;
    std::int64_t anzahl = 0;
    Cent summe = 0;
};

// What the user chose.
struct ExportWahl {
    std::vector<std::int64_t> ids;     // the ticked dealers, in list order
    std::string ordner;                // target folder, stripped
    std::string titel;                 // title for the file names, stripped (may be empty)
    bool pro_anbieter = false;         // one statement per provider
    bool null_weglassen = true;        // leave out zero payouts
    bool kopfzeile = false;            // header row with column names
    bool summe = true;                 // sum row under the table
    bool oeffnen = true;               // open the target folder afterwards
    std::optional<Zeitraum> zeitraum;  // present only if a date field was filled
    bool kennzeichnen = true;          // mark the exported positions as settled
    bool pdf = false;                  // a PDF beside every workbook
    bool email_entwurf = false;        // an e-mail draft per dealer with an address
    bool operator==(const ExportWahl&) const = default;
};

// Asks for a folder, starting in `start` (may be empty); an empty text when cancelled.
using OrdnerWahl = std::function<QString(QWidget* master, const QString& start)>;

// The operating system's folder chooser titled "Zielordner wählen".
QString zielordner_waehlen(QWidget* master, const QString& start);

// "TT.MM.JJJJ", as the period fields show a day.
QString datum_text(const Datum& d);

class ExportDialog : public ErgebnisDialog<ExportWahl> {
    Q_OBJECT
  public:
    // `haendler` in the order to show; `angehakt`: the dealers ticked at start; `einstellungen`:
    // the settings map, changed in place only when "Exportieren" succeeds; `titel`: the default
    // title for the file names. `ordner_wahl` replaces the system's folder chooser and `heute`
    // today's date for "Vormonat" (both for tests; empty means the real ones).
    ExportDialog(QWidget* master, std::vector<ExportHaendler> haendler,
                 const std::set<std::int64_t>& angehakt, Einstellungen& einstellungen,
                 const std::string& titel, OrdnerWahl ordner_wahl = {},
                 std::function<Datum()> heute = {});
    ~ExportDialog() override;

    // The keyboard focus starts in the dealer list.
    std::optional<ExportWahl> zeigen(QWidget* fokus = nullptr) override;

  protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

  private:
    class Liste;

    void _alle(bool an);
    void _vormonat();
    void _durchsuchen();
    void _exportieren();

    Einstellungen& einstellungen_;
    OrdnerWahl ordner_wahl_;
    std::function<Datum()> heute_;
    Liste* modell_ = nullptr;
    QTreeView* liste_ = nullptr;
    QLineEdit* titel_ = nullptr;
    QLineEdit* ordner_ = nullptr;
    QCheckBox* getrennt_ = nullptr;
    QCheckBox* null_weglassen_ = nullptr;
    QCheckBox* kopfzeile_ = nullptr;
    QCheckBox* summe_ = nullptr;
    QCheckBox* oeffnen_ = nullptr;
    QCheckBox* pdf_ = nullptr;
    QCheckBox* email_entwurf_ = nullptr;
    QLineEdit* von_ = nullptr;
    QLineEdit* bis_ = nullptr;
    QComboBox* basis_ = nullptr;
    QCheckBox* kennzeichnen_ = nullptr;
};

}  // namespace kelvaro::gui
