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

#include <QLineEdit>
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
#include <string>
#include <vector>

class QPushButton;
class QSplitter;
class QTimer;
class QTreeView;

namespace kelvaro {
class ExportFehler;
}

namespace kelvaro::gui {

class Hauptrahmen;
struct BerichtZeile;
class HaendlerModell;
class Menueleiste;
class Popup;
class PositionenModell;
class Rundgang;

// German month names, January first.
extern const QStringList MONATE;

// A path as the user reads it, and a path the user chose as the program uses it.
QString pfad_text(const std::filesystem::path& p);
std::filesystem::path qpfad(const QString& p);
// Whether a database setting names a PostgreSQL server rather than a file.
bool ist_server_pfad(const std::filesystem::path& p);
// Whether two paths name the same file (the same file on disk, or the same path once resolved);
// a server's address is compared as text.
bool gleicher_pfad(const std::filesystem::path& a, const std::filesystem::path& b);

// The title proposed for a new settlement: the previous month's German name and its year
// ("September 2026" in October 2026, "Dezember 2026" in January 2027).
QString _vorschlag_titel(int jahr, int monat);

// How the start asks the user about a configured database file that is missing; tests replace it.
// Returns true to create a new empty database there, false to use the default location, nothing
// to quit.
using FehlendeDatenbankFrage = std::function<std::optional<bool>(
    const std::filesystem::path& fehlt, const std::filesystem::path& standard)>;

// Thrown by App's constructor when the user chose to quit at a question during the start: no
// error, the program ends without a window.
class StartBeendet : public std::exception {
  public:
    const char* what() const noexcept override { return "Start beendet"; }
};

class App : public QWidget, public Sperrbereich {
    Q_OBJECT
  public:
    // Loads the settings, opens the database, applies the design and builds the whole window;
    // opens the settlement changed last. `frage` decides about a missing database file (the
    // default asks the user); throws StartBeendet when it says to quit.
    explicit App(FehlendeDatenbankFrage frage = {});
    ~App() override;

    QList<QWidget*> sperrbereich() const override;

    // Makes settlement `aid` the shown one and refreshes.
    void oeffnen(std::optional<std::int64_t> aid);
    // Orderly shutdown: closes open dialogs innermost first, then saves the settings, closes the
    // database and ends the event loop. The only normal way the program ends.
    void beenden();
    // Imports statement files (from the command line, dropped, or chosen in the system's dialog
    // when `pfade` is empty) into the shown settlement, asking for a new one when none is shown.
    void importieren(const QStringList& pfade = {});

    // Handles an error that escaped a command: appends it to fehler.log (with where it arose)
    // and shows the error box.
    void _fehler_handler(const std::exception& fehler);
    // _fehler_handler for the guard and the event loop's backstop: an error thrown by the handler
    // itself is reported as "Fehler-Handler ist abgestürzt: …" (standard error, fehler.log, the
    // self-test) and never leaves this call.
    void fehler_melden(const std::exception& fehler) noexcept;
    // Runs `befehl` inside the guard that hands any error to _fehler_handler.
    void ausfuehren(const std::function<void()>& befehl);
    // A command for a menu entry, button or key: guarded, and doing nothing while a modal dialog
    // is open (its keys must never act behind a dialog).
    std::function<void()> befehl(std::function<void()> aktion);

    // Every open top-level window below the main window, innermost last.
    QList<QWidget*> _offene_fenster() const;

    // The full refresh: reloads dealers and positions and rebuilds both lists.
    void _aktualisieren();
    // The same keeping both lists scrolled where they were: what another PC changed on the
    // server shows, and the user's place in the lists stays.
    void neu_laden();

    // Commands of this window (menus, tool bar, keys; the tour and the self-test call them too).
    void haendler(std::optional<std::int64_t> hid = std::nullopt,
                  std::optional<Kennung> neue_kennung = std::nullopt);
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
    void exportieren();
    void sicherung();
    void wiederherstellen();
    // Opens (creating it if needed) `pfad`, or the standard file when absent, and only then gives
    // up the open database; stores the choice. Throws when the file cannot be opened; the open
    // database stays in use then.
    void db_wechseln(std::optional<std::filesystem::path> pfad = std::nullopt);
    void einstellungen();
    void hilfe();

