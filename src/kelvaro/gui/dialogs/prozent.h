// The payout percentage for a selection of positions: the percentage entry with a live preview of
// the payout on the carrier sum, and two choices: remember the percentage as the dealer's rule for
// the commission type, and overwrite amounts changed by hand. The dialog stores nothing; its caller
// applies the percentage and stores the rule.
#pragma once

#include <kelvaro/gui/dialog.h>
#include <kelvaro/money.h>

#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kelvaro::gui {

struct ProzentErgebnis {
    double prozent = 100.0;      // as parse_percent read it; apply it with apply_percent
    bool merken = false;         // store as the dealer's rule for this commission type
    bool auch_manuelle = false;  // also overwrite amounts changed by hand
    bool operator==(const ProzentErgebnis&) const = default;
};

class ProzentDialog : public ErgebnisDialog<ProzentErgebnis> {
    Q_OBJECT
  public:
    // `provisionsart`: the commission type of the selection, if it has exactly one; `summe_orig`:
    // the carrier sum of the selection; `vorschlag`: the percentage the entry starts with;
    // `regel_moeglich`: whether a rule can be stored (one real dealer, one commission type).
    ProzentDialog(QWidget* master, const std::string& haendler_name,
                  const std::optional<std::string>& provisionsart, std::int64_t anzahl,
                  Cent summe_orig, double vorschlag, bool regel_moeglich);

    // The keyboard focus starts in the percentage entry.
    std::optional<ProzentErgebnis> zeigen(QWidget* fokus = nullptr) override;

  private:
    void _vorschau();
    void _ok();

    Cent summe_orig_;
    QLineEdit* feld_ = nullptr;
    QLabel* vorschau_ = nullptr;
    QCheckBox* merken_ = nullptr;  // null when no rule can be stored
    QCheckBox* auch_manuelle_ = nullptr;
};

}  // namespace kelvaro::gui
