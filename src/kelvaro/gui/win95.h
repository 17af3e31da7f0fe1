// The look of the program and its small building blocks. Two designs: "win95" (grey 3-D controls,
// navy title bars) and "modern" (flat and light). design_setzen chooses one at start, apply writes
// it into the application once; every window reads the colours and fonts below at the moment it
// builds a widget. Also: the pixel icons and their cache, word-wise deletion in every entry
// field, and the small widgets every window is made of.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QApplication;
class QPainter;
class QPalette;
class QBrush;
class QGroupBox;
class QPushButton;
class QTreeView;

namespace kelvaro::gui {

// ---- design state (one set per process) ------------------------------------------------------

// "win95" or "modern"; "win95" until design_setzen runs.
inline QString DESIGN = QStringLiteral("win95");
inline bool MODERN = false;
// Set by the main window before it builds its frame: true exactly for the win95 design. Dialogs
// read it to choose between a self-drawn frame and the system's.
inline bool KLASSISCH = false;

// The palette of the active design (the win95 values until design_setzen runs).
inline QColor FACE{0xc0, 0xc0, 0xc0};     // window and control face
inline QColor HILITE{0xff, 0xff, 0xff};   // light edge of raised and sunken borders
inline QColor LIGHT{0xdf, 0xdf, 0xdf};    // inner light edge, scroll-bar trough, hover
inline QColor SHADOW{0x80, 0x80, 0x80};   // dark edge; greyed-out text
inline QColor DARK{0x00, 0x00, 0x00};     // text, outer dark edge
inline QColor NAVY{0x00, 0x00, 0x80};     // title bars, accent, selection in entry fields
inline QColor TEAL{0x00, 0x80, 0x80};     // desktop behind the inner windows
inline QColor WHITE{0xff, 0xff, 0xff};    // field and list background
inline QColor INFO_BG{0xff, 0xff, 0xe1};  // tooltip and tour-bubble background
inline QColor SEL_BG{0x00, 0x00, 0x80};   // selected row, highlighted menu entry
inline QColor SEL_FG{0xff, 0xff, 0xff};   // ... and its text
inline QColor RAND{0x80, 0x80, 0x80};     // thin outline of flat fields and frames

inline QString FONT_FAMILY = QStringLiteral("DejaVu Sans");
inline int FONT_SIZE = 9;

// Normal text; titles, group headings and grouped rows; headings of the wizard and about box.
QFont FONT();
QFont FONT_BOLD();
QFont FONT_BIG();

// Sets DESIGN, MODERN, the palette and the fonts. Any name but "win95" and "modern" gives
// "modern". Runs before apply and before any widget is built.
void design_setzen(const QString& name);

// Chooses how a screen's scale factor becomes the device pixel ratio; runs before the
// QApplication is made. The factor passes through unrounded (125 % gives 1.25, 150 % gives 1.5):
// the whole window grows with its text, as every window is laid out in logical pixels, and the
// pixel icons and 3-D edges are drawn on whole device pixels (ganze_skala, kante). Rounding it
// instead would keep the pixels whole but leave the layout at 100 % while the fonts grow with the
// logical DPI, cutting off column headings and button labels; rounding 1.5 up to 2 would make a
// 1920 × 1080 laptop a 960 × 540 screen that no main window fits.
void skalierung_waehlen();

// Writes the look into the application once: the style ("Windows" for win95, "Fusion" for
// modern), a palette of the design's colours, one style sheet for borders and paddings, the
// table row height, and word-wise deletion in every entry field. In the modern design on a system
// other than Windows the font family becomes the first installed of "Segoe UI", "Noto Sans",
// "Cantarell", "Ubuntu", "DejaVu Sans".
void apply(QApplication& app);

// Table row height for a font's line spacing: the larger of 18 and line spacing + 5 pixels,
// 4 pixels more in the modern design.
int zeilenhoehe_fuer(int zeilenabstand, bool modern);
// The row height of the active design and font.
int zeilenhoehe();

// ---- pixel icons --------------------------------------------------------------------------------

// Letter → colour of the icon and glyph pixels; "." is transparent.
const QHash<QChar, QColor>& PALETTE();
// Icon name → its 16 rows of palette letters.
const QHash<QString, QStringList>& ICONS();

// Draws pixel rows at the given scale: blank rows dropped, rows trimmed, padded with "." and cut
// to 16, at most 16 rows; each letter fills a scale × scale block. Transparent elsewhere.
QImage bild_aus_zeilen(const QStringList& zeilen, int scale = 1, int breite = 16, int hoehe = 16);

// Device pixels per logical pixel for pixel art and 1-pixel edges: the device pixel ratio rounded
// down to a whole number, at least 1 (at 1.25 and 1.5 one pixel stays one device pixel, so that
// nothing outgrows the place it was laid out for).
int ganze_skala(qreal dpr);

// The device pixel ratio icons are drawn for: the application's (its highest screen's).
qreal bildschirm_skala();

// A pixel picture (one pixel per picture pixel) shown `scale` times its size on a screen of device
// pixel ratio `dpr`: each picture pixel a whole block of ganze_skala(scale × dpr) device pixels,
// nearest-neighbour. Where that is not the picture's whole logical size (a fractional ratio), the
// picture keeps its logical size (a 16-pixel icon at 1.5 is 24 device pixels; a size that is no
// whole number of device pixels is rounded up) with the whole-pixel picture centred in it. At
// ratio 1 it is `bild` scaled by `scale`, pixel for pixel.
QImage bild_fuer_bildschirm(const QImage& bild, qreal dpr, int scale = 1);

// A new picture of the named icon, 16·scale logical pixels square, drawn for the device pixel
// ratio `dpr` (0: the application's).
QPixmap make_icon(const QString& name, int scale = 1, qreal dpr = 0);

// The icon cache: one picture per (name, scale, device pixel ratio), drawn on first request and
// kept.
class Icons {
  public:
    QPixmap operator()(const QString& name, int scale = 1);

