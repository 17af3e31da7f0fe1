// Building the main window, the handler for unexpected errors and the orderly shutdown.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/fehler.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/menue.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/rundgang.h>
#include <kelvaro/text.h>
#include <kelvaro/zeitraum.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <cxxabi.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <typeinfo>

namespace kelvaro::gui {

// Twelve German month names in calendar order, with January at index 0.
const QStringList MONATE = {
    QStringLiteral("Januar"),  QStringLiteral("Februar"),  QStringLiteral("März"),
    QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
    QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};

namespace {

// fromStdString reads the bytes as UTF-8, so the core's std::string texts must be UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The name of an exception's type, readable.
std::string typname(const std::exception& e) {
    // e is polymorphic, so typeid names the dynamic type (the derived error), not std::exception,
    // in its mangled form.
    const char* roh = typeid(e).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so the unique_ptr frees it with std::free; on
    // failure it gives null and a nonzero status.
    std::unique_ptr<char, void (*)(void*)> lesbar(
        abi::__cxa_demangle(roh, nullptr, nullptr, &status), std::free);
    // When demangling fails, the mangled name still goes into the log rather than nothing.
    return status == 0 && lesbar ? lesbar.get() : roh;
}

// The error as fehler.log keeps it: type and message, then where it arose. The program's own
// errors carry their throwing place and call chain; for any other error the chain of calls that
// handles it is the best the platform gives.
std::string fehlerbericht(const std::exception& e) {
    std::string text = typname(e) + ": " + e.what() + "\n";
    // Fehler derives from both std::runtime_error and Fehlerort, so this cross-cast finds the
    // throw place of the program's own errors; for library errors it gives null.
    if (const auto* ort = dynamic_cast<const Fehlerort*>(&e)) return text + ort->beschreibung();
    // This chain is taken here, in the handler, so it shows where the error was caught, not where
    // it was thrown.
    const std::string kette = aufrufkette();
    if (!kette.empty()) text += "Aufrufkette beim Behandeln:\n" + kette;
    return text;
}

// Each report is appended, never overwritten. Binary mode keeps "\n" as it is on Windows. If the
// file cannot be opened, the stream fails quietly and the writes do nothing.
void log_anhaengen(const std::filesystem::path& log, const std::string& bericht) {
    std::ofstream aus(log, std::ios::app | std::ios::binary);
    const std::tm jetzt = lokalzeit_jetzt();
    // Sixteen bytes hold the ten characters of "%Y-%m-%d" and the terminating null.
    char datum[16];
    std::strftime(datum, sizeof datum, "%Y-%m-%d", &jetzt);
    // One entry: a "---" header line with the date and program name, the report, then an empty
    // line that separates it from the next entry.
    aus << "--- " << datum << " " << APP_NAME << "\n" << bericht << "\n";
}

// The default question for a configured database file that is missing. datenbank_oeffnen reads the
// answer like this: no value ends the start, false switches to the standard place, and true keeps
// the configured path.
std::optional<bool> standard_frage(const std::filesystem::path& fehlt,
                                   const std::filesystem::path& standard) {
    return frage_mit_abbrechen(
        nullptr, QStringLiteral("Datenbank nicht gefunden"),
        QStringLiteral("Die eingestellte Datenbank „%1“ gibt es nicht (mehr).\n\n"
                       "Soll dort eine neue, leere Datenbank angelegt werden, oder soll Kelvaro "
                       "die Datenbank am Standardort „%2“ verwenden?\n\n„Beenden“ ändert nichts "
                       "– etwa um zuerst das Netzlaufwerk zu verbinden.")
            .arg(pfad_text(fehlt), pfad_text(standard)),
        QStringLiteral("Neu anlegen"), QStringLiteral("Standardort"), QStringLiteral("Beenden"),
        false);
}

// A line edit claims some keys for its own editing by accepting ShortcutOverride (on Linux
// Ctrl+E is "end of line"), which keeps a shortcut from firing. In the main window the program's
// own keys come first, whatever widget has the focus: the filter refuses the claim for them.
// While a dialog is open nothing changes, so a key in the locked content still brings the dialog
// forward; dialogs are other windows and keep their widgets' keys.
class Tastenvorrang final : public QObject {
  public:
    // As a child of the window, the filter is deleted with it. It is installed on qApp because
    // ShortcutOverride goes to whichever widget has the focus.
    Tastenvorrang(QWidget* fenster, QList<QKeySequence> tasten)
        : QObject(fenster), fenster_(fenster), tasten_(std::move(tasten)) {
        qApp->installEventFilter(this);
    }

