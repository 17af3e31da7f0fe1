/*
 * Lists the commission types from the database with their number of positions and their treatment,
 * and lets the user fix a treatment for the selected type or set it back to automatic.
 * ProvisionsartenModell only holds the rows that _laden builds from db_.provisionsarten() and
 * db_.art_typen(). _laden also fills arten_, which maps each row number to the exact type text. A
 * change of selection runs _auswahl, which sets the drop-down to the stored treatment. Übernehmen
 * runs _setzen, which stores the drop-down's choice, raises the shared geaendert_ flag and reloads
 * with the same type still selected. Both paths run inside _sicher.
 */
#include <kelvaro/gui/dialogs/provisionsarten.h>

#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/win95.h>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvaro::gui {

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The display name of a type key ("Airtime" for "airtime"); an unknown key as it stands.
QString typ_name(std::string_view typ) {
    // A linear search of TYPEN that compares only the key, the first element of each pair.
    auto it = std::find_if(TYPEN.begin(), TYPEN.end(), [&](auto& t) { return t.first == typ; });
    return q(it != TYPEN.end() ? it->second : typ);
}

}  // namespace

// The rows of the list: commission type, number of positions, treatment. Holds what the dialog
// hands it and never reads the database.
class ProvisionsartenModell final : public QAbstractTableModel {
  public:
    // spalten is not a column. It is the count, three, that columnCount returns.
    enum Column { art, anzahl, typ, spalten };

    struct Zeile {
        QString art;
        qint64 anzahl = 0;
        QString typ;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setzen(std::vector<Zeile> zeilen) {
        // A model reset makes the views drop their old rows and any selection before the new rows
        // appear.
        beginResetModel();
        zeilen_ = std::move(zeilen);
        endResetModel();
    }

    int rowCount(const QModelIndex& eltern = {}) const override {
        // The model is a flat table: no index has children, so only the invisible root reports
        // rows.
        return eltern.isValid() ? 0 : static_cast<int>(zeilen_.size());
    }
    int columnCount(const QModelIndex& eltern = {}) const override {
        return eltern.isValid() ? 0 : spalten;
    }

    QVariant data(const QModelIndex& index, int rolle) const override {
        // Rejects foreign or out-of-range indexes before zeilen_ is indexed with the row.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Zeile& z = zeilen_[static_cast<std::size_t>(index.row())];
        switch (rolle) {
            case Qt::DisplayRole:
                switch (index.column()) {
                    case art:
                        return z.art;
                    case anzahl:
                        // The count is returned as a number rather than text, so the view formats
                        // it itself.
                        return z.anzahl;
                    case typ:
                        return z.typ;
                    default:
                        return {};
                }
            case Qt::TextAlignmentRole:
                // The count column is right-aligned, both text columns are left-aligned, and every
                // cell is centred vertically.
                return QVariant::fromValue(
                    Qt::AlignVCenter | (index.column() == anzahl ? Qt::AlignRight : Qt::AlignLeft));
            default:
                return {};
        }
    }

    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override {
        if (richtung != Qt::Horizontal || rolle != Qt::DisplayRole) return {};
        switch (abschnitt) {
            case art:
                return QStringLiteral("Provisionsart");
            case anzahl:
                return QStringLiteral("Pos.");
            case typ:
                return QStringLiteral("Behandlung");
            default:
                return {};
        }
    }