  private:
    struct Schluessel {
        QString name;
        int scale;
        qreal dpr;
        friend bool operator==(const Schluessel&, const Schluessel&) = default;
        friend size_t qHash(const Schluessel& s, size_t seed = 0) {
            return qHashMulti(seed, s.name, s.scale, s.dpr);
        }
    };
    QHash<Schluessel, QPixmap> bilder_;
};

// Crisp 3-D edges at any device pixel ratio. `kante` draws ring `ring` (0 outermost) of the
// logical rectangle `r` in the Windows manner: `oben_links` along the top and left edge without
// the last pixel, `unten_rechts` along the bottom and right edge. On a whole-numbered scale it
// draws exactly what 1-pixel lines would; on a fractional one the rectangle is snapped to the
// device grid and each ring is ganze_skala device pixels wide.
void kante(QPainter& maler, const QRect& r, const QColor& oben_links, const QColor& unten_rechts,
           int ring = 0);
// Two rings as qDrawWinShades draws them (outer c1/c2, inner c3/c4), optionally filled inside.
void kanten_zeichnen(QPainter& maler, const QRect& r, const QColor& c1, const QColor& c2,
                     const QColor& c3, const QColor& c4, const QBrush* fuellung = nullptr);
// A raised or sunken Windows 95 panel (qDrawWinPanel's colours from `p`) on the device grid.
void win_panel(QPainter& maler, const QRect& r, const QPalette& p, bool versenkt,
               const QBrush* fuellung = nullptr);
// A raised or pressed Windows 95 button (qDrawWinButton's colours from `p`) on the device grid.
void win_knopf(QPainter& maler, const QRect& r, const QPalette& p, bool versenkt,
               const QBrush* fuellung = nullptr);
// Lines of 1 logical pixel side by side in `farben`, from the top edge of `r` down (vertikal: from
// its left edge rightwards), each ganze_skala device pixels wide on a fractional scale.
void linien(QPainter& maler, const QRect& r, const QList<QColor>& farben, bool vertikal);

// ---- word-wise deletion -------------------------------------------------------------------------

enum class Richtung { links, rechts };

// The word boundary from `cursor` in a single-line field (word characters: letters and digits
// of any script). Left: back over white space, then over a run of word characters or exactly one
// other character. Right: over a run of word characters or exactly one other character, then over
// white space.
int wortgrenze(const QString& text, int cursor, Richtung richtung);

// Ctrl+Backspace and Ctrl+Delete delete by word in every entry field of the application
// (QLineEdit, editable QComboBox, QAbstractSpinBox: the rule above; QTextEdit and
// QPlainTextEdit: a word is a run of letters, digits and underscores, or one other character).
// Installs one application event filter; the fields' own word rule never runs.
void wort_loeschen_einrichten(QApplication& app);

// ---- building blocks ----------------------------------------------------------------------------

// An inset frame: classic a 2-pixel sunken border (a caller may set another frame style);
// modern always a 1-pixel outline in RAND.
class Sunken : public QFrame {
    Q_OBJECT
  public:
    explicit Sunken(QWidget* master);