  protected:
    // Returning true keeps the event from the widget, so the widget cannot accept it. ignore()
    // leaves it unaccepted, so Qt goes on and matches it against the shortcuts.
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        // Only widgets whose top-level window is this window are touched. Events for other
        // windows, and every event while offen() holds, pass through unchanged.
        if (ereignis->type() != QEvent::ShortcutOverride || !objekt->isWidgetType() ||
            static_cast<QWidget*>(objekt)->window() != fenster_ || offen())
            return false;
        const auto* taste = static_cast<QKeyEvent*>(ereignis);
        // The sequence is built from one key combination, so only single-key shortcuts can match;
        // a multi-key chord in tasten_ never does.
        if (!tasten_.contains(QKeySequence(taste->keyCombination()))) return false;
        ereignis->ignore();
        return true;
    }

  private:
    QWidget* fenster_;
    QList<QKeySequence> tasten_;
};

// Gives the window's own keys (every shortcut in it that is not bound to one widget: the keys of
// the menus, the menu bar's Alt letters, Alt+F4) precedence over its widgets' editing keys.
void tastenvorrang(QWidget* fenster) {
    // Only the shortcuts that exist at the time of the call are collected. _tasten calls this
    // after making its window-wide keys; keys made later are not covered.
    QList<QKeySequence> tasten;
    for (QShortcut* k : fenster->findChildren<QShortcut*>())
        if (k->context() != Qt::WidgetShortcut && k->context() != Qt::WidgetWithChildrenShortcut)
            tasten.append(k->keys());
    // The object is owned by its parent window, so no pointer needs to be kept here.
    new Tastenvorrang(fenster, std::move(tasten));
}

}  // namespace

namespace {
// The one main window while it exists. It is set at the start of construction and cleared by the
// destructor or by a failed construction. Before and after that, laufend() gives null.
App* LAUFEND = nullptr;
}  // namespace

// anmeldung.cpp uses this to find the window over which the password box should open.
App* App::laufend() {
    return LAUFEND;
}

