// The tip of the day: a small dialog with a picture and one of fourteen tips, shown at start and
// from the "?" menu. Every opening shows the tip after the one shown last; the counter and the
// choice "Tipps beim Start anzeigen" live in the settings map, which the main window saves.
#pragma once

#include <kelvaro/config.h>
#include <kelvaro/gui/dialog.h>

#include <QPixmap>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class QCheckBox;
class QLabel;

namespace kelvaro::gui {

// The tips, in the order they are shown.
extern const std::array<QString, 14> TIPPS;

// Where the tip picture is read from: compiled into the program. Tests point it elsewhere.
inline QString TIPP_BILD = QStringLiteral(":/bilder/tipp.png");

// The tip picture, or a null picture when it cannot be loaded.
QPixmap tipp_bild();

// The tip to show for a counter value: the counter modulo the number of tips, never negative.
std::size_t tipp_index(std::int64_t tipp_nr);

class TippDesTages : public Dialog {
    Q_OBJECT
  public:
    // Reads and changes `tipp_nr` and `tipps_beim_start` in `einstellungen`, which must outlive
    // the dialog. Shows the next tip at once (and counts it).
    TippDesTages(QWidget* master, Einstellungen& einstellungen);

    // Shows the dialog until "Schließen", Return, Escape or the close button closes it.
    void zeigen();
    // False when the picture could not be loaded (the light bulb stands in for it).
    bool bild_ok() const { return bild_ok_; }

    // "Nächster Tipp": shows the tip the counter points at and moves the counter past it.
    void naechster();
    // Stores the check box and closes.
    void abbrechen() override;

  private:
    void merken();

    Einstellungen& einstellungen_;
    bool bild_ok_ = false;
    QLabel* text_ = nullptr;
    QCheckBox* beim_start_ = nullptr;
};

}  // namespace kelvaro::gui