    // Guidance: the setup wizard, the tip of the day and the program tour.
    void assistent();
    void tipp_des_tages();
    void rundgang();
    // The running tour, or null.
    Rundgang* _rundgang() const;
    // Runs `aktion` (guarded) as soon as no modal window is open: a dialog due at start opens
    // after the one the user is answering, never inside it.
    void wenn_frei(std::function<void()> aktion);
    // Whether the start opens the setup wizard or the tip of the day; interface tests switch it
    // off so that their windows start quiet.
    static inline bool start_hilfen = true;
    // Sees every error the handler gets, before it is logged and shown (the self-test).
    std::function<void(const std::exception&)> fehler_beobachter;
    // Sees the report of an error thrown by the handler itself (the self-test).
    std::function<void(const std::string&)> absturz_beobachter;
    // The main window of this run while it exists (the error backstop of the event loop).
    static App* laufend();

    // Commands on the selected positions.
    void betrag_bearbeiten(std::optional<std::int64_t> pid = std::nullopt);
    void _null();
    void haendler_zuweisen(bool automatisch = false);
    void kennung_zuordnen(const std::string& anbieter, const std::string& kennung);
    void kennung_zuordnen_auswahl();
    // Marks identifiers as the shop's own; without a list, those of the selected unassigned
    // positions.
    void eigene_ausblenden(std::optional<std::vector<Kennung>> paare = std::nullopt);
    void eigene_einblenden();
    void abgerechnet_aufheben();
    // The context menu of the table for the row at `punkt` (viewport coordinates).
    void _kontextmenue(const QPoint& punkt);
    // The open inline amount editor, or null.
    QLineEdit* edit() const { return edit_; }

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
    // The search field with its label, the dealer and position panels and the button
    // "Prozent..." below the table (the tour points at them).
    QWidget* suchrahmen() const { return suchrahmen_; }
    Fenster* f_h() const { return f_h_; }
    Fenster* f_p() const { return f_p_; }
    QPushButton* b_prozent() const { return b_prozent_; }
    Icons& icons() { return icons_; }
    QSplitter* pw() const { return pw_; }
    const std::map<QString, ToolbarButton*>& tb() const { return tb_; }
    bool schliesst() const { return schliesst_; }
    bool beendet() const { return beendet_; }

