/*
 * Builds the setup wizard's window with its welcome, location, settlement and summary pages, and
 * steps between them. The five pages sit in a stacked widget. _seite_zeigen swaps a freshly built
 * dealer page into index 2 on entry and refills pages 2 to 4 from current state, while the other
 * pages are built once in the constructor and keep their values. _weiter checks the current page
 * and either moves on or, on the last page, hands title, files and tour choice to the base through
 * fertig. Handlers that open a modal box re-check a QPointer to themselves afterwards and stop if
 * the wizard is gone.
 */
#include <kelvaro/gui/dialogs/assistent.h>

#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialogs/assistent_seite.h>
#include <kelvaro/gui/dialogs/einstellungen.h>
#include <kelvaro/gui/dialogs/textliste.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/systemdialoge.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

namespace kelvaro::gui {

namespace {

namespace fs = std::filesystem;

const QString TITEL = QStringLiteral("Kelvaro – Einrichtung");
// Left indent in pixels of the rows that belong under a radio button or checkbox, applied through
// eingerueckt.
constexpr int EINZUG = 22;

// The picture on the left: a teal night with a few stars, a darker strip along the bottom, the
// program icon seven times its size and the product name. Drawn in the coordinates of the whole
// area, border included; the sunken border lies on top.
class Bild final : public QFrame {
  public:
    Bild(QWidget* master, QPixmap icon) : QFrame(master), icon_(std::move(icon)) {
        bildrahmen(this);
        // 150 by HOEHE plus 4 each way, so 154 × 344; paintEvent draws in the coordinates of this
        // whole area.
        setFixedSize(150 + 4, Einrichtungsassistent::HOEHE + 4);
    }

  protected:
    // The inner block ends the QPainter before the base class paints the sunken border, since a
    // widget allows only one active painter and the border must lie on top of the picture.
    void paintEvent(QPaintEvent* ereignis) override {
        {
            QPainter maler(this);
            // The inclusive rectangle reaches x 159 and y 349, past the 154 × 344 widget; the
            // painter clips the excess, so the strip always meets the bottom and right edges.
            maler.fillRect(QRect(QPoint(0, 270), QPoint(159, 349)), QColor(0x00, 0x60, 0x60));
            struct Stern {
                int x, y, groesse;
            };
            for (const Stern s : {Stern{20, 30, 2}, Stern{120, 55, 3}, Stern{35, 120, 2},
                                  Stern{128, 150, 3}, Stern{60, 20, 2}})
                maler.fillRect(s.x, s.y, s.groesse, s.groesse, Qt::white);
            // The icon is centred on (77, 160) by its logical size, which stays correct for an
            // icon with a device pixel ratio above 1.
            const QSizeF groesse = icon_.deviceIndependentSize();
            maler.drawPixmap(QPointF(77 - groesse.width() / 2, 160 - groesse.height() / 2), icon_);
            maler.setFont(FONT_BOLD());
            maler.setPen(Qt::white);
            // A 150 × 30 box from (2, 287), centred on (77, 302), the same horizontal centre as
            // the icon.
            maler.drawText(QRect(77 - 75, 302 - 15, 150, 30), Qt::AlignCenter, qtext(APP_NAME));
        }
        QFrame::paintEvent(ereignis);
    }

  private:
    QPixmap icon_;
};

// A row indented by EINZUG pixels, added to `spalte`.
QHBoxLayout* eingerueckt(QVBoxLayout* spalte) {
    auto* reihe = new QHBoxLayout;
    reihe->setContentsMargins(EINZUG, 0, 0, 0);
    reihe->setSpacing(4);
    spalte->addLayout(reihe);
    return reihe;
}

// Only WindowText of a copy of the palette changes, the role a QLabel draws its text with, so
// other colours stay inherited.
void textfarbe(QWidget* w, const QColor& farbe) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, farbe);
    w->setPalette(p);
}

