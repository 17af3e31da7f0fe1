/*
 * Manages dealers in a dialog that reads and writes the database directly. The left list shows
 * every dealer from `db_`. Selecting one loads him through `_auswahl` into the form on the right:
 * master data, identifiers, bonus scale and percentage rules. `geladen_` is a snapshot of the form
 * taken after every load. Comparing the live form with it tells `_verlassen_erlaubt` whether to
 * ask "speichern?" before switching dealers, starting a new one or closing. `laedt_` stops
 * selection changes made by the code from being handled as user clicks. Every write to the
 * database sets the shared `geaendert_` flag that `zeigen` returns.
 */
#include <kelvaro/gui/dialogs/haendler.h>

#include <kelvaro/gui/dialogs/staffel.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer.h>
#include <kelvaro/money.h>
#include <kelvaro/regeln.h>
#include <kelvaro/text.h>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace kelvaro::gui {

namespace {

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

int zeichen(const QWidget* w, int anzahl) {
    // The width of `anzahl` zero digits in the widget's own font, without any margin.
    return w->fontMetrics().horizontalAdvance(u'0') * anzahl;
}

// The text area of an entry `anzahl` characters wide, plus frame and inner margins.
int feldbreite(const QWidget* w, int anzahl) {
    return zeichen(w, anzahl) + 10;
}

QLabel* beschriftung(QWidget* master, const QString& text) {
    auto* l = new QLabel(text, master);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit* eintrag(QWidget* master, const QString& name) {
    auto* e = new QLineEdit(master);
    e->setObjectName(name);
    return e;
}

void textfarbe(QWidget* w, const QColor& farbe) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, farbe);
    w->setPalette(p);
}

// A percentage as the form shows it: "100", "85,5", "0".
QString prozent_text(double p) {
    // Strips a trailing " %" so the value fits the field with its unit label beside it. Text
    // without that ending is returned as is. `_speichern` compares field texts with this same
    // function.
    std::string t = fmt_percent(p);
    if (t.ends_with(" %")) t.resize(t.size() - 2);
    return q(t);
}

const Kennung& caps_kennung() {
    // Built once and reused. It marks the capital-letters rule, which the form shows as a checkbox
    // rather than as a row in the identifier list.
    static const Kennung k{std::string(CAPS_ANBIETER), std::string(CAPS_WERT)};
    return k;
}

// The columns of the three lists.
enum class HaendlerSpalte { name };
enum class KennungSpalte { anbieter, wert };
enum class RegelSpalte { provisionsart, auszahlung };

// A table in a scroll frame, one row selectable, `zeilen` rows high and higher with the window.
QTreeView* liste_bauen(QWidget* master, QVBoxLayout* ziel, int zeilen, const QString& name,
                       QAbstractItemModel* modell, bool mit_kopf) {
    // Configures the scroll frame and tree from `scroll_tree` for single-row selection, read-only
    // use and a flat table.
    auto [rahmen, tree] = scroll_tree(master);
    tree->setObjectName(name);
    tree->setModel(modell);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->header()->setSectionsMovable(false);
    tree->setHeaderHidden(!mit_kopf);
    const int kopf = mit_kopf ? tree->header()->sizeHint().height() : 0;
    // Minimum height: `zeilen` rows, the header only when shown, the horizontal scroll bar and
    // both frame edges. For example, 3 rows of 18 pixels with a 20-pixel header, a 16-pixel bar
    // and a 1-pixel frame give 54 + 20 + 16 + 2 = 92.
    rahmen->setMinimumHeight(zeilen * zeilenhoehe() + kopf +
                             tree->horizontalScrollBar()->sizeHint().height() +
                             2 * rahmen->frameWidth());
    // Stretch factor 1 lets the list take any extra height its layout gets.
    ziel->addWidget(rahmen, 1);
    return tree;
}

// The form in the scroll area. Its lists are as high as their rows ask (3 rows) and grow with
// the window from there: a list's own preferred height is not asked for, so the form scrolls
// only on a screen too low for that.
class Formularflaeche final : public QWidget {
  public:
    using QWidget::QWidget;
    // Reports its minimum height for every width, so the scroll area sizes the form to that and
    // not to a larger preferred height.
    int heightForWidth(int) const override { return minimumSizeHint().height(); }
};

// The scrolled part of the dialog: as large as its form needs, so that the dialog opens without
// scroll bars wherever the screen allows; lower screens scroll it.
class Rollbereich final : public QScrollArea {
  public:
    explicit Rollbereich(QWidget* master) : QScrollArea(master) {
        setFrameShape(QFrame::NoFrame);
        // The form is resized with the area. The area has no frame and uses the window background,
        // so it blends in with the dialog.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setBackgroundRole(QPalette::Window);
        viewport()->setBackgroundRole(QPalette::Window);
    }
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        // Preferred size: the form's preferred width plus room for a vertical scroll bar, and its
        // full minimum height, so the dialog asks for enough height to show the form unscrolled.
        const int breite = widget()->sizeHint().width();
        return {breite + verticalScrollBar()->sizeHint().width(),
                widget()->minimumSizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        if (!widget()) return QScrollArea::minimumSizeHint();
        // The full width (a vertical scroll bar is enough), height for a few rows.
        return {widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(), 160};
    }
};

}  // namespace