  protected:
    void paintEvent(QPaintEvent* ereignis) override;
};

// An inner window: classic a raised frame with a navy title bar (icon and bold white title),
// modern a bold title above the content. Fill `inhalt`.
class Fenster : public QFrame {
    Q_OBJECT
  public:
    Fenster(QWidget* master, const QString& titel, const QPixmap& icon = {});
    void set_titel(const QString& titel);

    QWidget* titelleiste = nullptr;
    QLabel* titel_lbl = nullptr;
    QWidget* inhalt = nullptr;
};

// A status bar: labelled fields from the left; width in characters, 0 takes the rest.
class Statusleiste : public QFrame {
    Q_OBJECT
  public:
    Statusleiste(QWidget* master, const std::vector<std::pair<QString, int>>& felder);
    void set(const QString& key, const QString& text);
    QLabel* feld(const QString& key) const;

  private:
    QHash<QString, QLabel*> felder_;
};

// A push-button in the active design (not yet placed). With an icon the picture stands left of
// the text; `breite` is in characters without an icon, in pixels with one (0 = natural width).
QPushButton* knopf(QWidget* master, const QString& text, std::function<void()> command = {},
                   const QPixmap& icon = {}, int breite = 0);

// A flat tool-bar button with the text below the icon; never takes the keyboard focus. Its
// command runs on a release of the left button inside it only.
class ToolbarButton : public QToolButton {
    Q_OBJECT
  public:
    ToolbarButton(QWidget* master, const QString& text, const QPixmap& icon,
                  std::function<void()> command, const QString& tooltip = {});
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* ereignis) override;
};

// A tooltip shown 600 ms after the pointer entered the widget, at its left edge + 10 and bottom
// edge + 4 pixels; gone when the pointer leaves or a button is pressed. Belongs to the widget.
class Tooltip : public QObject {
    Q_OBJECT
  public:
    Tooltip(QWidget* widget, const QString& text);
    QWidget* fenster() const { return fenster_; }  // the shown tip, or null

  protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

  private:
    void zeigen();
    void verbergen();

    QWidget* widget_;
    QString text_;
    QTimer timer_;
    QPointer<QWidget> fenster_;
};

// Makes `bild` the sunken teal frame the program's pictures stand on (the about box, the wizard).
void bildrahmen(QFrame* bild);

// A separator line (not yet placed): classic engraved (SHADOW beside HILITE), modern one RAND line.
QFrame* trenner(QWidget* master, bool vertikal = true);

// A titled group box: classic grooved border, modern no border and a bold title. A layout set on
// it gets the design's inner margins (classic 6 × 4, modern 4 × 2 pixels) unless the caller sets
// its own.
QGroupBox* gruppe(QWidget* master, const QString& titel);

// A table view with both scroll bars inside a white Sunken frame; the caller places the frame.
std::pair<Sunken*, QTreeView*> scroll_tree(QWidget* master);

// The width a cell of the table needs to show `text` in `schrift` whole, margins included, as
// the table measures its rows.
int zellbreite(const QTreeView* tree, const QString& text, const QFont& schrift);

// Proportional widths for the `flex` columns (column → share): the visible columns not in `flex`
// keep their widths, the rest of (width of the rows' area − reserve) is shared, each at least the
// header's minimum section size; nothing below 50 pixels. Runs on every resize of the table; the
// returned operation runs it on demand. Turns off the header's stretching of its last section.
std::function<void()> auto_breite(QTreeView* tree, std::map<int, double> flex, int reserve = 4);

}  // namespace kelvaro::gui