// A bullet line: punkt("Fertig") gives five spaces, a dash, two spaces and then "Fertig".
QString punkt(const QString& text) {
    return QStringLiteral("     -  ") + text;
}

}  // namespace

namespace assistent_seite {

// Filter string for the file dialog: entries separated by ";;", each with its patterns in
// parentheses.
const QString DATEITYPEN = QStringLiteral(
    "Abrechnungen (CSV, Excel) (*.csv *.xlsx *.xlsm *.xls *.txt);;"
    "Alle Dateien (*.*)");

// Neither margin nor spacing, so the gaps on a page come only from the explicit addSpacing calls
// of zeile and the page builders.
std::pair<QWidget*, QVBoxLayout*> neue_seite(QWidget* stapel) {
    auto* seite = new QWidget(stapel);
    auto* spalte = new QVBoxLayout(seite);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);
    return {seite, spalte};
}

// Wrapping label aligned top left; `abstand` pixels of space follow it in the column.
QLabel* zeile(QVBoxLayout* spalte, const QString& text, std::optional<QColor> farbe, int abstand) {
    QLabel* l = textzeile(spalte->parentWidget(), text);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (farbe) textfarbe(l, *farbe);
    spalte->addWidget(l);
    spalte->addSpacing(abstand);
    return l;
}

QLabel* ueberschrift(QVBoxLayout* spalte, const QString& text) {
    QLabel* l = zeile(spalte, text, std::nullopt, 10);
    l->setFont(FONT_BIG());
    return l;
}

// Puts the list built by textliste_bauen into a column of its own, added to `reihe` with stretch 1
// so that it takes the spare width beside the buttons.
QTreeView* liste(QWidget* master, QHBoxLayout* reihe, TextListe* modell, int zeilen) {
    auto* spalte = new QVBoxLayout;
    spalte->setSpacing(0);
    QTreeView* l = textliste_bauen(master, spalte, modell, zeilen, false, 1);
    l->setHeaderHidden(true);
    l->header()->setStretchLastSection(true);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rahmen = l->parentWidget();
    rahmen->setMinimumWidth(0);
    // The frame holds exactly `zeilen` rows plus its border above and below, e.g. 5 rows give 5 ×
    // zeilenhoehe() + 2 × frameWidth(); more entries scroll vertically.
    rahmen->setFixedHeight(zeilen * zeilenhoehe() + 2 * static_cast<QFrame*>(rahmen)->frameWidth());
    reihe->addLayout(spalte, 1);
    return l;
}

}  // namespace assistent_seite

using namespace assistent_seite;

// ---- window -------------------------------------------------------------------------------------

Einrichtungsassistent::Einrichtungsassistent(App& app)
    : ErgebnisDialog<AssistentErgebnis>(&app, TITEL), app_(app) {
    setObjectName(QStringLiteral("einrichtungsassistent"));
    // The default location shown on page 1 and used when "Auf diesem Computer" is chosen.
    standard_pfad_ = pfad_text(config::app_dir() / config::DB_DATEI);

    auto* koerper = new QHBoxLayout;
    koerper->setContentsMargins(10, 10, 10, 10);
    koerper->setSpacing(14);
    koerper->addWidget(new Bild(this, app_.icons()(QStringLiteral("app"), 7)), 0, Qt::AlignTop);
    stapel_ = new QStackedWidget(this);
    stapel_->setObjectName(QStringLiteral("seiten"));
    // Fixed, so that a page's content never resizes the window as the pages change.
    stapel_->setFixedSize(BREITE, HOEHE);
    koerper->addWidget(stapel_, 0, Qt::AlignTop);
    hauptlayout()->addLayout(koerper);
    hauptlayout()->addWidget(trenner(this, false));

    auto* knoepfe = new QHBoxLayout;
    knoepfe->setContentsMargins(10, 10, 10, 10);
    knoepfe->setSpacing(0);
    knoepfe->addStretch(1);
    zurueck_ = knopf(
        this, QStringLiteral("< Zurück"), [this] { _zurueck(); }, {}, 10);
    zurueck_->setObjectName(QStringLiteral("zurueck"));
    weiter_ = knopf(
        this, QStringLiteral("Weiter >"), [this] { _weiter(); }, {}, 10);
    weiter_->setObjectName(QStringLiteral("weiter"));
    // "Weiter >" is the default button, and _seite_zeigen puts the focus on it on every page but
    // the dealer page.
    weiter_->setDefault(true);
    auto* abbrechen_knopf = knopf(
        this, QStringLiteral("Abbrechen"), [this] { abbrechen(); }, {}, 10);
    abbrechen_knopf->setObjectName(QStringLiteral("abbrechen"));
    knoepfe->addWidget(zurueck_);
    knoepfe->addWidget(weiter_);
    knoepfe->addSpacing(10);
    knoepfe->addWidget(abbrechen_knopf);
    hauptlayout()->addLayout(knoepfe);

    stapel_->addWidget(_willkommen());
    stapel_->addWidget(_speicherort());
    // Keeps index 2 taken so that pages 3 and 4 keep their indices; _seite_zeigen replaces this
    // placeholder.
    stapel_->addWidget(new QWidget(stapel_));  // the dealer page, built when shown
    stapel_->addWidget(_abrechnung_seite());
    stapel_->addWidget(_fertig_seite());

    // Return is routed to _return, which decides whether it advances.
    return_taste([this] { _return(); });
    // Showing page 0 through _seite_zeigen also sets the buttons, title and focus.
    _seite_zeigen(0);
}