// The rows of one of the dialog's lists: texts per column and an id per row. It holds what the
// dialog hands it and never reads the database.
class HaendlerDialog::Tabelle final : public QAbstractTableModel {
  public:
    struct Spalte {
        QString kopf;
        Qt::Alignment ausrichtung = Qt::AlignLeft;
    };
    struct Zeile {
        std::int64_t id;
        QStringList texte;
    };

    Tabelle(QObject* parent, std::vector<Spalte> spalten)
        : QAbstractTableModel(parent), spalten_(std::move(spalten)) {}

    // A full model reset, so the view drops its selection. Callers set `laedt_` around this where
    // a selection signal would otherwise trigger `_wechseln`.
    void setzen(std::vector<Zeile> zeilen) {
        beginResetModel();
        zeilen_ = std::move(zeilen);
        endResetModel();
    }

    // `at()` throws for a row outside the current rows.
    std::int64_t id(int zeile) const { return zeilen_.at(static_cast<std::size_t>(zeile)).id; }

    // The row of an id, or -1.
    int zeile_von(std::int64_t id) const {
        // Linear search. A list holds at most the stored dealers, identifiers or rules.
        for (std::size_t i = 0; i < zeilen_.size(); ++i)
            if (zeilen_[i].id == id) return static_cast<int>(i);
        return -1;
    }

    int rowCount(const QModelIndex& eltern = {}) const override {
        return eltern.isValid() ? 0 : static_cast<int>(zeilen_.size());
    }
    int columnCount(const QModelIndex& eltern = {}) const override {
        return eltern.isValid() ? 0 : static_cast<int>(spalten_.size());
    }

    QVariant data(const QModelIndex& index, int rolle) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const auto& zeile = zeilen_[static_cast<std::size_t>(index.row())];
        switch (rolle) {
            case Qt::DisplayRole:
                // `value()` returns an empty text for a column with no entry in `texte`.
                return zeile.texte.value(index.column());
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(
                    spalten_[static_cast<std::size_t>(index.column())].ausrichtung |
                    Qt::AlignVCenter);
            case Qt::UserRole:
                return QVariant::fromValue(zeile.id);
            default:
                return {};
        }
    }

    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override {
        if (richtung != Qt::Horizontal || abschnitt < 0 ||
            abschnitt >= static_cast<int>(spalten_.size()))
            return {};
        const auto& spalte = spalten_[static_cast<std::size_t>(abschnitt)];
        if (rolle == Qt::DisplayRole) return spalte.kopf;
        if (rolle == Qt::TextAlignmentRole)
            return QVariant::fromValue(spalte.ausrichtung | Qt::AlignVCenter);
        return {};
    }

  private:
    std::vector<Spalte> spalten_;
    std::vector<Zeile> zeilen_;
};

HaendlerDialog::HaendlerDialog(QWidget* master, Datenbank& db,
                               std::optional<std::int64_t> auswahl_id,
                               std::optional<Kennung> neue_kennung)
    : Dialog(master, QStringLiteral("Händler verwalten"), true), db_(db) {
    setObjectName(QStringLiteral("haendler_dialog"));
    // Widgets must exist before the list is loaded, because `_liste_laden` fills the form.
    _bauen();
    _liste_laden(auswahl_id);
    if (neue_kennung) {
        // `_neu` clears the selection and form first. The given identifier is then added on top of
        // the empty new-dealer form.
        _neu();
        // The capital-letters identifier goes to its checkbox, with id 0 so that any other owner
        // disables it. Every other identifier becomes the only row of the list.
        if (*neue_kennung == caps_kennung()) {
            _caps_einstellen(0, true);
        } else {
            _kennungen = {*neue_kennung};
            _kennungen_zeigen();
        }
        // The identifier given is the starting point, not input typed by the user.
        geladen_ = _formular();
    }
}

HaendlerDialog::~HaendlerDialog() = default;

QSize HaendlerDialog::sizeHint() const {
    // The dialog asks for at least 660 × 560 pixels, or more if its layout needs it.
    return Dialog::sizeHint().expandedTo(QSize(660, 560));
}

bool HaendlerDialog::zeigen(QWidget* fokus) {
    // The flag outlives the dialog, which is gone when the wait ends.
    const std::shared_ptr<bool> ergebnis = geaendert_;
    // A zero-delay timer runs `_passend` only once the event loop is running, that is after the
    // dialog is shown and laid out.
    QTimer::singleShot(0, this, [this] { _passend(); });
    zeigen_und_warten(fokus ? fokus : name_);
    // Read through the shared pointer, because `this` may no longer exist here.
    return *ergebnis;
}

void HaendlerDialog::abbrechen() {
    // While `box_vorn()` reports true, closing is ignored.
    if (box_vorn()) return;
    if (_verlassen_erlaubt()) destroy();
}

void HaendlerDialog::_passend() {
    // The scale text wraps by the width the form finally has: the form's height is known only
    // once the dialog is shown. Where the screen has room, the dialog grows so that nothing
    // scrolls; the buttons stay in view either way.
    const int fehlt = rollbereich_->widget()->height() - rollbereich_->viewport()->height();
    if (fehlt <= 0 || !screen()) return;
    const QRect rahmen = frameGeometry();
    // The frame, grown at the bottom by the missing height, is handed with the screen's available
    // area to `in_bildschirm`. The dialog then grows only by as much as the returned rectangle is
    // taller than the old frame, and moves to its top left.
    const QRect ziel =
        in_bildschirm(rahmen.adjusted(0, 0, 0, fehlt), screen()->availableGeometry());
    resize(width(), height() + ziel.height() - rahmen.height());
    move(ziel.topLeft());
}

