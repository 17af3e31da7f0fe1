// The position table: group rows at the top level (one per commission type of the view, ordered
// by name), the positions of each group below it in export order. The model holds the rows the
// main window hands it and never touches the database; every change of rows, view or search
// rebuilds it with a model reset. Row ids: "g{n}" for the n-th group row (0-based, display order)
// and "p{id}" for a position row.
//
// After a rebuild the groups can have moved (a new group sorts in before an old one), so the open
// state and the selection are remembered by group NAME and position id, never by row number:
// a selection restored by number could make the next command change another group's positions.
// Typical use around a rebuild:
//     auto stand = klappstand(*tree);  auto sel = auswahl_merken(*tree);
//     modell->setzen(...);             // or ansicht_setzen / suche_setzen
//     klappen_herstellen(*tree, stand); auswahl_wiederherstellen(*tree, sel);
#pragma once

#include <kelvaro/gui/app/listen.h>

#include <QAbstractItemModel>
#include <QBrush>
#include <QFont>
#include <QModelIndexList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QTreeView;

namespace kelvaro::gui {

// A row remembered across a rebuild: a group by its name, a position by its id.
struct Zeilenschluessel {
    bool gruppe = false;
    std::string name;      // group rows
    std::int64_t pid = 0;  // position rows
    bool operator==(const Zeilenschluessel&) const = default;
};

// The open groups of the table before a rebuild, by name, and whether the table was empty.
struct Klappstand {
    bool leer = true;
    std::unordered_set<std::string> offen;
};

class PositionenModell final : public QAbstractItemModel {
    Q_OBJECT
  public:
    enum Column { baum, datum, rufnummer, tarif, zeitraum, kennung, orig, proz, ausz };
    static constexpr int SPALTENZAHL = 9;
    static constexpr std::array<Tabellenspalte, SPALTENZAHL> SPALTEN{{
        {"Provisionsart / Kunde", 200, 140, false},
        {"Datum", 76, 30, false},
        {"Rufnummer", 100, 30, false},
        {"Tarif", 120, 80, false},
        {"Zeitraum", 84, 30, false},
        {"Kennung", 70, 30, false},
        {"Provision", 78, 30, true},
        {"%", 52, 30, true},
        {"Auszahlung", 84, 30, true},
    }};
    // The row id ("g3", "p17") as a QString.
    static constexpr int IdRole = Qt::UserRole + 1;
    // The widest texts a column of fixed width shows in a position row, or in a group row (in
    // bold), which the column holds in full: a date, a week's period, the words and the widest
    // percentage of the % column, amounts below 100.000 €. Empty for the other columns.
    static QStringList breiteste_texte(int spalte, bool gruppe);

    explicit PositionenModell(QObject* parent = nullptr);
    ~PositionenModell() override;

    // New rows as Datenbank::positionen lists them, the dealer names, the view and the search
    // text; rebuilds. Hand the rows over with std::move where the caller needs no copy of its
    // own: positionen() gives them back.
    void setzen(std::vector<PositionZeile> positionen, HaendlerNamen namen, std::int64_t ansicht,
                const QString& suche);
    // Another view or search text over the same rows; rebuilds.
    void ansicht_setzen(std::int64_t ansicht);
    void suche_setzen(const QString& suche);

    // All rows handed in, in their given order (the search and the view do not apply).
    const std::vector<PositionZeile>& positionen() const { return zeilen_; }
    const HaendlerNamen& namen() const { return namen_; }
    std::int64_t ansicht() const { return ansicht_; }
    bool suche_aktiv() const { return !muster_.empty(); }

    // Groups in display order, as the table shows them; their position pointers hold until the
    // next setzen.
    const std::vector<Gruppe>& gruppen() const { return gruppen_; }
    QModelIndex gruppen_index(int gruppe, int spalte = 0) const;
    // The group of a group row, or of a position row's group; -1 for an invalid index.
    int gruppe_von_index(const QModelIndex& index) const;
    std::vector<std::int64_t> gruppen_pids(int gruppe) const;