Einrichtungsassistent::~Einrichtungsassistent() = default;

std::optional<AssistentErgebnis> Einrichtungsassistent::zeigen(QWidget* fokus) {
    // Without `fokus` the keyboard focus starts on "Weiter >".
    return ErgebnisDialog<AssistentErgebnis>::zeigen(fokus ? fokus : weiter_);
}

void Einrichtungsassistent::_seite_zeigen(int nr) {
    // The dealer page is built anew each time it is entered and dropped when it is left.
    QWidget* alt = stapel_->widget(2);
    // The slot is replaced on entering page 2 and on leaving it (the slot then holds
    // haendler_seite_); any other step leaves the placeholder alone.
    if (nr == 2 || alt == haendler_seite_) {
        // Inserting at 2 pushes the old widget to 3, so it is removed after the insert and the
        // later pages return to their indices.
        stapel_->insertWidget(2, nr == 2 ? _haendler_seite() : new QWidget(stapel_));
        stapel_->removeWidget(alt);
        alt->hide();
        // Deletion is deferred to the event loop; the QPointer members pointing into the old page
        // become null once it is destroyed.
        alt->deleteLater();
    }
    nr_ = nr;
    // Pages 2 to 4 are refilled from current state on each entry, so the summary counts dealers
    // added meanwhile and the file list shows dateien_.
    if (nr == 2) _haendler_laden();
    if (nr == 3) _dateien_laden();
    if (nr == 4) _fertig_laden();
    stapel_->setCurrentIndex(nr);

    zurueck_->setEnabled(nr > 0);
    // Only on the last page, index 4, the button reads "Fertig stellen", and _weiter then finishes
    // instead of moving on.
    weiter_->setText(nr == SEITEN - 1 ? QStringLiteral("Fertig stellen")
                                      : QStringLiteral("Weiter >"));
    if (titelleiste())
        titelleiste()->set_titel(
            QStringLiteral("%1 (Schritt %2 von %3)").arg(TITEL).arg(nr + 1).arg(SEITEN));
    if (nr == 2)
        name_->setFocus(Qt::OtherFocusReason);
    else
        weiter_->setFocus(Qt::OtherFocusReason);
}