bool HaendlerDialog::ungespeichert() const {
    // Unsaved means any field, tick, identifier or own scale differs from the snapshot of the last
    // load or save.
    return _formular() != geladen_;
}

HaendlerDialog::Formular HaendlerDialog::_formular() const {
    Formular f;
    // The seven texts are taken raw, not stripped. Adding or removing a space counts as a change.
    f.texte = {name_->text(),
               ansprechpartner_->text(),
               email_->text(),
               standard_prozent_->text(),
               airtime_prozent_->text(),
               notiz_->toPlainText(),
               kennung_wert_->text()};
    f.aktiv = aktiv_->isChecked();
    f.caps = caps_->isChecked();
    f.kennungen = _kennungen;
    // The scale enters the comparison only while "Eigene Staffel" is chosen, so switching to the
    // standard scale differs from a stored own scale.
    if (staffel_eigen_->isChecked()) f.staffel = _eigene_staffel.value_or(Staffel{});
    return f;
}

bool HaendlerDialog::_verlassen_erlaubt() {
    if (!ungespeichert()) return true;
    const bool gespeichert = aktuell_ && aktuell_->id != 0;
    // A stored dealer is named by his stored name, a new one by the typed name. With neither, the
    // text "neuer Händler" is used.
    QString name = gespeichert ? q(aktuell_->name) : q(text::strip(name_->text().toStdString()));
    if (name.isEmpty()) name = QStringLiteral("neuer Händler");
    const QPointer<HaendlerDialog> selbst(this);
    const std::optional<bool> speichern = frage_mit_abbrechen(
        this, QStringLiteral("Händler"), QStringLiteral("Änderungen an „%1“ speichern?").arg(name));
    // The dialog may have been closed meanwhile (the main window shut down).
    if (!selbst || !speichern) return false;
    // "No" discards the changes and lets the caller go on.
    if (!*speichern) return true;
    _speichern();
    // A refused save (a warning was shown) keeps the form and its input.
    return selbst && !ungespeichert();
}

void HaendlerDialog::_wechseln() {
    // The target is read before asking, because answering may save and reload the list, which
    // changes the selection.
    const auto ziel = _gewaehlt();
    const QPointer<HaendlerDialog> selbst(this);
    const bool weiter = _verlassen_erlaubt();
    if (!selbst) return;
    if (!weiter) {
        // The input stays, and so does the dealer it belongs to in the list.
        const int zeile =
            aktuell_ && aktuell_->id != 0 ? liste_modell_->zeile_von(aktuell_->id) : -1;
        // Restoring the old selection under `laedt_` keeps `selectionChanged` from calling
        // `_wechseln` again. A new, unsaved dealer has no row, so the selection is cleared
        // instead.
        laedt_ = true;
        if (zeile >= 0)
            liste_->selectionModel()->setCurrentIndex(
                liste_modell_->index(zeile, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            liste_->selectionModel()->clear();
        laedt_ = false;
        return;
    }
    // Saving reloads the list: the chosen dealer is looked up again by his id.
    if (ziel) _liste_laden(ziel);
}

// ---- layout ---------------------------------------------------------------------------------

void HaendlerDialog::_bauen() {
    auto* koerper = new QWidget(this);
    auto* spalten = new QVBoxLayout(koerper);
    spalten->setContentsMargins(8, 8, 8, 8);
    spalten->setSpacing(0);
    auto* oben = new QHBoxLayout;
    oben->setSpacing(0);

    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    links->addWidget(beschriftung(koerper, QStringLiteral("Händler:")));
    liste_modell_ = new Tabelle(this, {{QString()}});
    // The dealer list has one column without a heading and is 16 rows high.
    liste_ =
        liste_bauen(koerper, links, 16, QStringLiteral("haendler_liste"), liste_modell_, false);
    liste_->setColumnWidth(static_cast<int>(HaendlerSpalte::name), 190);
    // Frame width = the 190-pixel column, the vertical scroll bar and both frame edges. The list
    // therefore keeps that width while the form takes the rest.
    liste_->parentWidget()->setFixedWidth(
        190 + liste_->verticalScrollBar()->sizeHint().width() +
        2 * static_cast<QFrame*>(liste_->parentWidget())->frameWidth());
    connect(liste_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!laedt_) _wechseln();
    });
    links->addSpacing(6);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->setSpacing(4);
    auto* neu = knopf(
        koerper, QStringLiteral("Neu"),
        [this] {
            // "Neu" discards nothing without asking: an answer of Cancel keeps the current form.
            if (_verlassen_erlaubt()) _neu();
        },
        {}, 8);
    neu->setObjectName(QStringLiteral("neu"));
    auto* loeschen = knopf(
        koerper, QStringLiteral("Löschen"), [this] { _loeschen(); }, {}, 8);
    loeschen->setObjectName(QStringLiteral("loeschen"));
    knoepfe->addWidget(neu);
    knoepfe->addWidget(loeschen);
    knoepfe->addStretch(1);
    links->addLayout(knoepfe);
    oben->addLayout(links);
    oben->addSpacing(10);

    // The form scrolls where the screen is too low for it; the buttons below stay in view.
    auto* rollbereich = new Rollbereich(koerper);
    rollbereich_ = rollbereich;
    rollbereich->setObjectName(QStringLiteral("formular"));
    auto* formular = new Formularflaeche(rollbereich);
    auto* rechts = new QVBoxLayout(formular);
    rechts->setContentsMargins(0, 0, 0, 0);
    rechts->setSpacing(8);
    rechts->addWidget(_stammdaten());
    rechts->addWidget(_kennungen_gruppe(), 1);
    rechts->addWidget(_staffel_gruppe());
    rechts->addWidget(_regeln_gruppe(), 1);
    rollbereich->setWidget(formular);
    oben->addWidget(rollbereich, 1);
    spalten->addLayout(oben, 1);

    spalten->addSpacing(8);
    auto* unten = new QHBoxLayout;
    unten->setSpacing(0);
    unten->addStretch(1);
    auto* speichern = knopf(
        koerper, QStringLiteral("Speichern"), [this] { _speichern(); }, {}, 10);
    speichern->setObjectName(QStringLiteral("speichern"));
    // As the default button, Speichern is triggered by the Return key.
    speichern->setDefault(true);
    auto* schliessen = knopf(
        koerper, QStringLiteral("Schließen"), [this] { abbrechen(); }, {}, 10);
    schliessen->setObjectName(QStringLiteral("schliessen"));
    unten->addWidget(speichern);
    unten->addSpacing(6);
    unten->addWidget(schliessen);
    spalten->addLayout(unten);
    hauptlayout()->addWidget(koerper, 1);
}