  protected:
    // A server database is read again when the user comes back to the program (the application
    // becomes active, or the main window once the dialogs that were open then are closed).
    bool event(QEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;
    void dragEnterEvent(QDragEnterEvent* ereignis) override;
    void dropEvent(QDropEvent* ereignis) override;

  private:
    void datenbank_oeffnen(const FehlendeDatenbankFrage& frage);
    // The wizard 400 ms after start on a fresh profile, else the tip of the day after 500 ms.
    void _start_hilfen();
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
    // From the search field into the table (Down there): a search still pending applies first,
    // and without a current row the first one becomes current and selected.
    void _in_tabelle();
    void _haendler_gewaehlt();
    void _haendler_doppelklick();
    void _status_auswahl();
    void _klappen(bool auf);
    std::vector<std::int64_t> _ausgewaehlte_pids() const;

    // The user is back: re-reads a server database once nothing is in the way.
    void _zurueck();
    bool _gesperrt();
    void _nach_haendler_aenderung();
    // Creates a settlement titled `titel`, asking for the title first when `fragen`; a title that
    // another settlement has is refused with a message and asked again. Absent when cancelled.
    std::optional<std::int64_t> _abrechnung_anlegen(QString titel, bool fragen);

    // Import of one file into the shown settlement, with the questions about lines imported
    // before; questions go to `eltern`.
    BerichtZeile _datei_importieren(const QString& pfad, QWidget* eltern);
    // The export's own box for a file that could not be written: which file, why, and the
    // dealers whose files this run wrote without marking them.
    void _export_fehler(const ExportFehler& e, const QStringList& fertige);
    // The e-mail drafts of one export: the sender and body text, and what became of each dealer.
    struct EmailVersand {
        std::string von;             // the sender's address; may be empty
        std::string von_name;        // the sender's name
        std::string vorlage;         // the body with {name}, {bezeichnung}, {summe}
        QStringList entwuerfe;       // the drafts written, as paths
        QStringList ohne_adresse;    // dealers without an address
        QStringList ungueltig;       // dealers whose address cannot be used, with the address
        QStringList fehlgeschlagen;  // drafts that could not be written, with the reason
        // The closing message's lines about the drafts (empty when there is nothing to say).
        QString bericht() const;
    };
    // The address the dealer's e-mail draft goes to; nothing when his record holds none that can
    // be used.
    std::optional<std::string> _entwurf_adresse(std::int64_t hid);
    // Asks before an export replaces files that are there (`vorhanden`, names in `ordner`);
    // "Nein" is the default.
    bool _ersetzen_erlaubt(const QStringList& vorhanden, const QString& ordner);
    // Writes the draft "{name} - {titel}.eml" for the dealer `hid` with `dateien` attached into
    // `ordner` when his record holds a usable address, and notes the outcome in `versand`.
    // `dateiname_haendler` is the name his files were planned with; `summe` his payout.
    void _email_entwurf(EmailVersand& versand, const std::filesystem::path& ordner,
                        std::int64_t hid, const std::string& dateiname_haendler,
                        const std::string& titel, std::int64_t summe,
                        const std::vector<std::filesystem::path>& dateien);
    // A backup put into the server's database after the safety copy `kopie` was made.
    void _server_einspielen(const std::filesystem::path& quelle,
                            const std::filesystem::path& kopie);
    // The message that a backup is in place, naming the safety copy.
    void _eingespielt(const std::filesystem::path& kopie);
    // Names dealers of the open database whose names differ only in case, with what to do.
    void _namensgleiche_melden();

    // The inline amount editor.
    void _doppelklick(const QModelIndex& index);
    void _betrag_dialog(const PositionZeile& p);
    void _edit_oeffnen(std::int64_t pid);
    // Saves the editor's amount and moves `richtung` rows within the group (0 stays); false when
    // the text is no amount (the editor then stays open, red).
    bool _edit_speichern(QLineEdit* feld, int richtung);
    void _edit_abbrechen();
    // Closes the editor without saving (a refresh, the shutdown).
    void _edit_schliessen();
    // Asks before the editor's amount `cent` is stored when it is very large; "Nein" leaves the
    // editor open with its text and the focus. False also when the editor went meanwhile.
    bool _edit_bestaetigt(QLineEdit* feld, Cent cent);
    // Marks the editor's text as no amount: red, with the reason as tooltip and status text.
    void betrag_ungueltig(QLineEdit* feld, const UngueltigerWert& fehler);
    // Removes a closed editor and gives the status bar back the text its message covered.
    void editor_weg(QLineEdit* feld);
    // What releasing the settled ones among `positionen` means: their count and payout sum, and
    // that they can then be exported and paid again. Empty when none of them is settled.
    static QString freigabe_hinweis(const std::vector<PositionZeile>& positionen);
    std::vector<Kennung> _kennungen_der_auswahl(std::int64_t hid) const;

    Einstellungen settings_;
    std::unique_ptr<Datenbank> db_;
    std::optional<std::int64_t> aid_;
    HaendlerNamen haendler_namen_;
    std::int64_t ansicht_ = ALLE;
    bool schliesst_ = false;
    bool beendet_ = false;
    bool fehler_sichtbar_ = false;
    // The program was left (no window of it active) since the last re-reading.
    bool verlassen_ = false;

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
    QPointer<QLineEdit> edit_;
    QPointer<Popup> kontext_;
    QPointer<Rundgang> rundgang_;
    std::int64_t edit_pid_ = 0;
    // The editor's question is open: the focus it takes from the editor saves nothing.
    bool edit_fragt_ = false;
    Statusleiste* status_ = nullptr;
};

}  // namespace kelvaro::gui
