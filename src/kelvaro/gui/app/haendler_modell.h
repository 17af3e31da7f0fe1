// The dealer list: "(Alle Positionen)", every dealer, and the unassigned and own-identifier rows
// when they have positions, each with its number of positions and payout sum. The rows come from
// haendler_zeilen (listen.h); the model only shows them. Row id: the view value as decimal text
// ("-1", "0", "-2" or the dealer id).
#pragma once

#include <kelvaro/gui/app/listen.h>

#include <QAbstractTableModel>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace kelvaro::gui {

class HaendlerModell final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { baum, anzahl, summe };
    static constexpr int SPALTENZAHL = 3;
    static constexpr std::array<Tabellenspalte, SPALTENZAHL> SPALTEN{{
        {"Händler", 150, 80, false},
        {"Pos.", 38, 0, true},
        {"Auszahlung", 84, 0, true},
    }};
    // The view value of the row (qint64).
    static constexpr int WertRole = Qt::UserRole + 1;

    explicit HaendlerModell(QObject* parent = nullptr);

    // New rows; rebuilds.
    void setzen(std::vector<HaendlerListenZeile> zeilen);
    const std::vector<HaendlerListenZeile>& zeilen() const { return zeilen_; }

    // The view value of a row (ALLE for an invalid index or one kept from before a rebuild).
    std::int64_t wert(const QModelIndex& index) const;
    // The row of a view, or an invalid index when the list has none.
    QModelIndex index_von_wert(std::int64_t ansicht, int spalte = 0) const;
    // The row to select for a view: its own, else "(Alle Positionen)" (invalid only while the list
    // is empty).
    QModelIndex zeile_fuer_ansicht(std::int64_t ansicht) const;

    QString id(const QModelIndex& index) const;
    QModelIndex index_von_id(QStringView id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    std::vector<HaendlerListenZeile> zeilen_;
    std::vector<std::array<QString, SPALTENZAHL>> texte_;
    QFont fett_;
};

}  // namespace kelvaro::gui