QWidget* HaendlerDialog::_stammdaten() {
    QGroupBox* g = gruppe(this, QStringLiteral("Stammdaten"));
    auto* gitter = new QGridLayout(g);
    gitter->setHorizontalSpacing(6);
    gitter->setVerticalSpacing(3);
    gitter->setColumnStretch(1, 1);

    // Each text field spans grid columns 1 and 2, and column 1 stretches.
    auto zeile = [&](int nr, const QString& text, QLineEdit*& feld, const QString& name) {
        gitter->addWidget(beschriftung(g, text), nr, 0);
        feld = eintrag(g, name);
        feld->setMinimumWidth(feldbreite(feld, 36));
        gitter->addWidget(feld, nr, 1, 1, 2);
    };
    zeile(0, QStringLiteral("Name / Firma:"), name_, QStringLiteral("name"));
    zeile(1, QStringLiteral("Ansprechpartner:"), ansprechpartner_,
          QStringLiteral("ansprechpartner"));
    zeile(2, QStringLiteral("E-Mail:"), email_, QStringLiteral("email"));

    auto prozentfeld = [&](int nr, const QString& text, QLineEdit*& feld, const QString& name,
                           const QString& einheit, int spaltenzahl) {
        gitter->addWidget(beschriftung(g, text), nr, 0);
        auto* reihe = new QHBoxLayout;
        reihe->setSpacing(4);
        feld = eintrag(g, name);
        feld->setAlignment(Qt::AlignRight);
        feld->setFixedWidth(feldbreite(feld, 7));
        reihe->addWidget(feld);
        reihe->addWidget(beschriftung(g, einheit));
        reihe->addStretch(1);
        // The airtime row spans two grid columns. The standard row spans one, because its third
        // column holds the Aktiv checkbox.
        gitter->addLayout(reihe, nr, 1, 1, spaltenzahl);
    };
    prozentfeld(3, QStringLiteral("Standard-Auszahlung:"), standard_prozent_,
                QStringLiteral("standard_prozent"), QStringLiteral("% der Provision"), 1);
    aktiv_ = new QCheckBox(QStringLiteral("Aktiv"), g);
    aktiv_->setObjectName(QStringLiteral("aktiv"));
    gitter->addWidget(aktiv_, 3, 2, Qt::AlignRight);
    prozentfeld(4, QStringLiteral("Airtime:"), airtime_prozent_, QStringLiteral("airtime_prozent"),
                QStringLiteral("% der Airtime   (0 % = keine Airtime)"), 2);

    gitter->addWidget(beschriftung(g, QStringLiteral("Notiz:")), 5, 0, Qt::AlignTop);
    notiz_ = new QPlainTextEdit(g);
    notiz_->setObjectName(QStringLiteral("notiz"));
    notiz_->setFont(FONT());
    // Tab moves to the next field instead of being typed into the note.
    notiz_->setTabChangesFocus(true);
    notiz_->setMinimumWidth(feldbreite(notiz_, 36));
    // Exactly two text lines high: line spacing plus the document margin and frame on top and
    // bottom.
    notiz_->setFixedHeight(2 * notiz_->fontMetrics().lineSpacing() +
                           2 * static_cast<int>(notiz_->document()->documentMargin()) +
                           2 * notiz_->frameWidth());
    gitter->addWidget(notiz_, 5, 1, 1, 2);
    return g;
}

