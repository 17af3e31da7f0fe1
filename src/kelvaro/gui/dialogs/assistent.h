// The setup wizard of the first start, also opened from the "?" menu: five pages (welcome, where
// the database lives, the sub-dealers with their identifiers, the first settlement with the files
// to import, a summary with the offer of a tour). It changes the database as the user goes (its
// location, dealers added or removed), and those changes stay when the wizard is cancelled; the
// settlement, its files and the tour are handed back to the main window as the result.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/importer.h>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeView;

namespace kelvaro::gui {

class App;
class TextListe;

struct AssistentErgebnis {
    std::string titel;      // trimmed settlement title, empty when no settlement is wanted
    QStringList dateien;    // statement files to import, empty when no settlement is wanted
    bool rundgang = false;  // start the program tour afterwards
};

// The numbers in a number field: the text split at the commas outside parentheses, from each
// piece the first run of ASCII letters and digits after leading white space; a piece that starts
// with anything else gives none. "27518902  (6 Pos., 12,34 €)" gives 27518902.
QStringList nummern(const QString& feld);

// What sample statements suggest for the number fields.
struct NummernVorschlaege {
    // "{kennung}  ({anzahl} Pos., {summe})" per identifier, most positions first (equal counts in
    // the order first met), without empty identifiers and those in `vergeben`.
    QStringList freenet;
    QStringList vodafone;
    // Vodafone positions whose customer name is written in capitals.
    int caps_anzahl = 0;
};
NummernVorschlaege nummern_vorschlagen(const std::vector<ImportErgebnis>& dateien,
                                       const std::map<Kennung, std::int64_t>& vergeben);

class Einrichtungsassistent : public ErgebnisDialog<AssistentErgebnis> {
    Q_OBJECT
  public:
    // The page area; its content never resizes it.
    static constexpr int BREITE = 470;
    static constexpr int HOEHE = 340;
    static constexpr int SEITEN = 5;

    explicit Einrichtungsassistent(App& app);
    ~Einrichtungsassistent() override;

    // Shows the wizard modally (the keyboard focus on "Weiter >" unless `fokus` is given) and
    // returns its result, nothing when it was cancelled.
    std::optional<AssistentErgebnis> zeigen(QWidget* fokus = nullptr) override;

    // The page shown, 0 to 4.
    int nr() const { return nr_; }

    // "Weiter >" / "Fertig stellen": checks the page (pages 1 to 3), then shows the next one or,
    // on the last, closes the wizard with its result.
    void _weiter();
    // "< Zurück": the previous page, unchecked.
    void _zurueck();
    // "Abbrechen", Escape, the close button: asks first, default "Nein".
    void abbrechen() override;

    // Dealer page: "Händler hinzufügen" (true when a dealer was stored), "Entfernen" (asks first)
    // and "Nummern aus Abrechnung vorschlagen...".
    bool _haendler_dazu();
    void _haendler_entfernen();
    void _vorschlagen();
    // Settlement page: "Hinzufügen..." and "Entfernen" of the file list.
    void _dateien_dazu();
    void _datei_entfernen();
    // Location page: "Durchsuchen...".
    void _durchsuchen();

    // The dealer page's fields; null while another page is shown.
    QLineEdit* v_name() const;
    QLineEdit* v_proz() const;
    QLineEdit* v_fn() const;  // the editable part of the freenet number chooser
    QLineEdit* v_vf() const;  // ... and of the Vodafone one
    QComboBox* fn_auswahl() const;
    QComboBox* vf_auswahl() const;
    QCheckBox* v_caps() const;
    QTreeView* haendler_liste() const;
    // The fields of the other pages, which keep their values for the whole wizard.
    QRadioButton* v_db_standard() const { return db_standard_; }
    QRadioButton* v_db_eigen() const { return db_eigen_; }
    QLineEdit* v_db_pfad() const { return db_pfad_; }
    QCheckBox* v_abrechnung() const { return abrechnung_; }
    QLineEdit* v_titel() const { return titel_; }
    QTreeView* datei_liste() const { return datei_liste_; }
    QCheckBox* v_rundgang() const { return rundgang_; }
    QPushButton* weiter_knopf() const { return weiter_; }
    QPushButton* zurueck_knopf() const { return zurueck_; }

    // The statement files to import at the end, in the order added, without duplicates.
    QStringList& dateien() { return dateien_; }
    const NummernVorschlaege& vorschlaege() const { return vorschlaege_; }

  private:
    QWidget* _willkommen();
    QWidget* _speicherort();
    QWidget* _haendler_seite();
    QWidget* _abrechnung_seite();
    QWidget* _fertig_seite();

    void _seite_zeigen(int nr);
    void _haendler_laden();
    void _dateien_laden();
    void _fertig_laden();
    void _return();

    bool _speicherort_pruefen();
    bool _haendler_pruefen();
    bool _abrechnung_pruefen();

    App& app_;
    int nr_ = 0;
    QStringList dateien_;
    NummernVorschlaege vorschlaege_;
    QString standard_pfad_;

    QStackedWidget* stapel_ = nullptr;
    QPushButton* zurueck_ = nullptr;
    QPushButton* weiter_ = nullptr;

    QRadioButton* db_standard_ = nullptr;
    QRadioButton* db_eigen_ = nullptr;
    QLineEdit* db_pfad_ = nullptr;

    // The dealer page is built anew each time it is shown.
    QPointer<QWidget> haendler_seite_;
    QPointer<QLineEdit> name_;
    QPointer<QLineEdit> proz_;
    QPointer<QComboBox> fn_;
    QPointer<QComboBox> vf_;
    QPointer<QCheckBox> caps_;
    QPointer<QTreeView> haendler_liste_;
    QPointer<TextListe> haendler_modell_;

    QCheckBox* abrechnung_ = nullptr;
    QLineEdit* titel_ = nullptr;
    QTreeView* datei_liste_ = nullptr;
    TextListe* datei_modell_ = nullptr;
    QList<QWidget*> abrechnung_teile_;

    QLabel* anzahl_haendler_ = nullptr;
    QLabel* abrechnung_punkt_ = nullptr;
    QCheckBox* rundgang_ = nullptr;
};

}  // namespace kelvaro::gui