void Einrichtungsassistent::_weiter() {
    // The checks may open message boxes, during which the wizard can be destroyed.
    const QPointer<Einrichtungsassistent> selbst(this);
    bool gut = true;
    if (nr_ == 1) gut = _speicherort_pruefen();
    if (nr_ == 2) gut = _haendler_pruefen();
    if (nr_ == 3) gut = _abrechnung_pruefen();
    // Stops when a check fails, the wizard is gone, or it is already closing; pages 0 and 4 have
    // no check and always pass.
    if (!gut || !selbst || schliesst()) return;
    if (nr_ < SEITEN - 1) {
        _seite_zeigen(nr_ + 1);
        return;
    }
    // Without a settlement, title and files go back empty, as AssistentErgebnis expects; the tour
    // choice is passed in either case.
    const bool abrechnung = abrechnung_->isChecked();
    fertig({abrechnung ? titel_->text().trimmed().toStdString() : std::string(),
            abrechnung ? dateien_ : QStringList(), rundgang_->isChecked()});
}

void Einrichtungsassistent::_zurueck() {
    if (nr_ > 0) _seite_zeigen(nr_ - 1);
}

void Einrichtungsassistent::abbrechen() {
    // While a box opened from the wizard is open, the base brings it forward.
    if (oberstes() != this) {
        Dialog::abbrechen();
        return;
    }
    const QPointer<Einrichtungsassistent> selbst(this);
    // The last argument makes "Nein" the default answer.
    const bool ja = frage(this, QStringLiteral("Einrichtung abbrechen"),
                          QStringLiteral("Möchten Sie die Einrichtung wirklich abbrechen?\n\n"
                                         "Bereits angelegte Händler bleiben gespeichert. Den "
                                         "Assistenten finden Sie jederzeit unter  ?  >  "
                                         "Einrichtungs-Assistent."),
                          QStringLiteral("Ja"), QStringLiteral("Nein"), false);
    // Cancels only when the wizard survived the question and the answer was yes.
    if (selbst && ja) Dialog::abbrechen();
}

// Return goes forward, but not out of a single-line field (there it would end an entry); the two
// number choosers are the exception.
void Einrichtungsassistent::_return() {
    QWidget* fokus = QApplication::focusWidget();
    if (auto* feld = qobject_cast<QLineEdit*>(fokus)) {
        // The line edit of an editable combobox has the combobox as parent; in any other
        // single-line field Return does nothing, while in the edit part of fn_ or vf_ it advances.
        auto* box = qobject_cast<QComboBox*>(feld->parentWidget());
        if (!box || (box != fn_ && box != vf_)) return;
    }
    _weiter();
}

// ---- page 0: welcome ----------------------------------------------------------------------------

QWidget* Einrichtungsassistent::_willkommen() {
    auto [seite, spalte] = neue_seite(stapel_);
    ueberschrift(spalte, QStringLiteral("Willkommen bei %1!").arg(qtext(APP_NAME)));
    zeile(spalte,
          QStringLiteral("Dieser Assistent richtet das Programm in wenigen Schritten ein:"));
    zeile(spalte, punkt(QStringLiteral("Speicherort der Daten festlegen")));
    zeile(spalte, punkt(QStringLiteral("Unterhändler mit ihren Kennungen anlegen")));
    zeile(spalte, punkt(QStringLiteral("die erste Abrechnung anlegen und Dateien importieren")));
    zeile(spalte, QStringLiteral("\nDanach zeigt Ihnen ein kurzer Rundgang, wo Sie was finden.\n\n"
                                 "Alle Angaben lassen sich später jederzeit ändern."));
    zeile(spalte, QStringLiteral("Klicken Sie auf „Weiter“, um fortzufahren."), NAVY);
    spalte->addStretch(1);
    return seite;
}

// ---- page 1: database location ------------------------------------------------------------------