  private:
    std::vector<Zeile> zeilen_;
};

ProvisionsartenDialog::ProvisionsartenDialog(QWidget* master, Datenbank& db)
    : Dialog(master, QStringLiteral("Provisionsarten"), true), db_(db) {
    setObjectName(QStringLiteral("provisionsarten_dialog"));
    setMinimumSize(620, 380);

    auto* koerper = new QWidget(this);
    auto* spalte = new QVBoxLayout(koerper);
    spalte->setContentsMargins(10, 10, 10, 0);
    spalte->setSpacing(0);

    auto* hinweis = new QLabel(
        QStringLiteral("Airtime wird pro Händler mit dem Airtime-Prozentsatz ausgezahlt und im "
                       "Export als eigene Liste\ngeführt. Der Jahresbonus Neuaktivierung wird "
                       "nach der Staffel berechnet."),
        koerper);
    hinweis->setObjectName(QStringLiteral("hinweis"));
    hinweis->setTextFormat(Qt::PlainText);
    spalte->addWidget(hinweis, 0, Qt::AlignLeft);

    auto [rahmen, liste] = scroll_tree(koerper);
    liste_ = liste;
    liste_->setObjectName(QStringLiteral("liste"));
    modell_ = new ProvisionsartenModell(liste_);
    liste_->setModel(modell_);
    liste_->setRootIsDecorated(false);
    liste_->setItemsExpandable(false);
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    liste_->setSelectionBehavior(QAbstractItemView::SelectRows);
    liste_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* kopf = liste_->header();
    kopf->setSectionsMovable(false);
    // The treatment column holds its longest text whole ("Automatisch: Jahresbonus ...").
    int typ_breite = 230;
    // Measures each treatment in its automatic form, "TYP_AUTO: name", which is longer than the
    // fixed form that shows the name alone. The column never drops below 230 pixels.
    for (const auto& [schluessel, name] : TYPEN)
        typ_breite =
            std::max(typ_breite,
                     zellbreite(liste_, TYP_AUTO + QStringLiteral(": ") + q(name), liste_->font()));
    kopf->resizeSection(ProvisionsartenModell::art, 300);
    kopf->resizeSection(ProvisionsartenModell::anzahl, 50);
    kopf->resizeSection(ProvisionsartenModell::typ, typ_breite);
    // The two text columns share what the window gains, in the ratio of their widths.
    const int reserve = 4;
    // The width the window gains goes to the two text columns, weighted 300 against typ_breite.
    // With typ_breite at 300, each takes half. The count column keeps its 50 pixels.
    auto_breite(liste_,
                {{ProvisionsartenModell::art, 300}, {ProvisionsartenModell::typ, typ_breite}},
                reserve);
    // Twelve rows below the heading, and the three columns at their widths side by side.
    const int rand = 2 * rahmen->frameWidth();
    // With typ_breite at 230 the columns need 300 + 50 + 230 + 4 = 584 pixels, before the scroll
    // bar and the two frame edges are added.
    rahmen->setMinimumSize(
        300 + 50 + typ_breite + reserve + liste_->verticalScrollBar()->sizeHint().width() + rand,
        kopf->sizeHint().height() + 12 * zeilenhoehe() +
            liste_->horizontalScrollBar()->sizeHint().height() + rand);
    spalte->addSpacing(6);
    spalte->addWidget(rahmen, 1);
    spalte->addSpacing(4);

    auto* zeile = new QHBoxLayout;
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(4);
    zeile->addWidget(new QLabel(QStringLiteral("Behandlung:"), koerper));
    behandlung_ = new QComboBox(koerper);
    behandlung_->setObjectName(QStringLiteral("behandlung"));
    behandlung_->setEditable(false);
    // Entry 0 is the automatic treatment, followed by one entry per TYPEN pair in table order.
    // _setzen maps the chosen text back to its key.
    behandlung_->addItem(TYP_AUTO);
    for (const auto& [schluessel, name] : TYPEN) behandlung_->addItem(q(name));
    // 36 characters of text, plus what the style draws around it (frame, arrow).
    QStyleOptionComboBox option;
    option.initFrom(behandlung_);
    const QSize inhalt(behandlung_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 36,
                       behandlung_->fontMetrics().height());
    // The width is fixed, so choosing a longer entry does not shift the Übernehmen button beside
    // it.
    behandlung_->setFixedWidth(
        behandlung_->style()
            ->sizeFromContents(QStyle::CT_ComboBox, &option, inhalt, behandlung_)
            .width());
    zeile->addWidget(behandlung_);
    QPushButton* uebernehmen =
        knopf(koerper, QStringLiteral("Übernehmen"), [this] { _sicher([this] { _setzen(); }); });
    uebernehmen->setObjectName(QStringLiteral("uebernehmen"));
    zeile->addWidget(uebernehmen);
    zeile->addStretch(1);
    spalte->addLayout(zeile);
    hauptlayout()->addWidget(koerper, 1);

    hauptlayout()->addSpacing(10);
    hauptlayout()->addWidget(knopfleiste({{QStringLiteral("Schließen"), [this] { abbrechen(); }}}),
                             0, Qt::AlignHCenter);
    hauptlayout()->addSpacing(10);

    // Every change of selection, including the one _laden makes after storing, sets the drop-down
    // to the selected type's stored treatment.
    connect(liste_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { _sicher([this] { _auswahl(); }); });
    // Filled once at construction, with nothing selected.
    _laden();
}

bool ProvisionsartenDialog::zeigen(QWidget* fokus) {
    // The flag lives outside the dialog, which is gone when the wait ends.
    auto geaendert = geaendert_;
    zeigen_und_warten(fokus ? fokus : liste_);
    return *geaendert;
}

QSize ProvisionsartenDialog::sizeHint() const {
    // Never smaller than the minimum size set in the constructor.
    return Dialog::sizeHint().expandedTo(QSize(620, 380));
}

void ProvisionsartenDialog::_laden(const std::optional<std::string>& auswahl) {
    // Fixed treatments are keyed by the exact type text. A type missing from fest is shown as
    // TYP_AUTO followed by the name of its automatic type a.typ.
    const FesteTypen fest = db_.art_typen();
    const std::vector<ProvisionsartZeile> arten = db_.provisionsarten();
    std::vector<ProvisionsartenModell::Zeile> zeilen;
    arten_.clear();
    int gewaehlt = -1;
    for (std::size_t i = 0; i < arten.size(); ++i) {
        const ProvisionsartZeile& a = arten[i];
        auto f = fest.find(a.provisionsart);
        zeilen.push_back({a.provisionsart.empty() ? QStringLiteral("(ohne)") : q(a.provisionsart),
                          a.anzahl,
                          f != fest.end() ? typ_name(f->second)
                                          : TYP_AUTO + QStringLiteral(": ") + typ_name(a.typ)});
        // arten_ is rebuilt together with the rows, mapping each row number as text to the exact
        // type text. So the empty type maps to an empty string, not to "(ohne)".
        arten_[QString::number(i)] = a.provisionsart;
        if (auswahl && a.provisionsart == *auswahl) gewaehlt = static_cast<int>(i);
    }
    modell_->setzen(std::move(zeilen));
    // If the type is no longer present after the reload, nothing ends up selected.
    if (gewaehlt >= 0) {
        const QModelIndex index = modell_->index(gewaehlt, 0);
        // Selecting emits selectionChanged, so _auswahl then sets the drop-down to match this row.
        liste_->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Moves the current index to the row without changing the selection that was just made.
        liste_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        liste_->scrollTo(index);
    }
}

std::optional<std::string> ProvisionsartenDialog::_gewaehlt() const {
    const QModelIndexList zeilen = liste_->selectionModel()->selectedRows();
    if (zeilen.isEmpty()) return std::nullopt;
    // Only the first selected row is read. A row with no entry in arten_ counts as no selection.
    auto it = arten_.find(QString::number(zeilen.first().row()));
    if (it == arten_.end()) return std::nullopt;
    return it->second;
}

void ProvisionsartenDialog::_auswahl() {
    const auto art = _gewaehlt();
    if (!art) return;
    // Reads the fixed treatments from the database again instead of parsing the list's text.
    const FesteTypen fest = db_.art_typen();
    auto f = fest.find(*art);
    behandlung_->setCurrentText(f != fest.end() ? typ_name(f->second) : TYP_AUTO);
}

void ProvisionsartenDialog::_setzen() {
    const auto art = _gewaehlt();
    if (!art) {
        info(this, QStringLiteral("Provisionsarten"),
             QStringLiteral("Bitte zuerst eine Provisionsart in der Liste auswählen."));
        return;
    }
    std::optional<std::string> typ;
    // Finds the key whose display name matches the drop-down text. TYP_AUTO matches no name, so
    // typ stays absent when the automatic treatment is chosen.
    for (const auto& [schluessel, name] : TYPEN)
        if (q(name) == behandlung_->currentText()) typ = std::string(schluessel);
    // If this throws, _sicher reports the error, the flag stays unset and the list keeps its old
    // rows.
    db_.art_typ_setzen(*art, typ);
    *geaendert_ = true;
    // Reloading with the same type keeps it selected and shows its new treatment in the list.
    _laden(art);
}

void ProvisionsartenDialog::_sicher(const std::function<void()>& schritt) {
    try {
        // Only UngueltigerWert and DatenbankFehler are caught here. Any other exception passes on
        // to the caller.
        schritt();
    } catch (const UngueltigerWert& e) {
        warnung(this, QStringLiteral("Provisionsarten"), QString::fromUtf8(e.what()));
    } catch (const DatenbankFehler& e) {
        // A locked or unwritable file: the change was one transaction and is rolled back whole.
        fehler(this, QStringLiteral("Provisionsarten"), QString::fromUtf8(e.what()));
    }
}

}  // namespace kelvaro::gui
