// The dealer dialog: the list of sub-dealers on the left, the form of the chosen one on the right
// (master data, default and airtime percentage, identifiers with the capitals rule, own bonus
// scale, and the per-commission-type rules made in the main window, which can only be removed
// here). The form is a working copy: it reaches the database only with "Speichern"; removing a
// rule and deleting a dealer act at once. `zeigen` reports whether anything reached the database,
// so that the main window recomputes the shown settlement.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/regeln.h>

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTreeView;

namespace kelvaro::gui {

// Provider key → the text the identifier choice shows, in the order of the choice.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> KENNUNG_ARTEN{{
    {"freenet", "freenet (Unterhändler-Nr.)"},
    {"vodafone", "Vodafone (VO-Nr.)"},
}};

// The text of the capitals-rule box while no other active dealer holds the rule.
inline constexpr std::string_view CAPS_HAKEN =
    "Vodafone-Kunden mit Nachnamen in GROSSBUCHSTABEN gehören zu diesem Händler";

// Asks before dealer `name` is deleted with his identifiers and rules (default "Nein").
bool haendler_loeschen_fragen(QWidget* eltern, const std::string& name);

class HaendlerDialog : public Dialog {
    Q_OBJECT
  public:
    // `auswahl_id` preselects a dealer; `neue_kennung` opens the form of a new dealer with that
    // identifier in the list (the capitals rule: with its box ticked).
    HaendlerDialog(QWidget* master, Datenbank& db,
                   std::optional<std::int64_t> auswahl_id = std::nullopt,
                   std::optional<Kennung> neue_kennung = std::nullopt);
    ~HaendlerDialog() override;

    // Shows the dialog until it is closed; true if anything was stored or deleted meanwhile.
    bool zeigen(QWidget* fokus = nullptr);

    // "Schließen", Escape and the close button. Typed input that was not saved is not dropped
    // unasked: "Ja" saves it (and closes only if that worked), "Nein" drops it, "Abbrechen" keeps
    // the dialog open.
    void abbrechen() override;

    // True while the form differs from what it was loaded with (the stored dealer, or the form
    // of a new one as it opened).
    bool ungespeichert() const;

    // The dealer in the form (id 0 while new and unsaved); absent right after a deletion.
    const std::optional<Haendler>& aktuell() const { return aktuell_; }
    bool geaendert() const { return *geaendert_; }

    QSize sizeHint() const override;

  private:
    class Tabelle;
    // What the form holds, to tell typed input from the loaded state.
    struct Formular {
        QStringList texte;
        bool aktiv = false;
        bool caps = false;
        std::vector<Kennung> kennungen;
        std::optional<Staffel> staffel;  // only with the own-scale flag set
        bool operator==(const Formular&) const = default;
    };
    Formular _formular() const;
    // Asks whether typed input is to be saved; true when the form may be left (saved or
    // dropped; the dialog then still stands), false when the user stays with it (also when saving
    // failed) or the dialog was closed meanwhile.
    bool _verlassen_erlaubt();
    // The list was clicked: leave the form for the chosen dealer only if allowed.
    void _wechseln();
    // Once shown: grows the dialog by what its form still lacks, as far as the screen allows.
    void _passend();

    void _bauen();
    QWidget* _stammdaten();
    QWidget* _kennungen_gruppe();
    QWidget* _staffel_gruppe();
    QWidget* _regeln_gruppe();

    void _liste_laden(std::optional<std::int64_t> id);
    void _auswahl();
    void _neu();
    void _caps_einstellen(std::int64_t hid, bool an);
    void _kennung_dazu();
    void _kennung_weg();
    void _kennungen_zeigen();
    void _regeln_zeigen();
    void _regel_weg();
    void _staffel_zeigen();
    void _staffel_bearbeiten();
    void _speichern();
    void _loeschen();
    std::optional<std::int64_t> _gewaehlt() const;

    Datenbank& db_;
    std::optional<Haendler> aktuell_;
    // Outlives the dialog: zeigen reads it after the window is gone.
    std::shared_ptr<bool> geaendert_ = std::make_shared<bool>(false);
    std::vector<Kennung> _kennungen;
    std::optional<Staffel> _eigene_staffel;
    // The commission types of the listed rules, in list order (exact texts for the database).
    std::vector<std::string> regel_arten_;
    bool laedt_ = false;
    // The form as it was loaded.
    Formular geladen_;

    QScrollArea* rollbereich_ = nullptr;
    QTreeView* liste_ = nullptr;
    Tabelle* liste_modell_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* ansprechpartner_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* standard_prozent_ = nullptr;
    QCheckBox* aktiv_ = nullptr;
    QLineEdit* airtime_prozent_ = nullptr;
    QPlainTextEdit* notiz_ = nullptr;
    QTreeView* kennungen_ = nullptr;
    Tabelle* kennungen_modell_ = nullptr;
    QComboBox* kennung_art_ = nullptr;
    QLineEdit* kennung_wert_ = nullptr;
    QCheckBox* caps_ = nullptr;
    QRadioButton* staffel_standard_ = nullptr;
    QRadioButton* staffel_eigen_ = nullptr;
    QLabel* staffel_text_ = nullptr;
    QTreeView* regeln_ = nullptr;
    Tabelle* regeln_modell_ = nullptr;
};

}  // namespace kelvaro::gui