// A function-try-block: after the catch clause runs, the language rethrows the exception, so a
// failed start (including StartBeendet) still reaches whoever created the App. The order matters:
// settings, design, database, then widgets.
App::App(FehlendeDatenbankFrage frage) try : QWidget(nullptr) {
    // Set before the database is opened, so that laufend() already names this object during the
    // rest of construction.
    LAUFEND = this;
    setObjectName(QStringLiteral("hauptfenster"));
    // Loaded first, because the design, the database path and the window geometry are all read
    // from it.
    settings_ = config::load();

    // The design first: every question at start is already drawn in it.
    design_setzen(q(config::lies_text(settings_, "design").value_or("modern")));
    apply(*qApp);
    // KLASSISCH is true only for the design "win95"; any other name counts as not classic.
    KLASSISCH = DESIGN == QLatin1String("win95");

    QIcon app_icon;
    app_icon.addPixmap(icons_(QStringLiteral("app"), 2));
    app_icon.addPixmap(icons_(QStringLiteral("app"), 1));
    QApplication::setWindowIcon(app_icon);
    setWindowIcon(app_icon);
    // Without this, dragEnterEvent and dropEvent below are never called.
    setAcceptDrops(true);

    // A caller that passes no question (an empty function) gets standard_frage.
    datenbank_oeffnen(frage ? frage : FehlendeDatenbankFrage(standard_frage));
    // Lets App::eventFilter see ApplicationStateChange, which marks the user leaving and coming
    // back for the re-read of a server database.
    qApp->installEventFilter(this);

    rahmen_ = new Hauptrahmen(
        this, QStringLiteral("Kelvaro"), icons_(QStringLiteral("app")), [this] { beenden(); },
        KLASSISCH);
    rahmen_->set_titel(QStringLiteral("Kelvaro"));
    QWidget* inhalt = rahmen_->inhalt();
    auto* spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);
    // The order is needed: _body creates htree_, ptree_ and the splitter, which listen_einrichten
    // uses; _tasten needs suchfeld_ from _toolbar. The menu goes first so that it sits at the top
    // of the column.
    _menue();
    _toolbar(inhalt);
    _body(inhalt);
    listen_einrichten();
    status_ = new Statusleiste(inhalt, {{QStringLiteral("info"), 0},
                                        {QStringLiteral("pos"), 16},
                                        {QStringLiteral("orig"), 22},
                                        {QStringLiteral("ausz"), 22}});
    status_->setObjectName(QStringLiteral("status"));
    // griff may return null, and then no grip is added.
    if (QLabel* griff = rahmen_->griff(status_)) status_->layout()->addWidget(griff);
    spalte->addWidget(status_);
    _tasten();

    rahmen_->geometrie_setzen(q(config::lies_text(settings_, "fenster").value_or("")),
                              config::lies_bool(settings_, "maximiert", false));
    // A saved width of 0, or no saved width, keeps the default split; the value is limited to
    // 0..100000.
    const auto trenner = config::lies_zahl(settings_, "trenner", 0, 0, 100'000);
    if (trenner > 0)
        QTimer::singleShot(200, this, [this, trenner] {
            // The real width is known only once the window is laid out, so it is read after the
            // delay. For example, width 1200, handle 7 and trenner 310 give the sizes 310 and 883.
            const int gesamt = pw_->width() - pw_->handleWidth();
            pw_->setSizes(
                {static_cast<int>(trenner), std::max(0, gesamt - static_cast<int>(trenner))});
        });

    // The first settlement in the list db_ returns is opened. With none, _aktualisieren shows the
    // empty views with aid_ unset.
    const auto abrechnungen = db_->abrechnungen();
    if (!abrechnungen.empty())
        oeffnen(abrechnungen.front().id);
    else
        _aktualisieren();
    // Once the window stands, before the tip of the day or the wizard.
    QTimer::singleShot(0, this, [this] { wenn_frei([this] { _namensgleiche_melden(); }); });
    if (start_hilfen) _start_hilfen();
} catch (...) {
    // A start that failed leaves no running window behind for the error handler to report to.
    if (LAUFEND == this) LAUFEND = nullptr;
}

// Cleared only if it still points here, so the destructor of some other App cannot clear the
// running one.
App::~App() {
    if (LAUFEND == this) LAUFEND = nullptr;
}

// The database is chosen in three steps: a missing configured file asks the user; a configured
// database that fails to open falls back to the standard place; and a failure at the standard
// place itself is passed on.
void App::datenbank_oeffnen(const FehlendeDatenbankFrage& frage) {
    const auto standard = config::app_dir() / config::DB_DATEI;
    auto pfad = config::db_path(settings_);
    // With an error code, exists does not throw; an unreadable path counts as missing and leads to
    // the question.
    std::error_code ec;
    // A configured file that has gone (a moved file, a network drive not connected) is not
    // silently replaced by an empty database: the user decides. A server's database is no file
    // that could have gone; one that cannot be reached is reported below.
    if (pfad != standard && !ist_server_pfad(pfad) && !std::filesystem::exists(pfad, ec)) {
        const std::optional<bool> neu_anlegen = frage(pfad, standard);
        // Cancelling ends the start without an error message, through the constructor's rethrow.
        if (!neu_anlegen) throw StartBeendet();
        if (!*neu_anlegen) pfad = standard;
    }
    try {
        db_ = std::make_unique<Datenbank>(pfad);
        return;
    } catch (const std::exception& e) {
        // No fallback is left when the standard database itself fails, so the error goes on to the
        // caller.
        if (pfad == standard) throw;
        fehler(nullptr, QStringLiteral("Datenbank nicht verfügbar"),
               QStringLiteral("Die Datenbank „%1“ kann nicht geöffnet werden:\n%2\n\nKelvaro "
                              "verwendet stattdessen die Datenbank am Standardort „%3“.")
                   .arg(pfad_text(pfad), q(e.what()), pfad_text(standard)));
    }
    // Reached only after a reported failure. If this open throws too, the exception leaves the
    // constructor.
    db_ = std::make_unique<Datenbank>(standard);
}

// Empty before the frame exists, so a box shown during datenbank_oeffnen locks nothing.
QList<QWidget*> App::sperrbereich() const {
    return rahmen_ ? rahmen_->sperrbereich() : QList<QWidget*>{};
}

