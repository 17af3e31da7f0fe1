// Every commission type known to the database with its number of positions and how it is paid
// (normal commission, airtime, annual bonus by scale), detected automatically or fixed by hand.
// "Übernehmen" stores the chosen treatment of the selected commission type at once; the dialog
// reports on closing whether it stored any, so that the caller recomputes the payouts.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QTreeView;

namespace kelvaro::gui {

// The choice for a commission type without fixed type: its type is detected automatically.
inline const QString TYP_AUTO = QStringLiteral("Automatisch");

class ProvisionsartenModell;

class ProvisionsartenDialog : public Dialog {
    Q_OBJECT
  public:
    ProvisionsartenDialog(QWidget* master, Datenbank& db);

    // True if a treatment was stored while the dialog was open. `this` is gone afterwards.
    bool zeigen(QWidget* fokus = nullptr);

    QSize sizeHint() const override;

  private:
    void _laden(const std::optional<std::string>& auswahl = std::nullopt);
    void _auswahl();
    void _setzen();
    // The commission type of the selected row, if a row is selected.
    std::optional<std::string> _gewaehlt() const;
    // Runs a database step; a failure of the database file is shown, nothing else happens.
    void _sicher(const std::function<void()>& schritt);

    Datenbank& db_;
    // Outlives the dialog: zeigen reads it after the window is gone.
    std::shared_ptr<bool> geaendert_ = std::make_shared<bool>(false);
    // Row identifier (the row's index as text) → commission type text of that row.
    std::map<QString, std::string> arten_;
    ProvisionsartenModell* modell_ = nullptr;
    QTreeView* liste_ = nullptr;
    QComboBox* behandlung_ = nullptr;
};

}  // namespace kelvaro::gui
