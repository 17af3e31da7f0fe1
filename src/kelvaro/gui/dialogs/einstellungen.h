// The settings dialog: where the database file lies and which look the program has. The dialog
// changes nothing itself: the main window switches the database and stores the design.
#pragma once

#include <kelvaro/config.h>
#include <kelvaro/gui/dialog.h>

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QRadioButton;

namespace kelvaro::gui {

struct EinstellungenWahl {
    std::string pfad;    // the path entry, stripped (not checked)
    std::string design;  // "modern" or "win95"
    bool operator==(const EinstellungenWahl&) const = default;
};

// Asks for a database file to open or create, starting at `start`; an empty text when cancelled.
using DateiWahl = std::function<QString(QWidget* master, const QString& start)>;

// The operating system's save-file chooser titled "Datenbank wählen oder neu anlegen" (".db" as
// default extension, no question about overwriting: an existing file is opened, not replaced).
QString datenbank_waehlen(QWidget* master, const QString& start);

class EinstellungenDialog : public ErgebnisDialog<EinstellungenWahl> {
    Q_OBJECT
  public:
    // `datei_wahl` replaces the system's file chooser (for tests; empty means the real one).
    EinstellungenDialog(QWidget* master, const Einstellungen& einstellungen, const QString& db_pfad,
                        DateiWahl datei_wahl = {});

  private:
    void _aendern();
    void _ok();

    DateiWahl datei_wahl_;
    QLineEdit* pfad_ = nullptr;
    QRadioButton* modern_ = nullptr;
    QRadioButton* win95_ = nullptr;
};

}  // namespace kelvaro::gui