void App::_menue() {
    menueleiste_ = new Menueleiste(rahmen_->inhalt(), this);
    rahmen_->inhalt()->layout()->addWidget(menueleiste_);
    // Each entry runs through befehl, so it does nothing while a dialog is open or the window is
    // closing, and its errors go to fehler_melden.
    auto eintrag = [this](Popup& m, const char* text, std::function<void()> aktion,
                          const char* taste = "") {
        m.add_command(QString::fromUtf8(text), befehl(std::move(aktion)), QString::fromUtf8(taste));
    };

    Popup& datei = menueleiste_->menue(QStringLiteral("Datei"), 0);
    eintrag(
        datei, "Neue Abrechnung...", [this] { neu(); }, "Strg+N");
    eintrag(
        datei, "Abrechnung öffnen...", [this] { abrechnung_waehlen(); }, "Strg+O");
    datei.add_separator();
    eintrag(
        datei, "Dateien importieren...", [this] { importieren({}); }, "Strg+I");
    eintrag(datei, "Importierte Dateien...", [this] { dateien(); });
    eintrag(
        datei, "Exportieren...", [this] { exportieren(); }, "Strg+E");
    eintrag(datei, "Abrechnung erledigt / wieder öffnen...", [this] { erledigt_umschalten(); });
    datei.add_separator();
    eintrag(datei, "Datensicherung erstellen...", [this] { sicherung(); });
    eintrag(datei, "Datensicherung einspielen...", [this] { wiederherstellen(); });
    eintrag(datei, "Einstellungen...", [this] { einstellungen(); });
    datei.add_separator();
    eintrag(
        datei, "Beenden", [this] { beenden(); }, "Alt+F4");

    Popup& bearbeiten = menueleiste_->menue(QStringLiteral("Bearbeiten"), 0);
    eintrag(
        bearbeiten, "Betrag ändern...", [this] { betrag_bearbeiten(); }, "F2");
    eintrag(
        bearbeiten, "Auszahlung in Prozent...", [this] { prozent(); }, "F4");
    eintrag(bearbeiten, "Auf Regel zurücksetzen", [this] { zuruecksetzen(); });
    bearbeiten.add_separator();
    eintrag(bearbeiten, "Alle Beträge neu berechnen", [this] { neu_berechnen(); });

    Popup& haendler_menue = menueleiste_->menue(QStringLiteral("Händler"), 0);
    eintrag(
        haendler_menue, "Händler verwalten...", [this] { haendler(); }, "Strg+H");
    eintrag(haendler_menue, "Kennung des Eintrags zuordnen...",
            [this] { kennung_zuordnen_auswahl(); });
    eintrag(haendler_menue, "Auswahl fest einem Händler zuweisen...",
            [this] { haendler_zuweisen(false); });
    eintrag(haendler_menue, "Auswahl automatisch zuordnen", [this] { haendler_zuweisen(true); });
    haendler_menue.add_separator();
    eintrag(haendler_menue, "Eigene Kennungen (ausblenden)...", [this] { eigene_verwalten(); });
    eintrag(haendler_menue, "Kennung der Auswahl als eigene ausblenden",
            [this] { eigene_ausblenden(); });
    haendler_menue.add_separator();
    eintrag(haendler_menue, "Provisionsarten (Airtime / Jahresbonus)...",
            [this] { provisionsarten(); });
    eintrag(haendler_menue, "Standard-Staffel Jahresbonus...", [this] { standard_staffel(); });

    Popup& hilfe_menue = menueleiste_->menue(QStringLiteral("?"), -1);
    eintrag(
        hilfe_menue, "Kurzanleitung", [this] { hilfe(); }, "F1");
    eintrag(hilfe_menue, "Rundgang durch das Programm", [this] { rundgang(); });
    eintrag(hilfe_menue, "Tipp des Tages...", [this] { tipp_des_tages(); });
    hilfe_menue.add_separator();
    eintrag(hilfe_menue, "Einrichtungs-Assistent...", [this] { assistent(); });
    hilfe_menue.add_separator();
    eintrag(hilfe_menue, "Info über Kelvaro...", [this] { info_dialog(); });
}