QWidget* HaendlerDialog::_kennungen_gruppe() {
    QGroupBox* g = gruppe(this, QStringLiteral("Kennungen (ordnet Positionen diesem Händler zu)"));
    auto* spalte = new QVBoxLayout(g);
    spalte->setSpacing(0);
    kennungen_modell_ = new Tabelle(
        this, {{QStringLiteral("Anbieter")}, {QStringLiteral("Unterhändler-Nr. / VO-Nr.")}});
    kennungen_ = liste_bauen(g, spalte, 3, QStringLiteral("kennungen"), kennungen_modell_, true);
    kennungen_->setColumnWidth(static_cast<int>(KennungSpalte::anbieter), 90);
    kennungen_->setColumnWidth(static_cast<int>(KennungSpalte::wert), 260);
    // The value column takes the extra width when the table is resized.
    auto_breite(kennungen_, {{static_cast<int>(KennungSpalte::wert), 1.0}});

    spalte->addSpacing(4);
    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(4);
    kennung_art_ = new QComboBox(g);
    kennung_art_->setObjectName(QStringLiteral("kennung_art"));
    // The combo shows only the texts. `_kennung_dazu` maps the chosen text back to its key.
    for (const auto& [anbieter, text] : KENNUNG_ARTEN) kennung_art_->addItem(q(text));
    kennung_art_->setFixedWidth(feldbreite(kennung_art_, 34) + 16);
    kennung_wert_ = eintrag(g, QStringLiteral("kennung_wert"));
    kennung_wert_->setFixedWidth(feldbreite(kennung_wert_, 14));
    connect(kennung_art_, &QComboBox::activated, this,
            [this] { kennung_wert_->setFocus(Qt::OtherFocusReason); });
    connect(kennung_wert_, &QLineEdit::returnPressed, this, [this] { _kennung_dazu(); });
    auto* dazu = knopf(g, QStringLiteral("Hinzufügen"), [this] { _kennung_dazu(); });
    dazu->setObjectName(QStringLiteral("kennung_dazu"));
    auto* weg = knopf(g, QStringLiteral("Entfernen"), [this] { _kennung_weg(); });
    weg->setObjectName(QStringLiteral("kennung_weg"));
    reihe->addWidget(kennung_art_);
    reihe->addWidget(kennung_wert_);
    reihe->addWidget(dazu);
    reihe->addWidget(weg);
    reihe->addStretch(1);
    spalte->addLayout(reihe);

    spalte->addSpacing(2);
    caps_ = new QCheckBox(q(CAPS_HAKEN), g);
    caps_->setObjectName(QStringLiteral("caps"));
    spalte->addWidget(caps_, 0, Qt::AlignLeft);
    return g;
}

QWidget* HaendlerDialog::_staffel_gruppe() {
    QGroupBox* g =
        gruppe(this, QStringLiteral("Jahresbonus Neuaktivierung (Betrag je Karte nach Staffel)"));
    auto* spalte = new QVBoxLayout(g);
    spalte->setSpacing(2);
    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(0);
    staffel_standard_ = new QRadioButton(QStringLiteral("Standard-Staffel"), g);
    staffel_standard_->setObjectName(QStringLiteral("staffel_standard"));
    staffel_eigen_ = new QRadioButton(QStringLiteral("Eigene Staffel für diesen Händler"), g);
    staffel_eigen_->setObjectName(QStringLiteral("staffel_eigen"));
    staffel_standard_->setChecked(true);
    for (QRadioButton* r : {staffel_standard_, staffel_eigen_})
        connect(r, &QRadioButton::clicked, this, [this] { _staffel_zeigen(); });
    auto* bearbeiten = knopf(g, QStringLiteral("Bearbeiten..."), [this] { _staffel_bearbeiten(); });
    bearbeiten->setObjectName(QStringLiteral("staffel_bearbeiten"));
    reihe->addWidget(staffel_standard_);
    reihe->addSpacing(8);
    reihe->addWidget(staffel_eigen_);
    reihe->addStretch(1);
    reihe->addWidget(bearbeiten);
    spalte->addLayout(reihe);

    staffel_text_ = beschriftung(g, QString());
    staffel_text_->setObjectName(QStringLiteral("staffel_text"));
    staffel_text_->setWordWrap(true);
    staffel_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wrapped at 560 pixels: as wide as the group allows up to that, as high as the text needs.
    staffel_text_->setMaximumWidth(560);
    staffel_text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    textfarbe(staffel_text_, NAVY);
    spalte->addWidget(staffel_text_);
    return g;
}

QWidget* HaendlerDialog::_regeln_gruppe() {
    QGroupBox* g = gruppe(this, QStringLiteral("Abweichende Auszahlung je Provisionsart"));
    auto* spalte = new QVBoxLayout(g);
    spalte->setSpacing(0);
    regeln_modell_ = new Tabelle(
        this, {{QStringLiteral("Provisionsart")}, {QStringLiteral("Auszahlung"), Qt::AlignRight}});
    regeln_ = liste_bauen(g, spalte, 3, QStringLiteral("regeln"), regeln_modell_, true);
    regeln_->setColumnWidth(static_cast<int>(RegelSpalte::provisionsart), 240);
    // 70 pixels, or what the heading needs in the font at hand.
    const int auszahlung = static_cast<int>(RegelSpalte::auszahlung);
    // The 70-pixel default widens if the heading needs more space in the current font.
    regeln_->setColumnWidth(auszahlung,
                            std::max(70, regeln_->header()->sectionSizeHint(auszahlung)));
    auto_breite(regeln_, {{static_cast<int>(RegelSpalte::provisionsart), 1.0}});

    spalte->addSpacing(4);
    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(0);
    auto* hinweis =
        beschriftung(g, QStringLiteral("Regeln entstehen im Hauptfenster über „Prozent...“."));
    textfarbe(hinweis, SHADOW);
    reihe->addWidget(hinweis);
    reihe->addStretch(1);
    auto* weg = knopf(g, QStringLiteral("Entfernen"), [this] { _regel_weg(); });
    weg->setObjectName(QStringLiteral("regel_weg"));
    reihe->addWidget(weg);
    spalte->addLayout(reihe);
    return g;
}

// ---- list and form --------------------------------------------------------------------------

