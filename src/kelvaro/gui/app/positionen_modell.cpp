/*
 * A two-level Qt item model for the position table: the top-level rows are groups and their
 * children are positions. setzen takes over the rows and computes the export order once; aufbauen
 * then filters by view and search pattern, groups, sums, and caches the group texts and each row's
 * place. Row texts, search texts and the pid map are built lazily and kept until the next setzen.
 * An index carries its group in the internal id: 0 on group rows, group number + 1 on position
 * rows. Around a rebuild the free functions save the expand state and selection by group name and
 * pid before the reset and restore them after it.
 */
#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/text.h>

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace kelvaro::gui {

namespace {

// Group rows have the internal id 0; a position row carries its group's number + 1.
constexpr quintptr GRUPPENEBENE = 0;

// Passes the byte count explicitly, so the conversion does not depend on a terminating zero.
QString qtext(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The column must lie in 0..SPALTENZAHL-1; the SPALTEN entry's rechts flag picks the side, and
// both sides are centred vertically.
QVariant ausrichtung(int spalte) {
    bool rechts = PositionenModell::SPALTEN[static_cast<std::size_t>(spalte)].rechts;
    return QVariant::fromValue(
        Qt::Alignment((rechts ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

// Text colour of a position row. keine gives an invalid colour, which data never wraps in a brush
// because it returns no value for keine.
QColor farbe(Markierung m) {
    switch (m) {
        case Markierung::abgerechnet:
            return SHADOW;
        case Markierung::manuell:
            return QColor(0x00, 0x00, 0xc0);
        case Markierung::abw:
            return QColor(0xa0, 0x00, 0x00);
        case Markierung::keine:
            break;
    }
    return {};
}

}  // namespace

// Group row texts by column; only baum, orig, proz and ausz are filled, and the other columns stay
// empty.
struct PositionenModell::Gruppentexte {
    std::array<QString, SPALTENZAHL> spalten;
};

// Texts and mark of one position row, formatted once on first request by texte.
struct PositionenModell::Zeilentexte {
    std::array<QString, SPALTENZAHL> spalten;
    Markierung markierung = Markierung::keine;
};

PositionenModell::PositionenModell(QObject* parent) : QAbstractItemModel(parent) {}

// Sample texts for the widest content a column can show, per row kind; an empty list means the
// column has no sample. 100.25 % and the amount -9'999'999 serve as long cases, and group rows
// show no date or period.
QStringList PositionenModell::breiteste_texte(int spalte, bool gruppe) {
    switch (spalte) {
        case proz:
            if (gruppe)
                return {QStringLiteral("Staffel"), QStringLiteral("gemischt"),
                        qtext(fmt_percent(100.25))};
            return {QStringLiteral("abgerechnet"), QStringLiteral("manuell"),
                    QStringLiteral("Staffel"), qtext(fmt_percent(100.25))};
        case orig:
        case ausz:
            return {qtext(fmt(-9'999'999))};
        case datum:
            if (gruppe) return {};
            return {qtext(datum_de(std::optional<std::string_view>("2026-10-28")))};
        case zeitraum:
            if (gruppe) return {};
            return {qtext(zeitraum_kurz(std::optional<std::string_view>("2026.10.28-2026.10.31")))};
        default:
            return {};
    }
}

PositionenModell::~PositionenModell() = default;

// Replaces all data and clears every cache that depends on the rows: search texts, row-text slots
// (resized to empty slots, one per row) and the pid map (marked stale). reihe_ is computed only
// here; the view and search setters reuse it.
void PositionenModell::setzen(std::vector<PositionZeile> positionen, HaendlerNamen namen,
                              std::int64_t ansicht, const QString& suche) {
    beginResetModel();
    zeilen_ = std::move(positionen);
    reihe_ = export_reihe(zeilen_);
    namen_ = std::move(namen);
    ansicht_ = ansicht;
    // toStdString yields UTF-8, the encoding the search functions work on.
    muster_ = such_muster(suche.toStdString());
    suchtexte_.clear();
    zeilentexte_.clear();
    zeilentexte_.resize(zeilen_.size());
    nach_pid_.clear();
    nach_pid_fertig_ = false;
    aufbauen();
    endResetModel();
}

// Keeps the rows, their cached texts and the pid map; only filtering, grouping and sums are
// recomputed.
void PositionenModell::ansicht_setzen(std::int64_t ansicht) {
    beginResetModel();
    ansicht_ = ansicht;
    aufbauen();
    endResetModel();
}

void PositionenModell::suche_setzen(const QString& suche) {
    beginResetModel();
    muster_ = such_muster(suche.toStdString());
    aufbauen();
    endResetModel();
}

// Runs between beginResetModel and endResetModel.
void PositionenModell::aufbauen() {
    // Search texts are built for all rows at once, and only the first time a pattern is needed
    // after setzen; the size mismatch shows they are missing.
    if (!muster_.empty() && suchtexte_.size() != zeilen_.size()) {
        suchtexte_.clear();
        suchtexte_.reserve(zeilen_.size());
        for (const auto& p : zeilen_) suchtexte_.push_back(such_text(p));
    }
    std::vector<const PositionZeile*> gezeigt;
    gezeigt.reserve(zeilen_.size());
    gesamt_ = {};
    // Walking in export order makes gezeigt, and so each group's positions, come out in export
    // order, which gruppieren keeps.
    for (std::uint32_t i : reihe_) {
        const PositionZeile& p = zeilen_[i];
        if (!in_ansicht(ansicht_, p)) continue;
        // suchtexte_ is indexed by row number like zeilen_, so i addresses the same position in
        // both.
        if (!muster_.empty() && !gefunden(suchtexte_[i], muster_)) continue;
        gezeigt.push_back(&p);
        ++gesamt_.anzahl;
        gesamt_.orig += p.betrag_orig;
        // The carrier sum takes every shown position, but the payout sum goes through
        // summenbetrag, so a position paid before adds 0 there.
        gesamt_.ausz += summenbetrag(p);
    }
    gruppen_ = gruppieren(gezeigt, ansicht_, namen_);

    fett_ = FONT_BOLD();
    hell_ = QBrush(LIGHT);
    gruppentexte_.clear();
    gruppentexte_.reserve(gruppen_.size());
    gruppe_nach_name_.clear();
    // ort_ maps a row number to (group, row within group); {-1, -1} marks rows the current view or
    // search hides, which index_von_pid turns into an empty index.
    ort_.assign(zeilen_.size(), {-1, -1});
    for (std::size_t g = 0; g < gruppen_.size(); ++g) {
        const Gruppe& gruppe = gruppen_[g];
        Gruppentexte t;
        t.spalten[baum] = qtext(gruppen_text(gruppe));
        t.spalten[orig] = qtext(fmt(gruppe.orig));
        t.spalten[proz] = qtext(gruppen_prozent(gruppe));
        t.spalten[ausz] = qtext(fmt(gruppe.ausz));
        gruppentexte_.push_back(std::move(t));
        // Lets indizes find a group by name after a rebuild, when its number may have changed.
        gruppe_nach_name_.emplace(gruppe.name, static_cast<int>(g));
        for (std::size_t r = 0; r < gruppe.positionen.size(); ++r)
            ort_[nummer(gruppe.positionen[r])] = {static_cast<int>(g), static_cast<int>(r)};
    }
}

// Formats a row only when it is first displayed and keeps the result in its slot; the returned
// reference stays valid until setzen clears the slots.
const PositionenModell::Zeilentexte& PositionenModell::texte(std::size_t n) const {
    auto& platz = zeilentexte_[n];
    if (!platz) {
        const PositionZeile& p = zeilen_[n];
        auto t = std::make_unique<Zeilentexte>();
        t->spalten[baum] = qtext(kunde(p));
        t->spalten[datum] = qtext(datum_de(p.datum));
        t->spalten[rufnummer] = qtext(std::string(text::feld(p.rufnummer)));
        t->spalten[tarif] = qtext(std::string(text::feld(p.tarif)));
        t->spalten[zeitraum] = qtext(zeitraum_kurz(p.zeitraum));
        t->spalten[kennung] = qtext(kennung_text(p));
        t->spalten[orig] = qtext(fmt(p.betrag_orig));
        t->spalten[proz] = qtext(prozent_text(p));
        t->spalten[ausz] = qtext(fmt(p.betrag));
        t->markierung = markierung(p);
        platz = std::move(t);
    }
    return *platz;
}

// pid → row index, built on first use after setzen over all rows, shown or not; emplace keeps the
// first row should a pid repeat.
const std::unordered_map<std::int64_t, std::size_t>& PositionenModell::nach_pid() const {
    if (!nach_pid_fertig_) {
        nach_pid_.reserve(zeilen_.size());
        for (std::size_t i = 0; i < zeilen_.size(); ++i) nach_pid_.emplace(zeilen_[i].id, i);
        nach_pid_fertig_ = true;
    }
    return nach_pid_;
}

QModelIndex PositionenModell::gruppen_index(int gruppe, int spalte) const {
    return index(gruppe, spalte);
}

// A position row's group is its internal id − 1; -1 for an index that is neither a group nor a
// position of this model.
int PositionenModell::gruppe_von_index(const QModelIndex& i) const {
    if (ist_gruppe(i)) return i.row();
    return position(i) ? static_cast<int>(i.internalId() - 1) : -1;
}

// An out-of-range group number gives an empty list.
std::vector<std::int64_t> PositionenModell::gruppen_pids(int gruppe) const {
    std::vector<std::int64_t> pids;
    if (gruppe < 0 || gruppe >= static_cast<int>(gruppen_.size())) return pids;
    const auto& positionen = gruppen_[static_cast<std::size_t>(gruppe)].positionen;
    pids.reserve(positionen.size());
    for (const PositionZeile* p : positionen) pids.push_back(p->id);
    return pids;
}

// The row check rejects a group index kept from before a rebuild that left fewer groups.
bool PositionenModell::ist_gruppe(const QModelIndex& i) const {
    return i.isValid() && i.model() == this && i.internalId() == GRUPPENEBENE &&
           i.row() < static_cast<int>(gruppen_.size());
}

// A position index's internal id g + 1 must not exceed the group count.
const PositionZeile* PositionenModell::position(const QModelIndex& i) const {
    // An index kept from before a rebuild may point past the rows: no position then.
    if (!i.isValid() || i.model() != this || i.internalId() == GRUPPENEBENE ||
        i.internalId() > gruppen_.size())
        return nullptr;
    const auto& positionen = gruppen_[i.internalId() - 1].positionen;
    if (static_cast<std::size_t>(i.row()) >= positionen.size()) return nullptr;
    return positionen[static_cast<std::size_t>(i.row())];
}

const PositionZeile* PositionenModell::position_von_pid(std::int64_t pid) const {
    const auto& karte = nach_pid();
    auto it = karte.find(pid);
    return it == karte.end() ? nullptr : &zeilen_[it->second];
}

// Empty when the pid is unknown or its row is hidden in the current view or search. Example: a row
// placed at group 2, row 5 gives createIndex(5, spalte, 3).
QModelIndex PositionenModell::index_von_pid(std::int64_t pid, int spalte) const {
    const auto& karte = nach_pid();
    auto it = karte.find(pid);
    if (it == karte.end()) return {};
    auto [g, r] = ort_[it->second];
    if (g < 0) return {};
    return createIndex(r, spalte, static_cast<quintptr>(g) + 1);
}

// Text keys "g{row}" for a group and "p{pid}" for a position; index_von_id parses them back. A
// group key holds its number, so it only names the same group while the grouping is unchanged.
QString PositionenModell::id(const QModelIndex& i) const {
    if (ist_gruppe(i)) return QStringLiteral("g%1").arg(i.row());
    if (const PositionZeile* p = position(i)) return QStringLiteral("p%1").arg(p->id);
    return {};
}

// Needs a letter and at least one more character that parses as a whole number: "p42" goes to
// index_von_pid(42), "g3" to group row 3 if there are at least four groups.
QModelIndex PositionenModell::index_von_id(QStringView id) const {
    if (id.size() < 2) return {};
    bool ok = false;
    qlonglong zahl = id.mid(1).toLongLong(&ok);
    if (!ok) return {};
    if (id.front() == u'g') {
        if (zahl < 0 || zahl >= static_cast<qlonglong>(gruppen_.size())) return {};
        return index(static_cast<int>(zahl), 0);
    }
    if (id.front() == u'p') return index_von_pid(zahl);
    return {};
}

// The selection may hold one index per cell; pids come out in first-seen order without duplicates,
// a group adds all its positions, and a position also covered by a selected group counts once.
std::vector<std::int64_t> PositionenModell::ausgewaehlte_pids(
    const QModelIndexList& auswahl) const {
    std::vector<std::int64_t> pids;
    std::unordered_set<std::int64_t> gesehen;
    std::unordered_set<int> gruppen_gesehen;
    auto dazu = [&](std::int64_t pid) {
        if (gesehen.insert(pid).second) pids.push_back(pid);
    };
    for (const QModelIndex& i : auswahl) {
        if (ist_gruppe(i)) {
            // The other columns of the same group row add nothing new.
            if (!gruppen_gesehen.insert(i.row()).second) continue;
            for (const PositionZeile* p : gruppen_[static_cast<std::size_t>(i.row())].positionen)
                dazu(p->id);
        } else if (const PositionZeile* p = position(i)) {
            dazu(p->id);
        }
    }
    return pids;
}

// Looks pids up among all rows, not only the shown ones; a pid not found is skipped and not
// counted.
Summen PositionenModell::summen(const std::vector<std::int64_t>& pids) const {
    Summen s;
    for (std::int64_t pid : pids) {
        if (const PositionZeile* p = position_von_pid(pid)) {
            ++s.anzahl;
            s.orig += p->betrag_orig;
            s.ausz += summenbetrag(*p);
        }
    }
    return s;
}

// Gives selection texts only for more than one position or when a group row is selected, even a
// group of one; a single selected position row gives nullopt, leaving the status fields as they
// are.
std::optional<Statustexte> PositionenModell::auswahl_status(const QModelIndexList& auswahl) const {
    auto pids = ausgewaehlte_pids(auswahl);
    bool mit_gruppe =
        std::any_of(auswahl.begin(), auswahl.end(), [&](const auto& i) { return ist_gruppe(i); });
    // Example: one group row with one position gives pids of size 1 and mit_gruppe true, so the
    // selection status is shown.
    if (pids.size() > 1 || (!pids.empty() && mit_gruppe)) return status_auswahl(summen(pids));
    return std::nullopt;
}

// Keys by group name or pid instead of row numbers, so they still mean the same rows after a
// reset; equal keys from several columns are kept once.
std::vector<Zeilenschluessel> PositionenModell::schluessel(const QModelIndexList& auswahl) const {
    std::vector<Zeilenschluessel> aus;
    for (const QModelIndex& i : auswahl) {
        Zeilenschluessel s;
        if (ist_gruppe(i)) {
            s.gruppe = true;
            s.name = gruppen_[static_cast<std::size_t>(i.row())].name;
        } else if (const PositionZeile* p = position(i)) {
            s.pid = p->id;
        } else {
            continue;
        }
        if (std::find(aus.begin(), aus.end(), s) == aus.end()) aus.push_back(std::move(s));
    }
    return aus;
}

// Keys whose group or position does not show after the rebuild are dropped.
QModelIndexList PositionenModell::indizes(const std::vector<Zeilenschluessel>& schluessel) const {
    QModelIndexList aus;
    for (const auto& s : schluessel) {
        QModelIndex i;
        if (s.gruppe) {
            if (auto it = gruppe_nach_name_.find(s.name); it != gruppe_nach_name_.end())
                i = index(it->second, 0);
        } else {
            i = index_von_pid(s.pid);
        }
        if (i.isValid() && !aus.contains(i)) aus.append(i);
    }
    return aus;
}

// Open when the earlier state had no groups (leer), while a search is active so matches stay
// visible, or when the group of that name was open before.
bool PositionenModell::soll_offen(int gruppe, const Klappstand& vorher) const {
    if (gruppe < 0 || gruppe >= static_cast<int>(gruppen_.size())) return false;
    return vorher.leer || suche_aktiv() ||
           vorher.offen.contains(gruppen_[static_cast<std::size_t>(gruppe)].name);
}

// Without a parent the row is a group row; children exist only under column 0 of a group row, and
// their internal id records that group.
QModelIndex PositionenModell::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= SPALTENZAHL) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(gruppen_.size())) return {};
        return createIndex(row, column, GRUPPENEBENE);
    }
    if (!ist_gruppe(parent) || parent.column() != 0) return {};
    if (row >= static_cast<int>(gruppen_[static_cast<std::size_t>(parent.row())].positionen.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

// The parent is derived from the internal id alone, always in column 0.
QModelIndex PositionenModell::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == GRUPPENEBENE) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, GRUPPENEBENE);
}

// Only column 0 of a group row has children, so the tree has exactly two levels.
int PositionenModell::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(gruppen_.size());
    if (parent.column() != 0 || !ist_gruppe(parent)) return 0;
    return static_cast<int>(gruppen_[static_cast<std::size_t>(parent.row())].positionen.size());
}

int PositionenModell::columnCount(const QModelIndex&) const {
    return SPALTENZAHL;
}

QVariant PositionenModell::data(const QModelIndex& i, int role) const {
    const bool gruppe = ist_gruppe(i);
    const PositionZeile* p = gruppe ? nullptr : position(i);
    if (!gruppe && !p) return {};
    switch (role) {
        case Qt::DisplayRole:
            if (gruppe) return gruppentexte_[static_cast<std::size_t>(i.row())].spalten[i.column()];
            return texte(nummer(p)).spalten[i.column()];
        case Qt::TextAlignmentRole:
            return ausrichtung(i.column());
        case Qt::ToolTipRole: {
            // A text the column cuts can be read in full under the pointer; the view's delegate
            // shows it only where the text is cut.
            QVariant text = data(i, Qt::DisplayRole);
            return text.toString().isEmpty() ? QVariant() : text;
        }
        case Qt::FontRole:
            if (gruppe) return fett_;
            return {};
        case Qt::BackgroundRole:
            if (gruppe) return hell_;
            return {};
        // Only position rows get a colour, and only when they have a mark.
        case Qt::ForegroundRole: {
            if (gruppe) return {};
            Markierung m = texte(nummer(p)).markierung;
            if (m == Markierung::keine) return {};
            return QBrush(farbe(m));
        }
        case IdRole:
            return id(i);
        default:
            return {};
    }
}

QVariant PositionenModell::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= SPALTENZAHL) return {};
    if (role == Qt::DisplayRole) {
        auto kopf = SPALTEN[static_cast<std::size_t>(section)].kopf;
        return QString::fromUtf8(kopf.data(), static_cast<qsizetype>(kopf.size()));
    }
    if (role == Qt::TextAlignmentRole) return ausrichtung(section);
    // The two columns that share the free width can be narrower than their headings.
    if (role == Qt::ToolTipRole && (section == baum || section == tarif))
        return headerData(section, orientation, Qt::DisplayRole);
    return {};
}

