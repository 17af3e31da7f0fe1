// Building blocks of the setup wizard's pages, shared by the files of the wizard.
#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <utility>

class QHBoxLayout;
class QLabel;
class QTreeView;
class QVBoxLayout;
class QWidget;

namespace kelvaro::gui {

class TextListe;

namespace assistent_seite {

// The file types of the wizard's file choosers.
extern const QString DATEITYPEN;

// A new page: a widget with a column without margins.
std::pair<QWidget*, QVBoxLayout*> neue_seite(QWidget* stapel);

// A text line of a page: left-aligned, wrapped at the page width, `abstand` pixels above the next
// element.
QLabel* zeile(QVBoxLayout* spalte, const QString& text, std::optional<QColor> farbe = {},
              int abstand = 6);

// A heading in the big font, 10 pixels above the next element.
QLabel* ueberschrift(QVBoxLayout* spalte, const QString& text);

// A plain list of lines, `zeilen` rows high, over a one-column `modell`, added to `reihe`: no
// heading, a vertical scroll bar only when the rows need it.
QTreeView* liste(QWidget* master, QHBoxLayout* reihe, TextListe* modell, int zeilen);

}  // namespace assistent_seite
}  // namespace kelvaro::gui