QWidget* Einrichtungsassistent::_speicherort() {
    auto [seite, spalte] = neue_seite(stapel_);
    ueberschrift(spalte, QStringLiteral("Wo sollen die Daten gespeichert werden?"));
    zeile(spalte, QStringLiteral("In der Datenbank liegen Ihre Händler, die Auszahlungsregeln und "
                                 "alle Abrechnungen mit Ihren Änderungen."));
    db_standard_ = new QRadioButton(QStringLiteral("Auf diesem Computer (empfohlen)"), seite);
    db_standard_->setObjectName(QStringLiteral("db_standard"));
    spalte->addWidget(db_standard_, 0, Qt::AlignLeft);
    // The default path is shown greyed under its radio button, for information only.
    QLabel* standard = textzeile(seite, standard_pfad_, QStringLiteral("standard_pfad"));
    textfarbe(standard, SHADOW);
    eingerueckt(spalte)->addWidget(standard, 1);
    spalte->addSpacing(10);
    db_eigen_ = new QRadioButton(
        QStringLiteral("An einem eigenen Ort, z. B. auf einem Netzlaufwerk:"), seite);
    db_eigen_->setObjectName(QStringLiteral("db_eigen"));
    spalte->addWidget(db_eigen_, 0, Qt::AlignLeft);
    QHBoxLayout* reihe = eingerueckt(spalte);
    // The field starts with the path of the database currently open.
    db_pfad_ = new QLineEdit(pfad_text(app_.db().path()), seite);
    db_pfad_->setObjectName(QStringLiteral("db_pfad"));
    reihe->addWidget(db_pfad_, 1);
    auto* suchen = knopf(seite, QStringLiteral("Durchsuchen..."), [this] { _durchsuchen(); });
    suchen->setObjectName(QStringLiteral("durchsuchen"));
    reihe->addWidget(suchen);
    // The page is narrower than the settings: the example goes on a line of its own, whole.
    QLabel* server =
        textzeile(seite, QString::fromUtf8(SERVER_HINWEIS)
                             .replace(QStringLiteral(", z. B. "), QStringLiteral(",\nz. B. ")));
    textfarbe(server, SHADOW);
    eingerueckt(spalte)->addWidget(server, 1);
    spalte->addSpacing(6);
    zeile(spalte,
          QStringLiteral("\nTipp: Auf einem Netzlaufwerk können mehrere PCs dieselben Händler "
                         "nutzen – bitte aber nicht gleichzeitig damit arbeiten."),
          SHADOW);
    spalte->addStretch(1);

    (config::lies_text(app_.settings(), "db_pfad") ? db_eigen_ : db_standard_)->setChecked(true);
    connect(db_standard_, &QRadioButton::toggled, this, [this](bool an) {
        // Choosing the default writes the default path into the field; the radio buttons share a
        // parent, so checking one unchecks the other.
        if (an) db_pfad_->setText(standard_pfad_);
    });
    // Only typing (textEdited) selects the own location; the setText calls above do not trigger
    // it.
    connect(db_pfad_, &QLineEdit::textEdited, this, [this] { db_eigen_->setChecked(true); });
    return seite;
}

void Einrichtungsassistent::_durchsuchen() {
    const QPointer<Einrichtungsassistent> selbst(this);
    const QString pfad = systemdialoge().datei_oder_neu(
        this, QStringLiteral("Speicherort der Datenbank"), qtext(config::DB_DATEI),
        QStringLiteral("Datenbank (*.db);;Alle Dateien (*.*)"), QStringLiteral("db"));
    // An empty result leaves field and choice unchanged.
    if (!selbst || pfad.isEmpty()) return;
    db_pfad_->setText(pfad);
    db_eigen_->setChecked(true);
}