void App::_toolbar(QWidget* inhalt) {
    auto* leiste = new QFrame(inhalt);
    leiste->setObjectName(QStringLiteral("toolbar"));
    if (!MODERN) leiste->setFrameStyle(QFrame::Panel | QFrame::Raised);
    leiste->setLineWidth(1);
    auto* reihe = new QHBoxLayout(leiste);
    reihe->setContentsMargins(1, 1, 8, 1);
    reihe->setSpacing(2);
    // Each button is kept in tb_ under its label and named "tb_" plus the label, so it can be
    // found again by that text.
    auto knopf_dazu = [&](const char* text, const char* icon, std::function<void()> aktion,
                          const char* tipp) {
        const QString t = QString::fromUtf8(text);
        auto* k = new ToolbarButton(leiste, t, icons_(QString::fromUtf8(icon)),
                                    befehl(std::move(aktion)), QString::fromUtf8(tipp));
        k->setObjectName(QStringLiteral("tb_") + t);
        tb_[t] = k;
        reihe->addWidget(k);
    };
    auto trenner_dazu = [&] {
        reihe->addSpacing(3);
        auto* t = trenner(leiste, true);
        reihe->addWidget(t);
        reihe->addSpacing(3);
    };
    knopf_dazu(
        "Neu", "neu", [this] { neu(); }, "Neue Abrechnung anlegen (Strg+N)");
    knopf_dazu(
        "Öffnen", "oeffnen", [this] { abrechnung_waehlen(); },
        "Gespeicherte Abrechnung öffnen (Strg+O)");
    trenner_dazu();
    knopf_dazu(
        "Import", "import", [this] { importieren({}); }, "CSV-/Excel-Dateien einlesen (Strg+I)");
    knopf_dazu(
        "Export", "export", [this] { exportieren(); },
        "Händler-Abrechnungen als Excel speichern (Strg+E)");
    trenner_dazu();
    knopf_dazu(
        "Händler", "haendler", [this] { haendler(); }, "Händler und Kennungen verwalten (Strg+H)");
    knopf_dazu(
        "Prozent", "prozent", [this] { prozent(); },
        "Auszahlung für Auswahl in Prozent festlegen (F4)");
    knopf_dazu(
        "Betrag", "rechner", [this] { betrag_bearbeiten(); }, "Betrag der Position ändern (F2)");
    reihe->addStretch(1);

    suchrahmen_ = new QWidget(leiste);
    suchrahmen_->setObjectName(QStringLiteral("suchrahmen"));
    auto* suche = new QHBoxLayout(suchrahmen_);
    suche->setContentsMargins(0, 0, 0, 0);
    suche->setSpacing(4);
    suche->addWidget(new QLabel(QStringLiteral("Suchen:"), suchrahmen_));
    suchfeld_ = new QLineEdit(suchrahmen_);
    suchfeld_->setObjectName(QStringLiteral("suchfeld"));
    // About 22 digits wide plus 8 for the frame: with a 7-pixel '0', that is 7 × 22 + 8 = 162
    // pixels.
    suchfeld_->setFixedWidth(suchfeld_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 22 + 8);
    suche->addWidget(suchfeld_);
    reihe->addWidget(suchrahmen_, 0, Qt::AlignVCenter);
    // Each text change restarts this single-shot timer. Typing "abc" quickly therefore rebuilds
    // the table once, 150 ms after the last key, not three times.
    suche_geplant_ = new QTimer(this);
    suche_geplant_->setSingleShot(true);
    suche_geplant_->setInterval(150);
    connect(suche_geplant_, &QTimer::timeout, this, [this] { ausfuehren([this] { _tabelle(); }); });
    connect(suchfeld_, &QLineEdit::textChanged, this, [this] { _suche_planen(); });
    inhalt->layout()->addWidget(leiste);
}