std::optional<std::int64_t> HaendlerDialog::_gewaehlt() const {
    const QModelIndexList zeilen = liste_->selectionModel()->selectedRows();
    if (zeilen.isEmpty()) return std::nullopt;
    // With single selection, the first selected row is the chosen dealer. The result is empty when
    // nothing is selected.
    return liste_modell_->id(zeilen.first().row());
}

void HaendlerDialog::_liste_laden(std::optional<std::int64_t> id) {
    const std::vector<Haendler> alle = db_.haendler_liste();
    std::vector<Tabelle::Zeile> zeilen;
    for (const Haendler& h : alle)
        zeilen.push_back(
            {h.id, {q(h.name) + (h.aktiv ? QString() : QStringLiteral(" (inaktiv)"))}});
    laedt_ = true;
    liste_modell_->setzen(std::move(zeilen));
    laedt_ = false;
    // An empty database leaves nothing to select, so the form starts as a new dealer.
    if (alle.empty()) {
        _neu();
        return;
    }
    // An id missing from the list, or no id at all, selects the first row.
    const int zeile = id ? std::max(0, liste_modell_->zeile_von(*id)) : 0;
    const QModelIndex index = liste_modell_->index(zeile, 0);
    laedt_ = true;
    liste_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    laedt_ = false;
    liste_->scrollTo(index);
    // Selection signals were suppressed, so the form is filled here directly.
    _auswahl();
}

void HaendlerDialog::_auswahl() {
    const auto hid = _gewaehlt();
    if (!hid) return;
    const std::optional<Haendler> h = db_.haendler(*hid);
    // If the dealer no longer exists, the form keeps its previous contents.
    if (!h) return;
    aktuell_ = h;
    name_->setText(q(h->name));
    ansprechpartner_->setText(q(h->ansprechpartner));
    email_->setText(q(h->email));
    standard_prozent_->setText(prozent_text(h->standard_prozent));
    aktiv_->setChecked(h->aktiv);
    airtime_prozent_->setText(prozent_text(h->airtime_prozent));
    notiz_->setPlainText(q(h->notiz));
    // A value typed but not added belongs to the dealer it was typed for.
    kennung_wert_->clear();

    _kennungen.clear();
    bool caps = false;
    for (Kennung& k : db_.kennungen(h->id)) {
        // The capital-letters identifier is kept out of `_kennungen` and shown only through the
        // checkbox.
        if (k == caps_kennung())
            caps = true;
        else
            _kennungen.push_back(std::move(k));
    }
    _caps_einstellen(h->id, caps);
    // The stored own scale, or none. `_staffel_zeigen` fills in the standard scale as a starting
    // value if "eigen" is chosen later.
    _eigene_staffel = h->staffel;
    (h->staffel ? staffel_eigen_ : staffel_standard_)->setChecked(true);
    _staffel_zeigen();
    _kennungen_zeigen();
    _regeln_zeigen();
    // The snapshot is taken after every widget is filled, so a freshly loaded dealer counts as
    // unchanged.
    geladen_ = _formular();
}

void HaendlerDialog::_neu() {
    laedt_ = true;
    liste_->selectionModel()->clear();
    laedt_ = false;
    Haendler h;
    // Id 0 marks a dealer not yet in the database. Rules and delete stay disabled for him, and
    // saving creates a new row.
    h.id = 0;
    aktuell_ = h;
    name_->clear();
    ansprechpartner_->clear();
    email_->clear();
    standard_prozent_->setText(QStringLiteral("100"));
    airtime_prozent_->setText(QStringLiteral("0"));
    aktiv_->setChecked(true);
    notiz_->clear();
    kennung_wert_->clear();
    _kennungen.clear();
    _caps_einstellen(0, false);
    _eigene_staffel.reset();
    staffel_standard_->setChecked(true);
    _staffel_zeigen();
    _kennungen_zeigen();
    _regeln_zeigen();
    geladen_ = _formular();
}

void HaendlerDialog::_caps_einstellen(std::int64_t hid, bool an) {
    caps_->setChecked(an);
    // `kennung_map` maps each identifier to its dealer id. The rule belongs to someone else when
    // its owner differs from `hid`. For a new dealer, `hid` is 0, so any existing owner counts.
    const auto karte = db_.kennung_map();
    const auto inhaber = karte.find(caps_kennung());
    if (inhaber != karte.end() && inhaber->second != hid) {
        const auto h = db_.haendler(inhaber->second);
        caps_->setEnabled(false);
        // The checkbox is disabled and names the owner, or "?" if that dealer cannot be read.
        caps_->setText(QStringLiteral("GROSSBUCHSTABEN-Regel: gehört zu „%1“")
                           .arg(h ? q(h->name) : QStringLiteral("?")));
    } else {
        caps_->setEnabled(true);
        caps_->setText(q(CAPS_HAKEN));
    }
}

// ---- identifiers ----------------------------------------------------------------------------

void HaendlerDialog::_kennung_dazu() {
    const QString art = kennung_art_->currentText();
    std::string anbieter = art.toStdString();
    // The visible text is the fallback key. It is replaced by the KENNUNG_ARTEN key whose text
    // matches.
    for (const auto& [schluessel, text] : KENNUNG_ARTEN)
        if (q(text) == art) anbieter = schluessel;
    std::string wert = text::strip(kennung_wert_->text().toStdString());
    // An empty or blank value adds nothing.
    if (wert.empty()) return;
    Kennung neu{std::move(anbieter), std::move(wert)};
    // An identifier already in the list is not added twice. The field is cleared either way.
    if (std::find(_kennungen.begin(), _kennungen.end(), neu) == _kennungen.end())
        _kennungen.push_back(std::move(neu));
    kennung_wert_->clear();
    _kennungen_zeigen();
}

