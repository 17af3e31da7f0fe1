// The bonus-scale dialog: edits an annual-bonus scale as a list of tiers (from how many cards,
// amount per card or "voll" for the full amount). It serves the dealer dialog (a dealer's own
// scale) and the main window (the standard scale). It stores nothing itself: `zeigen` returns the
// scale, already checked and sorted by the scale rules of the core, and the caller stores it.
#pragma once

#include <kelvaro/gui/dialog.h>
#include <kelvaro/regeln.h>

#include <QString>

#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace kelvaro::gui {

class StaffelDialog : public ErgebnisDialog<Staffel> {
    Q_OBJECT
  public:
    // `standard`, when given, is the scale the button "Wie Standard" puts into the rows.
    StaffelDialog(QWidget* master, const Staffel& staffel,
                  const QString& titel = QStringLiteral("Jahresbonus-Staffel"),
                  std::optional<Staffel> standard = std::nullopt);

    // The scale the rows describe, checked and sorted. Throws UngueltigerWert with the German
    // message of the first row that cannot be read, or of the failed scale check.
    Staffel lesen() const;

    // One tier row: the entry for the minimum number of cards and the one for the amount.
    struct Zeile {
        QWidget* rahmen;
        QLineEdit* ab;
        QLineEdit* betrag;
    };
    const std::vector<Zeile>& zeilen() const { return zeilen_; }

  private:
    void _zeile(const QString& ab, const QString& betrag);
    void _zeilen_setzen(const Staffel& staffel);
    void _dazu();
    void _letzte_weg();
    void _ok();

    QVBoxLayout* stufen_ = nullptr;
    std::vector<Zeile> zeilen_;
    std::optional<Staffel> standard_;
};

}  // namespace kelvaro::gui