void App::_body(QWidget* inhalt) {
    auto* tisch = new QWidget(inhalt);
    tisch->setObjectName(QStringLiteral("tisch"));
    tisch->setAutoFillBackground(true);
    QPalette p = tisch->palette();
    p.setColor(QPalette::Window, TEAL);
    tisch->setPalette(p);
    auto* rand = new QVBoxLayout(tisch);
    rand->setContentsMargins(6, 6, 6, 6);
    // Opaque resize is off, so the panes are resized only when the handle is released.
    // Non-collapsible children keep either pane from being dragged to nothing.
    pw_ = new QSplitter(Qt::Horizontal, tisch);
    pw_->setObjectName(QStringLiteral("pw"));
    pw_->setHandleWidth(7);
    pw_->setOpaqueResize(false);
    pw_->setChildrenCollapsible(false);
    rand->addWidget(pw_);

    f_h_ = new Fenster(pw_, QStringLiteral("Händler"), icons_(QStringLiteral("haendler")));
    f_h_->setObjectName(QStringLiteral("f_h"));
    f_h_->setMinimumWidth(240);
    auto [h_rahmen, h_baum] = scroll_tree(f_h_->inhalt);
    htree_ = h_baum;
    htree_->setObjectName(QStringLiteral("htree"));
    htree_->setSelectionMode(QAbstractItemView::SingleSelection);
    htree_->setRootIsDecorated(false);
    auto* h_lage = new QVBoxLayout(f_h_->inhalt);
    h_lage->setContentsMargins(0, 0, 0, 0);
    h_lage->addWidget(h_rahmen);

    f_p_ = new Fenster(pw_, QStringLiteral("Positionen"), icons_(QStringLiteral("neu")));
    f_p_->setObjectName(QStringLiteral("f_p"));
    f_p_->setMinimumWidth(500);
    auto [p_rahmen, p_baum] = scroll_tree(f_p_->inhalt);
    ptree_ = p_baum;
    ptree_->setObjectName(QStringLiteral("ptree"));
    ptree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* p_lage = new QVBoxLayout(f_p_->inhalt);
    p_lage->setContentsMargins(0, 0, 0, 0);
    p_lage->setSpacing(4);
    p_lage->addWidget(p_rahmen, 1);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->setSpacing(8);
    b_prozent_ = knopf(f_p_->inhalt, QStringLiteral("Prozent..."), befehl([this] { prozent(); }),
                       icons_(QStringLiteral("prozent")));
    b_prozent_->setObjectName(QStringLiteral("b_prozent"));
    knoepfe->addWidget(b_prozent_);
    knoepfe->addWidget(knopf(f_p_->inhalt, QStringLiteral("Betrag ändern..."),
                             befehl([this] { betrag_bearbeiten(); }),
                             icons_(QStringLiteral("rechner"))));
    knoepfe->addWidget(
        knopf(f_p_->inhalt, QStringLiteral("Zurücksetzen"), befehl([this] { zuruecksetzen(); })));
    // Where the strip is narrow the legend takes a second line, breaking only between its colours
    // (the blanks inside each are fixed).
    auto* legende =
        new QLabel(QStringLiteral("Blau = von Hand · Rot = abweichend · Grau = abgerechnet")
                       .replace(QStringLiteral(" = "), QStringLiteral("\u00a0=\u00a0"))
                       .replace(QStringLiteral("von Hand"), QStringLiteral("von\u00a0Hand")),
                   f_p_->inhalt);
    legende->setObjectName(QStringLiteral("legende"));
    // Plain text, so the legend's characters are never read as rich text.
    legende->setTextFormat(Qt::PlainText);
    legende->setWordWrap(true);
    QPalette lp = legende->palette();
    lp.setColor(QPalette::WindowText, SHADOW);
    legende->setPalette(lp);
    // The legend takes the free room up to the buttons at the right end.
    knoepfe->addWidget(legende, 1);
    knoepfe->addWidget(
        knopf(f_p_->inhalt, QStringLiteral("Alle aufklappen"), befehl([this] { _klappen(true); })));
    knoepfe->addWidget(
        knopf(f_p_->inhalt, QStringLiteral("Alle zuklappen"), befehl([this] { _klappen(false); })));
    p_lage->addLayout(knoepfe);

    pw_->addWidget(f_h_);
    pw_->addWidget(f_p_);
    // The dealer pane keeps its width and any extra width goes to the positions; 310/900 is only
    // the first split, before the saved splitter width (if any) is applied.
    pw_->setStretchFactor(0, 0);
    pw_->setStretchFactor(1, 1);
    pw_->setSizes({310, 900});
    inhalt->layout()->addWidget(tisch);
    // The work area takes all the spare height; the menu, toolbar and status bar keep their
    // natural heights.
    static_cast<QVBoxLayout*>(inhalt->layout())->setStretchFactor(tisch, 1);
}