void HaendlerDialog::_kennung_weg() {
    const QModelIndexList zeilen = kennungen_->selectionModel()->selectedRows();
    if (zeilen.isEmpty()) return;
    // The row id is the position in `_kennungen` set by `_kennungen_zeigen`, not a database id.
    const auto stelle = static_cast<std::size_t>(kennungen_modell_->id(zeilen.first().row()));
    if (stelle < _kennungen.size()) _kennungen.erase(_kennungen.begin() + stelle);
    _kennungen_zeigen();
}

void HaendlerDialog::_kennungen_zeigen() {
    std::vector<Tabelle::Zeile> zeilen;
    for (std::size_t i = 0; i < _kennungen.size(); ++i) {
        const auto& [anbieter, wert] = _kennungen[i];
        // Shows the provider's display name from ANBIETER, or the raw key if it has none.
        const auto name = ANBIETER.find(anbieter);
        zeilen.push_back({static_cast<std::int64_t>(i),
                          {q(name != ANBIETER.end() ? name->second : anbieter), q(wert)}});
    }
    kennungen_modell_->setzen(std::move(zeilen));
}

// ---- rules ----------------------------------------------------------------------------------

void HaendlerDialog::_regeln_zeigen() {
    regel_arten_.clear();
    std::vector<Tabelle::Zeile> zeilen;
    // A dealer not yet saved has no rules, so the table is empty.
    if (aktuell_ && aktuell_->id != 0) {
        // The row id is the place in regel_arten_, so the text is handed back byte for byte.
        for (const auto& [art, prozent] : db_.regeln(aktuell_->id)) {
            zeilen.push_back({static_cast<std::int64_t>(regel_arten_.size()),
                              {q(art), q(fmt_percent(prozent))}});
            regel_arten_.push_back(art);
        }
    }
    regeln_modell_->setzen(std::move(zeilen));
}

void HaendlerDialog::_regel_weg() {
    if (!aktuell_ || aktuell_->id == 0) return;
    const QModelIndexList zeilen = regeln_->selectionModel()->selectedRows();
    if (zeilen.isEmpty()) return;
    const auto stelle = static_cast<std::size_t>(regeln_modell_->id(zeilen.first().row()));
    // Writes straight to the database and does not wait for Speichern, so the removal stands even
    // if the form is later discarded.
    db_.regel_setzen(aktuell_->id, regel_arten_.at(stelle), std::nullopt);
    *geaendert_ = true;
    _regeln_zeigen();
}

// ---- bonus scale ----------------------------------------------------------------------------

void HaendlerDialog::_staffel_zeigen() {
    if (staffel_eigen_->isChecked()) {
        // Choosing "eigen" without a scale of its own starts from a copy of the current standard
        // scale.
        if (!_eigene_staffel) _eigene_staffel = db_.standard_staffel();
        staffel_text_->setText(QStringLiteral("Eigene Staffel: ") +
                               q(staffel_beschreibung(*_eigene_staffel, true)));
    } else {
        staffel_text_->setText(QStringLiteral("Standard: ") +
                               q(staffel_beschreibung(db_.standard_staffel(), true)));
    }
}

void HaendlerDialog::_staffel_bearbeiten() {
    const QPointer<HaendlerDialog> selbst(this);
    // Editing while the standard scale is chosen first asks whether this dealer should get an own
    // scale. Saying yes switches the radio button before the editor opens.
    if (!staffel_eigen_->isChecked()) {
        const bool eigen = frage(
            this, QStringLiteral("Jahresbonus-Staffel"),
            QStringLiteral("Die Standard-Staffel gilt für alle Händler ohne eigene Staffel.\n\n"
                           "Soll dieser Händler eine eigene Staffel bekommen?\n"
                           "(Die Standard-Staffel ändern Sie unter Händler > Standard-Staffel "
                           "Jahresbonus...)"),
            QStringLiteral("Eigene Staffel"), QStringLiteral("Abbrechen"));
        // The dialog may have been closed through its title bar while the question was open.
        if (!selbst || !eigen) return;
        staffel_eigen_->setChecked(true);
    }
    const Staffel standard = db_.standard_staffel();
    QString name = q(text::strip(name_->text().toStdString()));
    if (name.isEmpty()) name = QStringLiteral("neuer Händler");
    // The editor starts from the own scale, or from the standard one. The standard is also passed
    // separately to the dialog.
    auto* dialog = new StaffelDialog(this, _eigene_staffel.value_or(standard),
                                     QStringLiteral("Jahresbonus-Staffel – ") + name, standard);
    // An empty result means cancelled and leaves the previous own scale as it was.
    const std::optional<Staffel> neu = dialog->zeigen();
    if (!selbst) return;
    if (neu) _eigene_staffel = neu;
    _staffel_zeigen();
}

// ---- saving and deleting --------------------------------------------------------------------

