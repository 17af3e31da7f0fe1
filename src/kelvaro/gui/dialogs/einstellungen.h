// The settings dialog: where the database file lies, which look the program has, and the sender of
// the statements (name and address in the PDF's head, e-mail address and text of the drafts). The
// dialog changes nothing itself: the main window switches the database and stores the rest.
#pragma once

#include <kelvaro/config.h>
#include <kelvaro/email.h>
#include <kelvaro/gui/dialog.h>

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace kelvaro::gui {

struct EinstellungenWahl {
    std::string pfad;              // the path entry, stripped (not checked)
    std::string design;            // "modern" or "win95"
    std::string absender_name;     // stripped, may be empty
    std::string absender_adresse;  // lines separated by "\n", stripped, may be empty
    std::string absender_email;    // stripped; empty or valid
    // The drafts' body; empty when the field was emptied (then the standard text is used).
    std::string email_vorlage = std::string(email::STANDARD_VORLAGE);
    bool operator==(const EinstellungenWahl&) const = default;
};

// The line under a database field saying that a server's address may stand there.
inline constexpr auto SERVER_HINWEIS =
    "Auch eine Serverdatenbank ist möglich, z. B. postgresql://benutzer@server/kelvaro";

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
    QLineEdit* absender_name_ = nullptr;
    QPlainTextEdit* absender_adresse_ = nullptr;
    QLineEdit* absender_email_ = nullptr;
    QPlainTextEdit* email_vorlage_ = nullptr;
};

}  // namespace kelvaro::gui
