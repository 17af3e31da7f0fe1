// The rows of a small list in a dialog: texts per column and a key per row. It holds what the
// dialog hands it and never reads the database itself.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QTreeView;
class QVBoxLayout;
class QWidget;

namespace kelvaro::gui {

class TextListe final : public QAbstractTableModel {
  public:
    struct Spalte {
        QString kopf;
        int breite = 100;
        Qt::Alignment ausrichtung = Qt::AlignLeft;
    };
    struct Zeile {
        QVariant schluessel;
        QStringList texte;
    };

    TextListe(QObject* parent, std::vector<Spalte> spalten);

    void setzen(std::vector<Zeile> zeilen);
    const std::vector<Spalte>& spalten() const { return spalten_; }
    const Zeile& zeile(int nr) const { return zeilen_.at(static_cast<std::size_t>(nr)); }
    // The row of a key, or -1.
    int zeile_von(const QVariant& schluessel) const;

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;

  private:
    std::vector<Spalte> spalten_;
    std::vector<Zeile> zeilen_;
};

// A list with headings in a sunken frame with both scroll bars, over `modell`, its columns as wide
// as the model says, `zeilen` rows high (at least), added to `ziel` with the given stretch.
QTreeView* textliste_bauen(QWidget* master, QVBoxLayout* ziel, TextListe* modell, int zeilen,
                           bool mehrfach, int stretch);

// The rows selected in a list, in ascending order.
std::vector<int> gewaehlte_zeilen(const QTreeView* liste);

// Selects and shows one row (none for -1).
void zeile_waehlen(QTreeView* liste, int zeile);

// A plain-text label (not yet placed).
QLabel* textzeile(QWidget* master, const QString& text, const QString& name = {});

// The width of `anzahl` digit characters in the widget's font.
int zeichenbreite(const QWidget* w, int anzahl);

// A string of the core as a QString.
QString qtext(std::string_view s);

}  // namespace kelvaro::gui