bool Einrichtungsassistent::_speicherort_pruefen() {
    const bool eigen = db_eigen_->isChecked();
    // With the default chosen, the text in the field is ignored.
    const QString ziel = eigen ? db_pfad_->text().trimmed() : standard_pfad_;
    const QString titel = QStringLiteral("Speicherort");
    if (ziel.isEmpty()) {
        warnung(this, titel, QStringLiteral("Bitte einen Speicherort angeben."));
        return false;
    }
    // The same path as the open database needs no switch, so going back and forward again does not
    // reopen it.
    if (gleicher_pfad(qpfad(ziel), app_.db().path())) return true;
    try {
        // The default location is passed as nullopt, an own location as its path; the switch takes
        // effect here, before the next page.
        app_.db_wechseln(eigen ? std::optional(qpfad(ziel)) : std::nullopt);
    } catch (const std::exception& e) {
        // A server's database is opened, never created here.
        fehler(this, titel,
               (ist_server_pfad(qpfad(ziel))
                    ? QStringLiteral("Die Datenbank konnte nicht geöffnet werden:\n")
                    : QStringLiteral("Die Datenbank konnte nicht angelegt werden:\n")) +
                   QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// ---- page 3: first settlement -------------------------------------------------------------------

QWidget* Einrichtungsassistent::_abrechnung_seite() {
    auto [seite, spalte] = neue_seite(stapel_);
    ueberschrift(spalte, QStringLiteral("Die erste Abrechnung"));
    zeile(spalte,
          QStringLiteral("Pro Abrechnungszeitraum (meist ein Monat) legen Sie eine Abrechnung an "
                         "und importieren dort alle Dateien dieses Zeitraums – z. B. alle "
                         "freenet-Wochenlisten und die Vodafone-Datei."));
    abrechnung_ = new QCheckBox(QStringLiteral("Jetzt eine Abrechnung anlegen"), seite);
    abrechnung_->setObjectName(QStringLiteral("abrechnung"));
    abrechnung_->setChecked(true);
    spalte->addWidget(abrechnung_, 0, Qt::AlignLeft);
    spalte->addSpacing(4);

    QHBoxLayout* reihe = eingerueckt(spalte);
    reihe->addWidget(textzeile(seite, QStringLiteral("Bezeichnung:")));
    const QDate heute = QDate::currentDate();
    // The title field starts with a suggestion built from the current year and month.
    titel_ = new QLineEdit(_vorschlag_titel(heute.year(), heute.month()), seite);
    titel_->setObjectName(QStringLiteral("titel"));
    // Room for 28 characters plus 10 pixels.
    titel_->setFixedWidth(zeichenbreite(titel_, 28) + 10);
    reihe->addWidget(titel_);
    reihe->addStretch(1);
    spalte->addSpacing(6);
    eingerueckt(spalte)->addWidget(
        textzeile(seite, QStringLiteral("Diese Dateien gleich importieren (optional):")));
    spalte->addSpacing(2);

    QHBoxLayout* unten = eingerueckt(spalte);
    // One column, the file name; each row's key is the full path.
    datei_modell_ = new TextListe(this, {{QString(), 100}});
    datei_liste_ = liste(seite, unten, datei_modell_, 5);
    datei_liste_->setObjectName(QStringLiteral("dateien"));
    auto* knoepfe = new QVBoxLayout;
    knoepfe->setSpacing(4);
    auto* dazu = knopf(
        seite, QStringLiteral("Hinzufügen..."), [this] { _dateien_dazu(); }, {}, 11);
    dazu->setObjectName(QStringLiteral("dateien_dazu"));
    auto* weg = knopf(
        seite, QStringLiteral("Entfernen"), [this] { _datei_entfernen(); }, {}, 11);
    weg->setObjectName(QStringLiteral("datei_entfernen"));
    knoepfe->addWidget(dazu);
    knoepfe->addWidget(weg);
    knoepfe->addStretch(1);
    unten->addLayout(knoepfe);
    spalte->addStretch(1);

    // The list's frame is disabled rather than the list itself; the checkbox starts checked, so
    // everything starts enabled.
    abrechnung_teile_ = {titel_, datei_liste_->parentWidget(), dazu, weg};
    connect(abrechnung_, &QCheckBox::toggled, this, [this](bool an) {
        for (QWidget* w : abrechnung_teile_) w->setEnabled(an);
    });
    return seite;
}

void Einrichtungsassistent::_dateien_laden() {
    std::vector<TextListe::Zeile> zeilen;
    // Rows show only the file name, keyed by the full path, so two files of the same name in
    // different folders look alike but are removed separately.
    for (const QString& pfad : dateien_) zeilen.push_back({pfad, {QFileInfo(pfad).fileName()}});
    datei_modell_->setzen(std::move(zeilen));
}

void Einrichtungsassistent::_dateien_dazu() {
    const QPointer<Einrichtungsassistent> selbst(this);
    const QStringList pfade = systemdialoge().dateien_oeffnen(
        this, QStringLiteral("Dateien zum Import wählen"), QString(), DATEITYPEN);
    if (!selbst) return;
    // Paths already in the list are skipped and new ones appended in order; a cancelled dialog
    // gives an empty list and only reloads.
    for (const QString& pfad : pfade)
        if (!dateien_.contains(pfad)) dateien_ << pfad;
    _dateien_laden();
}

void Einrichtungsassistent::_datei_entfernen() {
    const std::vector<int> gewaehlt = gewaehlte_zeilen(datei_liste_);
    if (gewaehlt.empty()) return;
    // Only the first selected row is removed, found through its key, the full path.
    dateien_.removeAll(datei_modell_->zeile(gewaehlt.front()).schluessel.toString());
    _dateien_laden();
}

bool Einrichtungsassistent::_abrechnung_pruefen() {
    // Passes when no settlement is wanted or the title has text after trimming; a title of blanks
    // fails.
    if (!abrechnung_->isChecked() || !titel_->text().trimmed().isEmpty()) return true;
    warnung(this, QStringLiteral("Abrechnung"),
            QStringLiteral("Bitte eine Bezeichnung eingeben, z. B. „Oktober 2026“."));
    return false;
}

// ---- page 4: summary ----------------------------------------------------------------------------

QWidget* Einrichtungsassistent::_fertig_seite() {
    auto [seite, spalte] = neue_seite(stapel_);
    ueberschrift(spalte, QStringLiteral("Fertig!"));
    zeile(spalte, QStringLiteral("%1 ist eingerichtet.").arg(qtext(APP_NAME)));
    // The dealer count and the settlement line start empty and are filled by _fertig_laden on each
    // entry.
    anzahl_haendler_ = zeile(spalte, QString());
    anzahl_haendler_->setObjectName(QStringLiteral("anzahl_haendler"));
    abrechnung_punkt_ = zeile(spalte, QString());
    abrechnung_punkt_->setObjectName(QStringLiteral("abrechnung_punkt"));
    zeile(spalte, QStringLiteral("\nSo geht es danach jeden Monat weiter:\n"
                                 "     Neu  >  Import  >  prüfen & anpassen  >  Export"));
    spalte->addSpacing(12 - 6);
    rundgang_ = new QCheckBox(QStringLiteral("Kurzen Rundgang durch das Programm starten"), seite);
    rundgang_->setObjectName(QStringLiteral("rundgang"));
    rundgang_->setChecked(true);
    spalte->addWidget(rundgang_, 0, Qt::AlignLeft);
    spalte->addSpacing(6);
    zeile(spalte, QStringLiteral("\nKlicken Sie auf „Fertig stellen“."), NAVY);
    spalte->addStretch(1);
    return seite;
}

void Einrichtungsassistent::_fertig_laden() {
    anzahl_haendler_->setText(
        punkt(QStringLiteral("%1 Händler angelegt").arg(app_.db().haendler_liste().size())));
    const bool abrechnung = abrechnung_->isChecked();
    // Without a settlement its line is left out.
    abrechnung_punkt_->setVisible(abrechnung);
    abrechnung_punkt_->clear();
    if (!abrechnung) return;
    QString text = QStringLiteral("Abrechnung „%1“").arg(titel_->text().trimmed());
    // With title "Oktober 2026" and two files this gives "Abrechnung „Oktober 2026“ mit 2
    // Datei(en)", then bulleted by punkt.
    text += dateien_.isEmpty() ? QStringLiteral(" (noch ohne Dateien)")
                               : QStringLiteral(" mit %1 Datei(en)").arg(dateien_.size());
    abrechnung_punkt_->setText(punkt(text));
}

}  // namespace kelvaro::gui
