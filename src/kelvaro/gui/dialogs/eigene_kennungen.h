// The shop's own identifiers: positions with them are hidden, not counted and not exported.
// Adding and removing reach the database at once; `zeigen` reports whether anything was done.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTreeView;

namespace kelvaro::gui {

class TextListe;

class EigeneKennungenDialog : public Dialog {
    Q_OBJECT
  public:
    EigeneKennungenDialog(QWidget* master, Datenbank& db);

    // True if an identifier was added or removed.
    bool zeigen(QWidget* fokus = nullptr);

    QTreeView* liste() const { return liste_; }

  private:
    void _laden();
    void _hinzufuegen();
    void _entfernen();

    Datenbank& db_;
    // Outlives the dialog: zeigen reads it after the window is gone.
    std::shared_ptr<bool> geaendert_ = std::make_shared<bool>(false);
    std::vector<Kennung> kennungen_;  // in list order
    TextListe* modell_ = nullptr;
    QTreeView* liste_ = nullptr;
    QComboBox* anbieter_ = nullptr;
    QLineEdit* wert_ = nullptr;
};

}  // namespace kelvaro::gui