void App::_tasten() {
    // A key first saves an open inline amount editor (F2 there would otherwise reopen it and drop
    // what was typed); an amount it cannot read keeps the editor open and the key does nothing.
    auto taste = [this](QKeySequence folge, Qt::ShortcutContext kontext, QWidget* eltern,
                        std::function<void()> aktion) {
        // The window is the parent, so each shortcut lives as long as it does.
        auto* k = new QShortcut(folge, eltern);
        k->setContext(kontext);
        connect(k, &QShortcut::activated, this, befehl([this, aktion = std::move(aktion)] {
                    if (edit_ && !_edit_speichern(edit_, 0)) return;
                    aktion();
                }));
    };
    auto global = [&](QKeySequence folge, std::function<void()> aktion) {
        // An ApplicationShortcut fires in any window of the program, but befehl drops it while a
        // dialog is open.
        taste(folge, Qt::ApplicationShortcut, this, std::move(aktion));
    };
    global(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { neu(); });
    global(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { abrechnung_waehlen(); });
    global(QKeySequence(Qt::CTRL | Qt::Key_I), [this] { importieren({}); });
    global(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportieren(); });
    global(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { haendler(); });
    // Selecting the old text means the next letter typed replaces the search instead of extending
    // it.
    global(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        suchfeld_->setFocus(Qt::ShortcutFocusReason);
        suchfeld_->selectAll();
    });
    global(QKeySequence(Qt::Key_F1), [this] { hilfe(); });
    // The Bearbeiten menu's keys act wherever the focus is in the main window, but not in a
    // dialog, whose own widgets keep them (F4 opens a combo box's list).
    taste(QKeySequence(Qt::Key_F2), Qt::WindowShortcut, this, [this] { betrag_bearbeiten(); });
    taste(QKeySequence(Qt::Key_F4), Qt::WindowShortcut, this, [this] { prozent(); });
    // Called after the window-wide keys above exist, so that they are among the keys that get
    // precedence.
    tastenvorrang(this);
    // These fire only while that widget has the focus, and unlike taste they do not save an open
    // amount editor first.
    auto nur_auf = [this](QWidget* ziel, QKeySequence folge, std::function<void()> aktion) {
        auto* k = new QShortcut(folge, ziel);
        k->setContext(Qt::WidgetShortcut);
        connect(k, &QShortcut::activated, this, befehl(std::move(aktion)));
    };
    // Both the main Return key and the keypad Enter open the amount editor.
    nur_auf(ptree_, QKeySequence(Qt::Key_Return), [this] { betrag_bearbeiten(); });
    nur_auf(ptree_, QKeySequence(Qt::Key_Enter), [this] { betrag_bearbeiten(); });
    // Down in the search field goes on into the table, to the rows just found.
    nur_auf(suchfeld_, QKeySequence(Qt::Key_Down), [this] { _in_tabelle(); });
}

// Only std::exception is caught; anything else passes through to the caller.
void App::ausfuehren(const std::function<void()>& befehl) {
    try {
        befehl();
    } catch (const std::exception& e) {
        fehler_melden(e);
    }
}

// The check is made on each call, not when the function is made, so a command built at startup
// still respects dialogs opened later.
std::function<void()> App::befehl(std::function<void()> aktion) {
    return [this, aktion = std::move(aktion)] {
        if (offen() || schliesst_) return;
        ausfuehren(aktion);
    };
}

// The steps run in a fixed order: the observer first, then the log, then the box. If app_dir
// throws, log stays empty and the box names no file.
void App::_fehler_handler(const std::exception& fehler) {
    if (fehler_beobachter) fehler_beobachter(fehler);
    std::filesystem::path log;
    try {
        log = config::app_dir() / config::FEHLER_LOG;
        log_anhaengen(log, fehlerbericht(fehler));
    } catch (...) {
        // A log that cannot be written is skipped.
    }
    // While closing, or while a box is already up (its event loop can run further commands), the
    // error is logged only.
    if (schliesst_ || beendet_ || fehler_sichtbar_) return;
    // One box at a time: an error while the box is open is only logged.
    struct Sichtbar {
        bool& wert;
        // The flag is reset even if gui::fehler throws, so later errors can show a box again.
        explicit Sichtbar(bool& w) : wert(w) { wert = true; }
        ~Sichtbar() { wert = false; }
    } sichtbar(fehler_sichtbar_);
    gui::fehler(
        this, QStringLiteral("Allgemeine Schutzverletzung"),
        QStringLiteral("Im Programm ist ein Fehler aufgetreten:\n\n%1\n\nDetails stehen in %2")
            .arg(q(fehler.what()), pfad_text(log)));
}

