/*
 * Holds the dealer rows as a read-only Qt table model. setzen swaps in a new row vector under a
 * model reset and converts each row's three texts to QString once, so data only looks up the
 * cached texte_ by row and column. Rows are found again by their view value: directly through
 * index_von_wert, with a fallback to the ALLE row through zeile_fuer_ansicht, or through the
 * decimal text that id produces and index_von_id parses back.
 */
#include <kelvaro/gui/app/haendler_modell.h>
#include <kelvaro/gui/win95.h>

#include <QBrush>

#include <utility>

namespace kelvaro::gui {

namespace {

// Converts from pointer and length, so a string_view that is not null-terminated converts only its
// own bytes.
QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// spalte must lie in 0..SPALTENZAHL-1; data passes a valid index's column, and headerData checks
// the section before calling.
QVariant ausrichtung(int spalte) {
    bool rechts = HaendlerModell::SPALTEN[static_cast<std::size_t>(spalte)].rechts;
    return QVariant::fromValue(
        Qt::Alignment((rechts ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

}  // namespace

HaendlerModell::HaendlerModell(QObject* parent) : QAbstractTableModel(parent) {}

void HaendlerModell::setzen(std::vector<HaendlerListenZeile> zeilen) {
    beginResetModel();
    zeilen_ = std::move(zeilen);
    texte_.clear();
    texte_.reserve(zeilen_.size());
    for (const auto& z : zeilen_)
        texte_.push_back({qtext(z.text), qtext(z.anzahl), qtext(z.summe)});
    // Read again on each rebuild, so FontRole returns what FONT_BOLD gave at the last setzen.
    fett_ = FONT_BOLD();
    endResetModel();
}

std::int64_t HaendlerModell::wert(const QModelIndex& i) const {
    // An index from another model, or a row at or past the current end (one kept from before a
    // smaller rebuild), yields ALLE instead of reading out of range.
    if (!i.isValid() || i.model() != this || i.row() >= rowCount()) return ALLE;
    return zeilen_[static_cast<std::size_t>(i.row())].wert;
}

QModelIndex HaendlerModell::index_von_wert(std::int64_t ansicht, int spalte) const {
    for (std::size_t r = 0; r < zeilen_.size(); ++r)
        if (zeilen_[r].wert == ansicht) return index(static_cast<int>(r), spalte);
    return {};
}

// Example: the unassigned view while no position is unassigned has no row, because haendler_zeilen
// adds that row only when its count is above zero, so the first row ("(Alle Positionen)") is
// returned.
QModelIndex HaendlerModell::zeile_fuer_ansicht(std::int64_t ansicht) const {
    QModelIndex i = index_von_wert(ansicht);
    return i.isValid() ? i : index_von_wert(ALLE);
}

QString HaendlerModell::id(const QModelIndex& i) const {
    if (!i.isValid() || i.model() != this) return {};
    return QString::number(wert(i));
}

// Text that does not parse as a whole number gives an invalid index without a search.
QModelIndex HaendlerModell::index_von_id(QStringView id) const {
    bool ok = false;
    qlonglong zahl = id.toLongLong(&ok);
    return ok ? index_von_wert(zahl) : QModelIndex();
}

int HaendlerModell::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(zeilen_.size());
}

int HaendlerModell::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SPALTENZAHL;
}

QVariant HaendlerModell::data(const QModelIndex& i, int role) const {
    if (!i.isValid() || i.model() != this) return {};
    const auto r = static_cast<std::size_t>(i.row());
    const HaendlerListenZeile& z = zeilen_[r];
    switch (role) {
        case Qt::DisplayRole:
            return texte_[r][static_cast<std::size_t>(i.column())];
        case Qt::TextAlignmentRole:
            return ausrichtung(i.column());
        case Qt::ToolTipRole: {
            // A dealer's name the column cuts, in full under the pointer (the view's delegate
            // shows it only where the text is cut).
            const QString& text = texte_[r][static_cast<std::size_t>(i.column())];
            // Dealers without positions have empty count and sum texts, so those cells get no
            // tooltip.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case Qt::FontRole:
            if (z.fett) return fett_;
            return {};
        case Qt::ForegroundRole:
            if (z.grau) return QBrush(SHADOW);
            return {};
        case WertRole:
            return QVariant::fromValue(static_cast<qint64>(z.wert));
        default:
            return {};
    }
}

QVariant HaendlerModell::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections get an empty variant.
    if (orientation != Qt::Horizontal || section < 0 || section >= SPALTENZAHL) return {};
    if (role == Qt::DisplayRole) return qtext(SPALTEN[static_cast<std::size_t>(section)].kopf);
    if (role == Qt::TextAlignmentRole) return ausrichtung(section);
    return {};
}

Qt::ItemFlags HaendlerModell::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace kelvaro::gui