void HaendlerDialog::_speichern() {
    const QString titel = QStringLiteral("Händler");
    // Name check comes first. A blank name warns and saves nothing.
    const std::string name = text::strip(name_->text().toStdString());
    if (name.empty()) {
        warnung(this, titel, QStringLiteral("Bitte einen Namen eingeben."));
        return;
    }
    const bool gespeichert = aktuell_ && aktuell_->id != 0;
    // A field left as the form showed it keeps the stored value: the form rounds to two
    // decimals, and saving the master data must not change a percentage nobody touched.
    auto prozent = [&](QLineEdit* feld, std::optional<double> gespeicherter) {
        const QString text = feld->text();
        // An unchanged field returns the stored value exactly. For example, a stored 85.456 shown
        // as "85,46" stays 85.456.
        if (gespeicherter && text == prozent_text(*gespeicherter)) return *gespeicherter;
        return parse_percent(text.toStdString());
    };
    Haendler h;
    try {
        h.standard_prozent =
            prozent(standard_prozent_,
                    gespeichert ? std::optional(aktuell_->standard_prozent) : std::nullopt);
    } catch (const UngueltigerWert&) {
        warnung(
            this, titel,
            QStringLiteral("Die Standard-Auszahlung muss eine Zahl sein (z. B. 100 oder 85,5)."));
        return;
    }
    try {
        // An empty airtime field counts as 0, meaning no airtime.
        if (text::strip(airtime_prozent_->text().toStdString()).empty())
            h.airtime_prozent = 0.0;
        else
            h.airtime_prozent =
                prozent(airtime_prozent_,
                        gespeichert ? std::optional(aktuell_->airtime_prozent) : std::nullopt);
    } catch (const UngueltigerWert&) {
        warnung(
            this, titel,
            QStringLiteral("Die Airtime-Auszahlung muss eine Zahl sein (z. B. 0, 50 oder 100)."));
        return;
    }

    // A percentage above 100 % pays more than the carrier paid: asked once it is typed, not
    // again each time the dealer is saved with it.
    const QPointer<HaendlerDialog> selbst(this);
    const struct {
        QLineEdit* feld;
        double wert;
        std::optional<double> bisher;
    } neu[] = {
        {standard_prozent_, h.standard_prozent,
         gespeichert ? std::optional(aktuell_->standard_prozent) : std::nullopt},
        {airtime_prozent_, h.airtime_prozent,
         gespeichert ? std::optional(aktuell_->airtime_prozent) : std::nullopt},
    };
    for (const auto& [feld, wert, bisher] : neu) {
        // Only values that differ from the stored ones are confirmed. A new dealer has no stored
        // values, so both are handed to `prozent_bestaetigen`.
        if (bisher == wert) continue;
        const bool speichern = prozent_bestaetigen(this, titel, wert);
        if (!selbst) return;
        // A refused value puts the focus on its field with the text selected, and nothing is
        // saved.
        if (!speichern) {
            feld->setFocus(Qt::OtherFocusReason);
            feld->selectAll();
            return;
        }
    }

    // A value typed but not added is added now, so it is saved with the dealer.
    if (!text::strip(kennung_wert_->text().toStdString()).empty()) _kennung_dazu();
    h.id = aktuell_ ? aktuell_->id : 0;
    h.name = name;
    h.ansprechpartner = text::strip(ansprechpartner_->text().toStdString());
    h.email = text::strip(email_->text().toStdString());
    h.notiz = text::strip(notiz_->toPlainText().toStdString());
    h.aktiv = aktiv_->isChecked();
    if (staffel_eigen_->isChecked()) h.staffel = _eigene_staffel;
    std::vector<Kennung> kennungen = _kennungen;
    // The capital-letters identifier is included only when ticked and not owned by another dealer.
    if (caps_->isChecked() && caps_->isEnabled()) kennungen.push_back(caps_kennung());

    const QString fehlertitel = QStringLiteral("Händler speichern");
    std::int64_t hid = 0;
    try {
        // The database returns the dealer's id, which is new for a dealer with id 0. A duplicate
        // name, an invalid value or a database error shows an error and keeps the form.
        hid = db_.haendler_speichern(h, kennungen);
    } catch (const HaendlerNameVergeben&) {
        fehler(this, fehlertitel,
               QStringLiteral("Es gibt bereits einen Händler „%1“.").arg(q(name)));
        return;
    } catch (const UngueltigerWert& e) {
        fehler(this, fehlertitel, QString::fromStdString(e.what()));
        return;
    } catch (const DatenbankFehler& e) {
        fehler(this, fehlertitel, QString::fromStdString(e.what()));
        return;
    }
    *geaendert_ = true;
    // The reload selects the saved dealer and takes a fresh snapshot, so the form counts as saved.
    _liste_laden(hid);
}

bool haendler_loeschen_fragen(QWidget* eltern, const std::string& name) {
    return frage(eltern, QStringLiteral("Händler löschen"),
                 QStringLiteral("Händler „%1“ mit allen Kennungen und Regeln löschen?\n\n"
                                "Positionen in Abrechnungen bleiben erhalten, gelten dann aber als "
                                "„nicht zugeordnet“.")
                     .arg(q(name)),
                 QStringLiteral("Ja"), QStringLiteral("Nein"), false);
}

void HaendlerDialog::_loeschen() {
    // A new, unsaved dealer has nothing to delete.
    if (!aktuell_ || aktuell_->id == 0) return;
    const std::int64_t hid = aktuell_->id;
    const QPointer<HaendlerDialog> selbst(this);
    const bool ja = haendler_loeschen_fragen(this, aktuell_->name);
    if (!selbst || !ja) return;
    db_.haendler_loeschen(hid);
    *geaendert_ = true;
    aktuell_.reset();
    // Without an id, the reload selects the first remaining dealer, or starts a new one if none
    // are left.
    _liste_laden(std::nullopt);
}

}  // namespace kelvaro::gui