// Being noexcept, anything escaping here would end the program, so every step after the handler is
// wrapped.
void App::fehler_melden(const std::exception& fehler) noexcept {
    std::string absturz;
    try {
        _fehler_handler(fehler);
        return;
    } catch (const std::exception& e) {
        absturz = fehlerbericht(e);
    } catch (...) {
        absturz = "unbekannter Fehler\n";
    }
    // The handler itself failed: say so wherever it can still be seen, and go on.
    const std::string text = "Fehler-Handler ist abgestürzt: " + absturz +
                             "beim Behandeln von: " + fehlerbericht(fehler);
    // stderr is used first, as the last place that needs nothing of the program itself.
    std::fprintf(stderr, "%s\n", text.c_str());
    try {
        log_anhaengen(config::app_dir() / config::FEHLER_LOG, text);
    } catch (...) {
    }
    try {
        if (absturz_beobachter) absturz_beobachter(text);
    } catch (...) {
    }
}

// Only windows parented under the App are found; hidden ones are left out.
QList<QWidget*> App::_offene_fenster() const {
    QList<QWidget*> fenster;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isWindow() && w->isVisible()) fenster.append(w);
    return fenster;
}

void App::closeEvent(QCloseEvent* ereignis) {
    // The close is refused here; beenden decides when the window goes, and it does so by hiding it
    // and quitting.
    ereignis->ignore();
    beenden();
}

// The shutdown works in rounds. While windows are open, it closes them and calls itself again
// every 30 ms. schliesst_ stays set meanwhile, so befehl blocks all commands. beendet_ makes every
// later call return at once.
void App::beenden() {
    if (beendet_) return;
    // An open amount editor goes without saving: it must not save on the focus loss to come.
    _edit_schliessen();
    if (Rundgang* tour = _rundgang()) tour->beenden();
    schliesst_ = true;
    schliesst_setzen(true);
    const QList<QWidget*> offen_ = _offene_fenster();
    if (!offen_.isEmpty()) {
        for (auto it = offen_.rbegin(); it != offen_.rend(); ++it) {
            // Closing one window can delete another, so the guarded pointer skips windows already
            // gone.
            QPointer<QWidget> w(*it);
            if (!w) continue;
            if (auto* d = qobject_cast<Dialog*>(w.data()))
                d->destroy();
            else
                w->close();
        }
        QTimer::singleShot(30, this, [this] { beenden(); });
        return;
    }
    beendet_ = true;
    try {
        // value(0) gives 0 if the splitter has no panes, and a saved 0 is not restored at the next
        // start.
        settings_["trenner"] = pw_->sizes().value(0);
        settings_["fenster"] = rahmen_->normale_geometrie().toStdString();
        settings_["maximiert"] = rahmen_->maximiert();
        config::save(settings_);
    } catch (...) {
        // The exit goes on: the geometry is only a convenience.
    }
    try {
        db_->close();
    } catch (...) {
    }
    hide();
    // Quit is queued, so the current call chain unwinds before the event loop ends.
    QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

void App::dragEnterEvent(QDragEnterEvent* ereignis) {
    // Drops are refused while a dialog is open, so nothing can be imported behind it.
    if (ereignis->mimeData()->hasUrls() && !offen()) ereignis->acceptProposedAction();
}

void App::dropEvent(QDropEvent* ereignis) {
    QStringList pfade;
    for (const QUrl& url : ereignis->mimeData()->urls())
        if (url.isLocalFile()) pfade.append(url.toLocalFile());
    // Only local files are imported; a drop of nothing but other URLs does nothing. The command is
    // built and called at once, so its dialog and closing checks apply at the moment of the drop.
    if (!pfade.isEmpty()) befehl([this, pfade] { importieren(pfade); })();
}

}  // namespace kelvaro::gui
