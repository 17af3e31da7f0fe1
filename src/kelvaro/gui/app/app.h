// The main window: frame, menu bar, tool bar with the search field, the dealer list and the
// position table side by side, the status bar, the keys, the handler for unexpected errors and the
// orderly shutdown that saves the divider, the geometry and the maximised state. `App` owns the
// settings map and the one open database for the whole run.
#pragma once

#include <kelvaro/config.h>
#include <kelvaro/db.h>
#include <kelvaro/gui/app/listen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeView;

namespace kelvaro::gui {

class Hauptrahmen;
class HaendlerModell;
class Menueleiste;
class PositionenModell;

// German month names, January first.
extern const QStringList MONATE;

// The title proposed for a new settlement: the previous month's German name and its year
// ("September 2026" in October 2026, "Dezember 2026" in January 2027).
QString _vorschlag_titel(int jahr, int monat);

// How the start asks the user about a configured database file that is missing; tests replace it.
// Returns true to create a new empty database there, false to use the default location.
using FehlendeDatenbankFrage =
    std::function<bool(const std::filesystem::path& fehlt, const std::filesystem::path& standard)>;

class App : public QWidget, public Sperrbereich {
    Q_OBJECT
  public:
    // Loads the settings, opens the database, applies the design and builds the whole window;
    // opens the settlement changed last. `frage` decides about a missing database file (the
    // default asks the user).
    explicit App(FehlendeDatenbankFrage frage = {});
    ~App() override;

    QList<QWidget*> sperrbereich() const override;

    // Makes settlement `aid` the shown one and refreshes.
    void oeffnen(std::optional<std::int64_t> aid);
    // Orderly shutdown: closes open dialogs innermost first, then saves the settings, closes the
    // database and ends the event loop. The only normal way the program ends.
    void beenden();
    // Imports statement files (from the command line or dropped); empty asks for files.
    void importieren(const QStringList& pfade);

    // Handles an error that escaped a command: appends it to fehler.log and shows the error box.
    void _fehler_handler(const std::exception& fehler);
    // Runs `befehl` inside the guard that hands any error to _fehler_handler.
    void ausfuehren(const std::function<void()>& befehl);
    // A command for a menu entry, button or key: guarded, and doing nothing while a modal dialog
    // is open (its keys must never act behind a dialog).
    std::function<void()> befehl(std::function<void()> aktion);

    // Every open top-level window below the main window, innermost last.
    QList<QWidget*> _offene_fenster() const;

    // The full refresh: reloads dealers and positions and rebuilds both lists.
    void _aktualisieren();

    // Commands of this window (menus, tool bar, keys; the tour and the self-test call them too).
    void haendler(std::optional<std::int64_t> hid = std::nullopt);
    bool neu();
    void erledigt_umschalten();
    void zuruecksetzen();
    void neu_berechnen();
    void prozent();
    void provisionsarten();
    void standard_staffel();
    void info_dialog();
    void abrechnung_waehlen();
    void dateien();
    void eigene_verwalten();

    Einstellungen& settings() { return settings_; }
    Datenbank& db() { return *db_; }
    std::optional<std::int64_t> aid() const { return aid_; }
    std::int64_t ansicht() const { return ansicht_; }
    const std::vector<PositionZeile>& positionen() const;
    HaendlerModell* hmodell() const { return hmodell_; }
    PositionenModell* pmodell() const { return pmodell_; }
    Hauptrahmen* rahmen() const { return rahmen_; }
    Menueleiste* menueleiste() const { return menueleiste_; }
    Statusleiste* status() const { return status_; }
    QTreeView* htree() const { return htree_; }
    QTreeView* ptree() const { return ptree_; }
    QLineEdit* suchfeld() const { return suchfeld_; }
    QSplitter* pw() const { return pw_; }
    const std::map<QString, ToolbarButton*>& tb() const { return tb_; }
    bool schliesst() const { return schliesst_; }
    bool beendet() const { return beendet_; }

  protected:
    void closeEvent(QCloseEvent* ereignis) override;
    void dragEnterEvent(QDragEnterEvent* ereignis) override;
    void dropEvent(QDropEvent* ereignis) override;

  private:
    void datenbank_oeffnen(const FehlendeDatenbankFrage& frage);
    void _menue();
    void _toolbar(QWidget* inhalt);
    void _body(QWidget* inhalt);
    void _tasten();
    void listen_einrichten();
    void _haendlerliste();
    void _tabelle();
    // Rebuilds the table from freshly read rows, keeping open groups and the selection.
    void tabelle_aufbauen(std::vector<PositionZeile> neu);
    // Title of the positions pane and the status fields of the shown positions.
    void tabellen_texte();
    void _suche_planen();
    void _haendler_gewaehlt();
    void _haendler_doppelklick();
    void _status_auswahl();
    void _klappen(bool auf);
    std::vector<std::int64_t> _ausgewaehlte_pids() const;

    bool _gesperrt();
    void _nach_haendler_aenderung();
    void nicht_verfuegbar(const QString& was);

    Einstellungen settings_;
    std::unique_ptr<Datenbank> db_;
    std::optional<std::int64_t> aid_;
    HaendlerNamen haendler_namen_;
    std::int64_t ansicht_ = ALLE;
    bool schliesst_ = false;
    bool beendet_ = false;
    bool fehler_sichtbar_ = false;

    Icons icons_;
    Hauptrahmen* rahmen_ = nullptr;
    Menueleiste* menueleiste_ = nullptr;
    std::map<QString, ToolbarButton*> tb_;
    QWidget* suchrahmen_ = nullptr;
    QLineEdit* suchfeld_ = nullptr;
    QTimer* suche_geplant_ = nullptr;
    QSplitter* pw_ = nullptr;
    Fenster* f_h_ = nullptr;
    Fenster* f_p_ = nullptr;
    QTreeView* htree_ = nullptr;
    QTreeView* ptree_ = nullptr;
    HaendlerModell* hmodell_ = nullptr;
    PositionenModell* pmodell_ = nullptr;
    QPushButton* b_prozent_ = nullptr;
    Statusleiste* status_ = nullptr;
};

}  // namespace kelvaro::gui
