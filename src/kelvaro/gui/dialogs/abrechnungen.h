// The list of stored settlements: open one, rename or delete it. Renaming and deleting act on the
// database at once and leave the dialog open; `zeigen` reports the opening, or else the last
// change made, so that the main window knows whether to refresh its view.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QTreeView;

namespace kelvaro::gui {

class TextListe;

// ("oeffnen", id), ("geaendert", id) or ("geloescht", id).
using AbrechnungenErgebnis = std::pair<std::string, std::int64_t>;

class AbrechnungenDialog : public Dialog {
    Q_OBJECT
  public:
    AbrechnungenDialog(QWidget* master, Datenbank& db, std::optional<std::int64_t> aktuelle_id);

    std::optional<AbrechnungenErgebnis> zeigen(QWidget* fokus = nullptr);

    QTreeView* liste() const { return liste_; }

  private:
    void _laden(std::optional<std::int64_t> auswahl);
    std::optional<std::int64_t> _gewaehlt() const;
    void _oeffnen();
    void _umbenennen();
    void _loeschen();

    Datenbank& db_;
    std::optional<std::int64_t> aktuelle_id_;
    // Outlives the dialog: zeigen reads it after the window is gone. Cancelling keeps it, so
    // that a rename or deletion is still reported.
    std::shared_ptr<std::optional<AbrechnungenErgebnis>> ergebnis_ =
        std::make_shared<std::optional<AbrechnungenErgebnis>>();
    TextListe* modell_ = nullptr;
    QTreeView* liste_ = nullptr;
};

}  // namespace kelvaro::gui