    bool ist_gruppe(const QModelIndex& index) const;
    // The position of a position row, or null (group rows, invalid indexes).
    const PositionZeile* position(const QModelIndex& index) const;
    // Any row handed in, shown or not; null for an unknown id.
    const PositionZeile* position_von_pid(std::int64_t pid) const;
    // The row of a shown position (invalid when the view or the search hides it).
    QModelIndex index_von_pid(std::int64_t pid, int spalte = 0) const;

    QString id(const QModelIndex& index) const;
    QModelIndex index_von_id(QStringView id) const;

    // Number and sums of the shown positions (view and search applied, closed groups included),
    // and their status texts.
    Summen gesamt() const { return gesamt_; }
    Statustexte status() const { return status_gesamt(gesamt_); }

    // Position ids of selected rows, walked in the given order: a group row gives all its
    // positions in display order, a position row its own id; repeats are dropped (first kept).
    // Every column of a row may be in the list.
    std::vector<std::int64_t> ausgewaehlte_pids(const QModelIndexList& auswahl) const;
    Summen summen(const std::vector<std::int64_t>& pids) const;
    // The status texts of a selection of more than one position, or of at least one with a group
    // row among the selected rows; absent otherwise (the fields keep their texts).
    std::optional<Statustexte> auswahl_status(const QModelIndexList& auswahl) const;

    // Remembering rows across a rebuild (by group name and position id).
    std::vector<Zeilenschluessel> schluessel(const QModelIndexList& auswahl) const;
    // The rows of remembered keys that exist now, in the remembered order, each once.
    QModelIndexList indizes(const std::vector<Zeilenschluessel>& schluessel) const;
    // Whether group row `gruppe` opens after a rebuild: when the table was empty before, the
    // group of the same name was open, or a search is active.
    bool soll_offen(int gruppe, const Klappstand& vorher) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    struct Gruppentexte;
    struct Zeilentexte;

    void aufbauen();
    std::size_t nummer(const PositionZeile* p) const { return std::size_t(p - zeilen_.data()); }
    const Zeilentexte& texte(std::size_t nummer) const;
    const std::unordered_map<std::int64_t, std::size_t>& nach_pid() const;

    std::vector<PositionZeile> zeilen_;
    std::vector<std::uint32_t> reihe_;  // indexes of zeilen_ in export order
    HaendlerNamen namen_;
    std::int64_t ansicht_ = ALLE;
    std::string muster_;

    // Lower-case search texts of zeilen_, made at the first search over these rows.
    std::vector<std::string> suchtexte_;
    // Row texts of zeilen_, made when a row is first shown and kept until new rows arrive.
    mutable std::vector<std::unique_ptr<Zeilentexte>> zeilentexte_;
    mutable std::unordered_map<std::int64_t, std::size_t> nach_pid_;
    mutable bool nach_pid_fertig_ = false;

    // The table as built.
    std::vector<Gruppe> gruppen_;
    std::vector<Gruppentexte> gruppentexte_;
    std::unordered_map<std::string, int> gruppe_nach_name_;
    // For every row of zeilen_ its (group, row) in the table, or (-1, -1) when not shown.
    std::vector<std::pair<int, int>> ort_;
    Summen gesamt_;

    QFont fett_;
    QBrush hell_;
};

// ---- the table view around a rebuild
// -------------------------------------------------------------- The view's model must be a
// PositionenModell.

// The open groups and emptiness of the table, to be taken before a rebuild.
Klappstand klappstand(const QTreeView& tabelle);
// Opens the groups the rule of soll_offen names (the rest stay closed).
void klappen_herstellen(QTreeView& tabelle, const Klappstand& vorher);
// The selected rows, to be taken before a rebuild.
std::vector<Zeilenschluessel> auswahl_merken(const QTreeView& tabelle);
// Selects exactly the remembered rows that still exist and scrolls the first into view; with none
// left the selection stays empty.
void auswahl_wiederherstellen(QTreeView& tabelle, const std::vector<Zeilenschluessel>& auswahl);

}  // namespace kelvaro::gui
