/*
 * Implements TextListe, a flat read-only table model whose rows are only ever replaced as a whole
 * by setzen, and helpers that build a list view over it and read or set its selection. data serves
 * each row's column texts, the column alignment and, under Qt::UserRole, the row's key, which
 * zeile_von searches to map a key back to a row number. textliste_bauen sizes the frame from the
 * column widths and a requested number of rows. gewaehlte_zeilen and zeile_waehlen work on row
 * numbers of the model.
 */
#include <kelvaro/gui/dialogs/textliste.h>

#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win95.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvaro::gui {

TextListe::TextListe(QObject* parent, std::vector<Spalte> spalten)
    : QAbstractTableModel(parent), spalten_(std::move(spalten)) {}

void TextListe::setzen(std::vector<Zeile> zeilen) {
    // The reset brackets tell attached views that every index is invalid, so they drop their
    // selection and read the rows anew.
    beginResetModel();
    zeilen_ = std::move(zeilen);
    endResetModel();
}

int TextListe::zeile_von(const QVariant& schluessel) const {
    // A linear search by QVariant equality; when keys repeat, the first matching row wins.
    for (std::size_t i = 0; i < zeilen_.size(); ++i)
        if (zeilen_[i].schluessel == schluessel) return static_cast<int>(i);
    return -1;
}

int TextListe::rowCount(const QModelIndex& eltern) const {
    // A valid parent would mean a child level, which a flat table never has, so it counts 0.
    return eltern.isValid() ? 0 : static_cast<int>(zeilen_.size());
}

int TextListe::columnCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : static_cast<int>(spalten_.size());
}

QVariant TextListe::data(const QModelIndex& index, int rolle) const {
    // Rejects invalid indices and any with a parent, so the row and column lookups below stay
    // within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& z = zeilen_[static_cast<std::size_t>(index.row())];
    switch (rolle) {
        case Qt::DisplayRole:
            // QStringList::value gives an empty string for a column beyond the row's texts, so
            // short rows show blanks.
            return z.texte.value(index.column());
        case Qt::ToolTipRole: {
            // A text the column cuts can be read in full under the pointer.
            const QString text = z.texte.value(index.column());
            // An empty cell yields no tooltip instead of an empty one.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                spalten_[static_cast<std::size_t>(index.column())].ausrichtung | Qt::AlignVCenter);
        case Qt::UserRole:
            return z.schluessel;
        default:
            return {};
    }
}

QVariant TextListe::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    // Only horizontal headings within the column range answer; anything else gets an empty
    // QVariant.
    if (richtung != Qt::Horizontal || abschnitt < 0 ||
        abschnitt >= static_cast<int>(spalten_.size()))
        return {};
    const auto& s = spalten_[static_cast<std::size_t>(abschnitt)];
    if (rolle == Qt::DisplayRole) return s.kopf;
    if (rolle == Qt::TextAlignmentRole)
        return QVariant::fromValue(s.ausrichtung | Qt::AlignVCenter);
    return {};
}

QTreeView* textliste_bauen(QWidget* master, QVBoxLayout* ziel, TextListe* modell, int zeilen,
                           bool mehrfach, int stretch) {
    auto [rahmen, tree] = scroll_tree(master);
    tree->setModel(modell);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(mehrfach ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->header()->setSectionsMovable(false);
    tree->header()->setStretchLastSection(false);
    int breite = 0;
    for (int i = 0; i < static_cast<int>(modell->spalten().size()); ++i) {
        // As wide as given, or as its heading needs in the font at hand.
        const int b = std::max(modell->spalten()[static_cast<std::size_t>(i)].breite,
                               tree->header()->sectionSizeHint(i));
        tree->setColumnWidth(i, b);
        breite += b;
    }
    // The frame width counts on both sides.
    const int rand = 2 * rahmen->frameWidth();
    // The minimum height holds `zeilen` rows plus heading, horizontal scroll bar and frame, e.g. 8
    // rows of 18 pixels, a 20-pixel heading, a 16-pixel bar and 4 frame pixels give 184.
    rahmen->setMinimumHeight(zeilen * zeilenhoehe() + tree->header()->sizeHint().height() +
                             tree->horizontalScrollBar()->sizeHint().height() + rand);
    // The width counted for the columns is capped at 600, so a wide list scrolls horizontally
    // rather than widening the dialog.
    rahmen->setMinimumWidth(std::min(breite, 600) + tree->verticalScrollBar()->sizeHint().width() +
                            rand);
    ziel->addWidget(rahmen, stretch);
    return tree;
}

std::vector<int> gewaehlte_zeilen(const QTreeView* liste) {
    std::vector<int> zeilen;
    // selectedRows gives one index per fully selected row in selection order; the sort makes the
    // order ascending.
    for (const QModelIndex& i : liste->selectionModel()->selectedRows()) zeilen.push_back(i.row());
    std::sort(zeilen.begin(), zeilen.end());
    return zeilen;
}

void zeile_waehlen(QTreeView* liste, int zeile) {
    auto* auswahl = liste->selectionModel();
    // Any row outside the model, -1 included, clears the selection.
    if (zeile < 0 || zeile >= liste->model()->rowCount()) {
        auswahl->clearSelection();
        return;
    }
    const QModelIndex i = liste->model()->index(zeile, 0);
    // ClearAndSelect with Rows replaces the whole selection by the full row and makes it current;
    // scrollTo then brings it into view.
    auswahl->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    liste->scrollTo(i);
}

QLabel* textzeile(QWidget* master, const QString& text, const QString& name) {
    auto* l = new QLabel(text, master);
    l->setTextFormat(Qt::PlainText);
    // An empty name leaves the object name unset.
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

int zeichenbreite(const QWidget* w, int anzahl) {
    return w->fontMetrics().horizontalAdvance(u'0') * anzahl;
}

QString qtext(std::string_view s) {
    // Decodes as UTF-8 with an explicit length, so a string_view without a terminating zero is
    // read correctly.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace kelvaro::gui
