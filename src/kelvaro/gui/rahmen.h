// The self-drawn Windows-95 frame. `Titelleiste` is the navy title bar of the main window and of
// every dialog in the win95 design; `Hauptrahmen` holds the main window's content: in the win95
// design with title bar, a raised sizing border, dragging, double-click, minimise, maximise to
// the work area and restore, Alt+F4 and the start geometry; in the modern design it is a plain
// container inside the system's frame. Also the pictures of the title buttons and the size grip,
// and the pure computations of the frame (edge under the pointer, resizing, geometry texts).
#pragma once

#include <kelvaro/gui/nativ.h>

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kelvaro::gui {

// On Windows a title-bar drag is handed to the system (snapping to the screen edges).
inline bool NATIV_VERSCHIEBEN = true;
// On Windows the main window of the win95 design gets the native frame: the system moves, sizes
// and maximises it, while the program draws all of it.
inline bool NATIVER_RAHMEN = true;

// A title-button picture: "min" (8×8), "max" (9×8), "restore" (8×8) or "close" (8×7); black
// pixels on transparent. An unknown name gives a null picture.
QPixmap glyph(const QString& name);
// The size grip: the lower-right triangle of a groesse × groesse square in engraved diagonal
// stripes (HILITE, SHADOW, SHADOW, transparent).
QPixmap griff_bild(int groesse = 12);

// Gives a borderless window its taskbar and Alt+Tab entry (Windows; elsewhere nothing).
void taskleiste_anzeigen(QWidget* fenster);
// The work area (screen without task bars) of the screen the window is on; the primary screen's
// if the window has none.
QRect arbeitsbereich(QWidget* fenster);

// ---- pure computations ------------------------------------------------------------------------

// The border edge under a point of a w × h frame: "n", "s", "e", "w", "nw", "ne", "sw", "se", or
// empty. The border is `rand` pixels deep; a corner reaches `ecke` pixels along each edge.
QString welcher_rand(int x, int y, int w, int h, int rand = 6, int ecke = 18);

// The window geometry while an edge is dragged by (dx, dy) from `start`: the opposite edge stays,
// and at the minimum size the window stops shrinking without moving.
QRect groesse_ziehen_rechnen(const QString& rand, const QRect& start, int dx, int dy, int minbreite,
                             int minhoehe);

// Geometry texts "WxH+X+Y" (positions may be negative: "+-8"). A text without a readable size,
// or with a size of zero, reads as nothing.
std::optional<QRect> geometrie_lesen(const QString& text);
QString geometrie_text(const QRect& r);

// The start geometry for a saved text in a work area: without a position 1200 × 720 (or the saved
// size), cut to the work area and centred in it; with a position the saved geometry as it is,
// unless it meets none of `bildschirme` (a screen removed since), then its size centred in the
// work area like a text without position.
QRect anfangsgeometrie(const QString& geo, const QRect& arbeitsbereich,
                       const QList<QRect>& bildschirme);
// The same against the screens present now.
QRect anfangsgeometrie(const QString& geo, const QRect& arbeitsbereich);

// ---- title bar ----------------------------------------------------------------------------------

// A title button: a glyph on a raised face; its command runs on a release of the left button
// inside it.
class TitelKnopf : public QLabel {
    Q_OBJECT
  public:
    TitelKnopf(QWidget* master, const QPixmap& bild, std::function<void()> command = {});

    std::function<void()> command;

  protected:
    void mousePressEvent(QMouseEvent* ereignis) override;
    void mouseReleaseEvent(QMouseEvent* ereignis) override;
};

// The navy title bar of a window: icon, bold white title and the buttons asked for ("min",
// "max", "close"). Dragging it moves `fenster`; a double-click calls `maximieren`.
class Titelleiste : public QFrame {
    Q_OBJECT
  public:
    Titelleiste(QWidget* master, QWidget* fenster, const QString& titel, const QPixmap& icon = {},
                const QStringList& knoepfe = {QStringLiteral("close")},
                std::function<void()> schliessen = {}, std::function<void()> minimieren = {},
                std::function<void()> maximieren = {});

    void set_titel(const QString& titel);
    // The maximise button shows "restore" while the window is maximised, "max" otherwise.
    void max_symbol(bool maximiert);
    // Flashes grey and navy `mal` times, one change every 70 ms, starting at once; ends navy.
    void blinken(int mal = 3);

    QString titel() const;
    TitelKnopf* knopf(const QString& name) const { return knoepfe_.value(name); }
    QLabel* titel_lbl() const { return titel_lbl_; }

    // Asked before every drag; true unless the owner replaces it.
    std::function<bool()> ziehen_erlaubt;

  protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
    void mousePressEvent(QMouseEvent* ereignis) override;
    void mouseMoveEvent(QMouseEvent* ereignis) override;
    void mouseDoubleClickEvent(QMouseEvent* ereignis) override;

  private:
    bool darf_ziehen() const { return !ziehen_erlaubt || ziehen_erlaubt(); }
    void farbe(const QColor& c);
    void blinkschritt(int schritt, int schritte, int lauf);

    QWidget* fenster_;
    QLabel* icon_lbl_ = nullptr;
    QLabel* titel_lbl_ = nullptr;
    QHash<QString, TitelKnopf*> knoepfe_;
    QPixmap max_bild_, restore_bild_;
    std::function<void()> maximieren_;
    QPoint versatz_;
    bool nativ_ = false;  // the system performs the current drag
    int blink_lauf_ = 0;  // a new flash ends the one before
};

// ---- main frame ---------------------------------------------------------------------------------

// The frame around the main window's content. The main window offers its lock area as
// `sperrbereich()` of this frame (only `inhalt`), so an open dialog leaves the title bar and the
// border usable.
class Hauptrahmen : public QWidget {
    Q_OBJECT
  public:
    // Depth of the sizing border and the length of a corner along each edge, in pixels.
    static constexpr int RAND = 6;
    static constexpr int ECKE = 18;
    // Resize targets are applied at most once per this many milliseconds.
    static constexpr int RESIZE_MS = 15;

    Hauptrahmen(QWidget* root, const QString& titel, const QPixmap& icon,
                std::function<void()> schliessen, bool klassisch = true, int minbreite = 900,
                int minhoehe = 520);
    ~Hauptrahmen() override;

    QWidget* inhalt() const { return inhalt_; }
    Titelleiste* titelleiste() const { return titelleiste_; }
    bool maximiert() const { return maximiert_; }
    bool klassisch() const { return klassisch_; }
    QList<QWidget*> sperrbereich() const { return {inhalt_}; }
    // The Windows native frame (win95 design on Windows only), else null.
    NativerRahmen* nativ() const { return nativ_.get(); }
    // The native frame is installed: the system moves, sizes and maximises the window.
    bool nativ_an() const;

    void set_titel(const QString& text);
    // The size grip for the status bar (win95 design), else null; the caller places it.
    QLabel* griff(QWidget* statusleiste);
    // Start size and position from the saved geometry text; a saved maximised state is restored
    // 100 ms later (win95 design only).
    void geometrie_setzen(const QString& geo, bool maximiert);
    // The geometry to save at exit: the normal one while maximised.
    QString normale_geometrie() const;

    void minimieren();
    void maximieren();
    void wiederherstellen();
    void umschalten();
    // Alt+F4: closes the window the user is in; `empfaenger` got the key.
    void alt_f4(QWidget* empfaenger);

  protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

  private:
    // Sets the native frame up if it is not active or the toolkit replaced its window; true if it
    // is active afterwards.
    bool nativ_einrichten();
    // A configure event of the root: follows a state the system changed by itself.
    void fenster_geaendert();
    // The press on an edge starts the system's size loop; false where the system cannot.
    bool nativ_groesse(const QString& rand);
    void cursor_setzen(const QString& rand);
    void cursor_zurueck();
    void groesse_start(const QString& rand, const QPoint& global);
    void groesse_ziehen(const QPoint& global);
    void groesse_anwenden();

    QWidget* root_;
    std::function<void()> schliessen_;
    bool klassisch_;
    int minbreite_, minhoehe_;
    bool maximiert_ = false;
    std::optional<QRect> normal_;
    QFrame* aussen_ = nullptr;
    QFrame* inhalt_ = nullptr;
    Titelleiste* titelleiste_ = nullptr;
    QPointer<QLabel> griff_;
    bool rand_cursor_ = false;
    std::unique_ptr<NativerRahmen> nativ_;
    // The taskbar entry must be refreshed once the native frame is set up: it was set up only
    // after the window had been shown.
    bool taskleiste_auffrischen_ = true;

    // the resize in progress
    QString rand_;
    QPoint start_zeiger_;
    QRect start_;
    QRect ziel_;
    bool anwendung_offen_ = false;
};

}  // namespace kelvaro::gui
