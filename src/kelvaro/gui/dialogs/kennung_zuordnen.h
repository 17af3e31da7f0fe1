// The question to which dealer an identifier that no dealer owns belongs: a new dealer (the
// caller then opens the dealer dialog with the identifier preset) or an existing one, to whose
// identifiers the dialog adds it at once.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QRadioButton;

namespace kelvaro::gui {

// ("neu", absent) or ("alt", dealer id).
using KennungZuordnenErgebnis = std::pair<std::string, std::optional<std::int64_t>>;

class KennungZuordnen : public ErgebnisDialog<KennungZuordnenErgebnis> {
    Q_OBJECT
  public:
    KennungZuordnen(QWidget* master, Datenbank& db, std::string anbieter, std::string kennung);

    std::optional<KennungZuordnenErgebnis> zeigen(QWidget* fokus = nullptr) override;

  private:
    void _ok();

    Datenbank& db_;
    std::string anbieter_;
    std::string kennung_;
    std::vector<std::int64_t> haendler_ids_;  // in the order of the drop-down
    QRadioButton* neu_ = nullptr;
    QRadioButton* bestehend_ = nullptr;
    QComboBox* auswahl_ = nullptr;
};

}  // namespace kelvaro::gui
