// The files imported into a settlement, in import order, each of which can be removed again with
// all its positions. Removals reach the database at once; `zeigen` reports whether any was made.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>

#include <cstdint>
#include <memory>

class QTreeView;

namespace kelvaro::gui {

class TextListe;

class DateienDialog : public Dialog {
    Q_OBJECT
  public:
    DateienDialog(QWidget* master, Datenbank& db, std::int64_t abrechnung_id);

    // True if at least one file was removed.
    bool zeigen(QWidget* fokus = nullptr);

    QTreeView* liste() const { return liste_; }

  private:
    void _laden();
    void _entfernen();

    Datenbank& db_;
    std::int64_t aid_;
    // Outlives the dialog: zeigen reads it after the window is gone.
    std::shared_ptr<bool> geaendert_ = std::make_shared<bool>(false);
    TextListe* modell_ = nullptr;
    QTreeView* liste_ = nullptr;
};

}  // namespace kelvaro::gui