// ItemNeverHasChildren on position rows tells the view it need not ask them for children.
Qt::ItemFlags PositionenModell::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!ist_gruppe(i)) f |= Qt::ItemNeverHasChildren;
    return f;
}

// ---- the table view around a rebuild
// -------------------------------------------------------------

namespace {

// Requires the view's model to be a PositionenModell.
const PositionenModell& modell_von(const QTreeView& tabelle) {
    return *qobject_cast<const PositionenModell*>(tabelle.model());
}

}  // namespace

// Taken before a reset: leer when there are no groups, otherwise the names of the expanded groups.
Klappstand klappstand(const QTreeView& tabelle) {
    const PositionenModell& m = modell_von(tabelle);
    Klappstand k;
    k.leer = m.gruppen().empty();
    for (int g = 0; g < static_cast<int>(m.gruppen().size()); ++g)
        if (tabelle.isExpanded(m.gruppen_index(g)))
            k.offen.insert(m.gruppen()[static_cast<std::size_t>(g)].name);
    return k;
}

// Called after a reset: opens or closes each new group by soll_offen.
void klappen_herstellen(QTreeView& tabelle, const Klappstand& vorher) {
    const PositionenModell& m = modell_von(tabelle);
    for (int g = 0; g < static_cast<int>(m.gruppen().size()); ++g)
        tabelle.setExpanded(m.gruppen_index(g), m.soll_offen(g, vorher));
}

// selectedRows gives one column-0 index per fully selected row.
std::vector<Zeilenschluessel> auswahl_merken(const QTreeView& tabelle) {
    if (!tabelle.selectionModel()) return {};
    return modell_von(tabelle).schluessel(tabelle.selectionModel()->selectedRows());
}

void auswahl_wiederherstellen(QTreeView& tabelle, const std::vector<Zeilenschluessel>& auswahl) {
    if (!tabelle.selectionModel()) return;
    const PositionenModell& m = modell_von(tabelle);
    QModelIndexList zeilen = m.indizes(auswahl);
    QItemSelection neu;
    // Each row is selected from column 0 to the last column, and ClearAndSelect replaces the old
    // selection.
    for (const QModelIndex& i : zeilen) neu.select(i, i.siblingAtColumn(m.columnCount() - 1));
    tabelle.selectionModel()->select(neu, QItemSelectionModel::ClearAndSelect);
    if (zeilen.isEmpty()) return;
    // NoUpdate moves the current index to the first row without changing the selection just set.
    tabelle.selectionModel()->setCurrentIndex(zeilen.front(), QItemSelectionModel::NoUpdate);
    tabelle.scrollTo(zeilen.front());
}

}  // namespace kelvaro::gui
