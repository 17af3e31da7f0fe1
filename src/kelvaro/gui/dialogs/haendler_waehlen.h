// The choice of a dealer for a fixed assignment of selected positions: an active dealer, or no
// dealer at all (the positions are then not paid out). The caller stores the assignment.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QComboBox;

namespace kelvaro::gui {

// The last entry of the choice: fixed to no dealer.
inline constexpr std::string_view KEINER = "(keinem Händler – nicht auszahlen)";

class HaendlerWaehlen : public ErgebnisDialog<std::int64_t> {
    Q_OBJECT
  public:
    HaendlerWaehlen(QWidget* master, Datenbank& db, std::int64_t anzahl);

    // The chosen dealer's id, 0 for no dealer, absent on cancel.
    std::optional<std::int64_t> zeigen(QWidget* fokus = nullptr) override;

  private:
    void _ok();

    std::vector<std::int64_t> ids_;  // per entry of the choice; 0 for KEINER
    QComboBox* auswahl_ = nullptr;
};

}  // namespace kelvaro::gui
