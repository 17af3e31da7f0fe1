// The self-drawn frame: button and grip pictures, the border's edges and resizing, start
// geometry, maximise and restore, dragging, title buttons, flashing, and Alt+F4.
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "fake_fenstersystem.h"
#include "gui_hilfen.h"

using namespace kelvaro::gui;
using kelvaro::test::nach_zeitgebern;

// Tests the self-drawn window frame with Qt Test. It covers the pixel content of the title-button
// and grip pictures, and the pure geometry helpers: edge hit test, resize arithmetic, reading and
// writing "WxH+X+Y" texts, and start geometry. It also drives a live frame built by Aufbau in a
// shown window. The helper types send synthetic mouse events synchronously, count events through
// an event filter, and play a main window and cancellable dialogs. FakeFenstersystem, active while
// its Einsatz lives, records the system calls on the Windows path. Timer-driven behaviour is
// checked with QTRY_ macros and nach_zeitgebern, and the macro here lets std::optional<QRect> be a
// data column.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// A main window that offers its frame's lock area, as the program's main window does.
class Wurzel : public QWidget, public Sperrbereich {
  public:
    // Null until Aufbau sets it after building the frame; while null, sperrbereich answers with an
    // empty list.
    Hauptrahmen* rahmen = nullptr;
    // Delegates to the frame, so sperrbereiche(root) in the tests sees whatever the frame reports
    // as its lock area.
    QList<QWidget*> sperrbereich() const override {
        return rahmen ? rahmen->sperrbereich() : QList<QWidget*>{};
    }
};

// A dialog or bubble the user can cancel.
class Abbrechen : public QWidget, public Abbrechbar {
  public:
    // Qt::Window makes it a top-level window while master stays its parent, so a dialog made with
    // a parent is deleted along with that parent.
    explicit Abbrechen(QWidget* master) : QWidget(master, Qt::Window) {}
    // Number of abbrechen calls; alt_f4 compares it per dialog against the expected list.
    int abgebrochen = 0;
    // Counts first, then hides, so a cancelled dialog is no longer visible afterwards.
    void abbrechen() override {
        ++abgebrochen;
        hide();
    }
};

// A main frame in a shown window small enough for the offscreen screen (800 × 600).
struct Aufbau {
    // Owns the main window; everything the frame builds under it goes when the Aufbau goes.
    std::unique_ptr<Wurzel> root = std::make_unique<Wurzel>();
    Hauptrahmen* rahmen = nullptr;
    // Raised only by the close callback handed to the frame. The close button and Alt+F4 tests
    // read it.
    int geschlossen = 0;

    // klassisch true gives the win95 frame, false the modern design. geo is a "WxH+X+Y" text, and
    // the default 400 × 300 at (40, 50) fits inside the 800 × 600 offscreen screen.
    explicit Aufbau(bool klassisch = true, const QString& geo = QStringLiteral("400x300+40+50")) {
        // The callback captures this, so the counter it raises is this Aufbau's own. 300 and 200
        // come back as the window's minimum size in klassischer_rahmen.
        rahmen = new Hauptrahmen(
            root.get(), QStringLiteral("Kelvaro"), make_icon(QStringLiteral("app")),
            [this] { ++geschlossen; }, klassisch, 300, 200);
        // Set before showing, so the window answers sperrbereich through the frame from the start.
        root->rahmen = rahmen;
        // false means not maximised; geometrie_setzen_maximiert passes true to check the delayed
        // maximise.
        rahmen->geometrie_setzen(geo, false);
        root->show();
        // Waits until the window is exposed, so geometry and mapToGlobal give real values to the
        // tests that follow.
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }
};

// sendEvent delivers at once, bypassing the event queue, so the widget's handler has run when maus
// returns. knopf is the button that changed and knoepfe the buttons held afterwards, so a release
// passes LeftButton, NoButton.
void maus(QWidget* w, QEvent::Type art, QPoint lokal, QPoint global,
          Qt::MouseButton knopf = Qt::LeftButton, Qt::MouseButtons knoepfe = Qt::LeftButton) {
    QMouseEvent e(art, lokal, global, knopf, knoepfe, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A move where no button changes but the left one is held, which is what a drag looks like to the
// widget.
void ziehen(QWidget* w, QPoint lokal, QPoint global) {
    maus(w, QEvent::MouseMove, lokal, global, Qt::NoButton, Qt::LeftButton);
}

// Converting to ARGB32 makes pixelColor report alpha and lets two pictures compare equal whatever
// format their pixmaps had.
QImage bild(const QPixmap& p) {
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the events of one kind that reach an object.
class Zaehler : public QObject {
  public:
    // Installs itself as an event filter on ziel, so counting starts at construction.
    Zaehler(QObject* ziel, QEvent::Type art) : art_(art) { ziel->installEventFilter(this); }
    int anzahl = 0;

  protected:
    // Always returns false, so every event still reaches its target; the filter only counts.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == art_) ++anzahl;
        return false;
    }

  private:
    QEvent::Type art_;
};

// What each title-button picture shows, pixel by pixel.
bool glyph_schwarz(const QString& name, int x, int y) {
    // Expected black pixels; every other pixel must be fully transparent. min is the bottom two
    // rows (y 6 and 7) across x 0 to 5. max outlines a 9 × 8 box with a 2-row top at y 0 and 1.
    if (name == u"min") return y >= 6 && x < 6;
    if (name == u"max") return y < 2 || y == 7 || x == 0 || x == 8;
    if (name == u"restore") {
        // Front window is x 0 to 5, y 3 to 7, with a 2-row top at y 3 and 4. It hides the back
        // window (x 2 to 7, y 0 to 5), whose outline shows only outside it.
        const bool in_vorn = x <= 5 && y >= 3;
        if (in_vorn) return y < 5 || y == 7 || x == 0 || x == 5;
        return x >= 2 && y <= 5 && (y < 2 || y == 5 || x == 2 || x == 7);
    }
    // close: two crossing strokes, 2 pixels wide
    return x == y || x == y + 1 || x == 6 - y || x == 7 - y;
}

}  // namespace

// Each private slot is one test; a slot named with _data supplies the rows its partner reads with
// QFETCH.
class RahmenTest : public QObject {
    Q_OBJECT

  private slots:
    void glyphen_data();
    void glyphen();
    void griff_bild_pixel_data();
    void griff_bild_pixel();
    void welcher_rand_data();
    void welcher_rand();
    void groesse_ziehen_data();
    void groesse_ziehen();
    void geometrie_lesen_data();
    void geometrie_lesen();
    void anfangsgeometrie_data();
    void anfangsgeometrie();

    void titelleiste_aufbau();
    void titelknopf_loslassen_data();
    void titelknopf_loslassen();
    void blinken();
    void blinken_leiste_weg();
    void klassischer_rahmen();
    void sperrbereich();
    void modernes_design();
    void rand_cursor_data();
    void rand_cursor();
    void groesse_drosselung();
    void griff_zieht();
    void maximieren_wiederherstellen();
    void titel_ziehen_data();
    void titel_ziehen();
    void doppelklick_stellt_wieder_her();
    void titel_ziehen_windows_data();
    void titel_ziehen_windows();
    void windows_minimieren_und_taskleiste();
    void geometrie_setzen_unerreichbar();
    void geometrie_setzen_maximiert_data();
    void geometrie_setzen_maximiert();
    void alt_f4_data();
    void alt_f4();
    void alt_f4_taste();
};

// ---- pictures -----------------------------------------------------------------------------------

void RahmenTest::glyphen_data() {
    // The expected size of each picture; the sizes differ, with max one pixel wider and close one
    // row shorter.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("groesse");
    QTest::newRow("min") << "min" << QSize(8, 8);
    QTest::newRow("max") << "max" << QSize(9, 8);
    QTest::newRow("restore") << "restore" << QSize(8, 8);
    QTest::newRow("close") << "close" << QSize(8, 7);
}

void RahmenTest::glyphen() {
    QFETCH(QString, name);
    QFETCH(QSize, groesse);
    // The picture is checked pixel by pixel against glyph_schwarz, and a failure names the pixel
    // as "x,y".
    const QImage b = bild(glyph(name));
    QCOMPARE(b.size(), groesse);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QColor c = b.pixelColor(x, y);
            if (glyph_schwarz(name, x, y))
                QVERIFY2(c == QColor(Qt::black), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            else
                QVERIFY2(c.alpha() == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    // A name with no picture gives a null pixmap rather than a blank one.
    QVERIFY(glyph(QStringLiteral("hilfe")).isNull());
}

void RahmenTest::griff_bild_pixel_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // The sampled points fit d = x + y − 11, the distance past the anti-diagonal. Points with d
    // below 0, such as (5, 5), are transparent.
    QTest::addColumn<QColor>("farbe");  // invalid: transparent
    QTest::newRow("oben links") << 0 << 0 << QColor();
    QTest::newRow("knapp vor der Diagonale") << 5 << 5 << QColor();
    // d 0 is highlight; d 1 and 2 are shadow, d 3 empty, d 4 highlight again, so the stripes
    // repeat every 4 and d 10 and 11 match d 2 and 3.
    QTest::newRow("Diagonale") << 6 << 5 << HILITE;
    QTest::newRow("oben rechts") << 11 << 0 << HILITE;
    QTest::newRow("unten links") << 0 << 11 << HILITE;
    QTest::newRow("d 1") << 11 << 1 << SHADOW;
    QTest::newRow("d 2") << 11 << 2 << SHADOW;
    QTest::newRow("d 3") << 11 << 3 << QColor();
    QTest::newRow("d 4") << 8 << 7 << HILITE;
    QTest::newRow("d 10") << 10 << 11 << SHADOW;
    QTest::newRow("unten rechts, d 11") << 11 << 11 << QColor();
}

void RahmenTest::griff_bild_pixel() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QColor, farbe);
    const QImage b = bild(griff_bild());
    // 12 × 12, so (11, 11) with d 11 is the last pixel in the corner.
    QCOMPARE(b.size(), QSize(12, 12));
    const QColor c = b.pixelColor(x, y);
    if (farbe.isValid())
        QCOMPARE(c, farbe);
    else
        QCOMPARE(c.alpha(), 0);
}

// ---- pure computations ------------------------------------------------------------------------

void RahmenTest::welcher_rand_data() {
    // Rows sit on the limits of a 900 × 600 frame: the border covers x or y 0 to 5, corners run 18
    // pixels along each side. An empty string means the point is not on the border.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("rand");
    QTest::newRow("3,3") << 3 << 3 << "nw";
    // y 17 is still within the corner's 18 rows; y 18 in the next row is plain west edge.
    QTest::newRow("3,17") << 3 << 17 << "nw";
    QTest::newRow("3,18") << 3 << 18 << "w";
    QTest::newRow("450,3") << 450 << 3 << "n";
    QTest::newRow("881,3") << 881 << 3 << "n";
    // 900 − 18 = 882 is the first column of the north-east corner, so x 881 is still the north
    // edge.
    QTest::newRow("882,3") << 882 << 3 << "ne";
    QTest::newRow("897,300") << 897 << 300 << "e";
    QTest::newRow("897,590") << 897 << 590 << "se";
    QTest::newRow("899,599") << 899 << 599 << "se";
    QTest::newRow("450,595") << 450 << 595 << "s";
    QTest::newRow("5,594 unten links") << 5 << 594 << "sw";
    // x 6 lies just past the six border columns 0 to 5, so it is inside.
    QTest::newRow("6,300 innen") << 6 << 300 << "";
    QTest::newRow("450,300 Mitte") << 450 << 300 << "";
}

// The edges of a 900 × 600 frame with a 6-pixel border and 18-pixel corners.
void RahmenTest::welcher_rand() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, rand);
    // welcher_rand is given the point plus the frame's width and height.
    QCOMPARE(kelvaro::gui::welcher_rand(x, y, 900, 600), rand);
}

void RahmenTest::groesse_ziehen_data() {
    // rand is an edge name from welcher_rand, dx and dy the pointer movement, ergebnis the new
    // window rectangle.
    QTest::addColumn<QString>("rand");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<QRect>("ergebnis");
    // start: 1000 × 700 at (100, 50); minimum 900 × 520
    QTest::newRow("w bis zum Minimum") << "w" << 200 << 0 << QRect(200, 50, 900, 700);
    // The west edge ignores dy; the 7 does not change y or the height.
    QTest::newRow("w nach aussen") << "w" << -50 << 7 << QRect(50, 50, 1050, 700);
    QTest::newRow("e schrumpft bis zum Minimum") << "e" << -300 << 0 << QRect(100, 50, 900, 700);
    QTest::newRow("e waechst") << "e" << 40 << 9 << QRect(100, 50, 1040, 700);
    // Height 700 − 400 = 300 clamps to 520, and the top moves only 180, to y 230, keeping the
    // bottom at 750.
    QTest::newRow("n bis zum Minimum") << "n" << 0 << 400 << QRect(100, 230, 1000, 520);
    QTest::newRow("s waechst") << "s" << 0 << 30 << QRect(100, 50, 1000, 730);
    QTest::newRow("se") << "se" << 20 << -30 << QRect(100, 50, 1020, 670);
    QTest::newRow("nw") << "nw" << -10 << 20 << QRect(90, 70, 1010, 680);
    // dx −500 would shrink the width to 500, which clamps to 900. dy −10 raises the top to 40, so
    // the height grows to 710.
    QTest::newRow("ne") << "ne" << -500 << -10 << QRect(100, 40, 900, 710);
    // An empty edge name leaves the rectangle as it was.
    QTest::newRow("kein Rand") << "" << 30 << 30 << QRect(100, 50, 1000, 700);
}

void RahmenTest::groesse_ziehen() {
    QFETCH(QString, rand);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QRect, ergebnis);
    // Start 1000 × 700 at (100, 50), minimum width 900 and height 520.
    QCOMPARE(groesse_ziehen_rechnen(rand, QRect(100, 50, 1000, 700), dx, dy, 900, 520), ergebnis);
}

void RahmenTest::geometrie_lesen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QRect>>("geometrie");
    QTest::newRow("vollstaendig") << "1000x600+10+20" << std::optional(QRect(10, 20, 1000, 600));
    // A negative offset is written with both signs, "+-8".
    QTest::newRow("negative Lage") << "900x520+-8+-8" << std::optional(QRect(-8, -8, 900, 520));
    QTest::newRow("ohne Lage") << "1000x600" << std::optional<QRect>();
    QTest::newRow("leer") << "" << std::optional<QRect>();
    // A zero size makes the whole text unreadable, even though the position reads fine.
    QTest::newRow("Groesse null") << "0x600+1+1" << std::optional<QRect>();
    QTest::newRow("Lage unlesbar") << "1000x600+a+1" << std::optional<QRect>();
    QTest::newRow("Unsinn") << "x+1+2" << std::optional<QRect>();
}

void RahmenTest::geometrie_lesen() {
    QFETCH(QString, text);
    QFETCH(std::optional<QRect>, geometrie);
    QCOMPARE(kelvaro::gui::geometrie_lesen(text), geometrie);
    // Round trip: for every readable row, geometrie_text writes back exactly the text that was
    // read.
    if (geometrie) QCOMPARE(geometrie_text(*geometrie), text);
}

void RahmenTest::anfangsgeometrie_data() {
    QTest::addColumn<QString>("geo");
    QTest::addColumn<QRect>("arbeitsbereich");
    QTest::addColumn<QList<QRect>>("bildschirme");
    QTest::addColumn<QRect>("ergebnis");
    // Two work areas: klein is too small for the default size, gross fits it.
    const QRect klein(0, 0, 1024, 740);
    const QRect gross(0, 0, 1920, 1040);
    const QList<QRect> einer{QRect(0, 0, 1920, 1080)};
    const QList<QRect> zwei{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    // No text gives the default 1200 × 720. On 1024 × 740 the width clamps to 1024, and the height
    // 720 centres at (740 − 720) / 2 = 10.
    QTest::newRow("nichts gespeichert, kleiner Bereich")
        << "" << klein << einer << QRect(0, 10, 1024, 720);
    // Centred default: x (1920 − 1200) / 2 = 360, y (1040 − 720) / 2 = 160.
    QTest::newRow("nichts gespeichert") << "" << gross << einer << QRect(360, 160, 1200, 720);
    // Size only, centred: x (1920 − 1000) / 2 = 460, y (1040 − 600) / 2 = 220.
    QTest::newRow("nur Groesse") << "1000x600" << gross << einer << QRect(460, 220, 1000, 600);
    QTest::newRow("Groesse unlesbar") << "gross" << gross << einer << QRect(360, 160, 1200, 720);
    QTest::newRow("Groesse ohne Zahlen") << "axb" << gross << einer << QRect(360, 160, 1200, 720);
    // An unreadable position keeps the readable size and centres it, unlike an unreadable size,
    // which falls back to the default.
    QTest::newRow("Lage unlesbar")
        << "1000x600+a+b" << gross << einer << QRect(460, 220, 1000, 600);
    QTest::newRow("mit Lage") << "1000x600+50+60" << gross << einer << QRect(50, 60, 1000, 600);
    // A position on a listed screen is kept even though the window runs past the screen's edge.
    QTest::newRow("teils ausserhalb")
        << "1000x600+1500+900" << gross << einer << QRect(1500, 900, 1000, 600);
    QTest::newRow("zweiter Bildschirm")
        << "1000x600+2500+60" << gross << zwei << QRect(2500, 60, 1000, 600);
    // (2500, 60) lies on no listed screen, so the saved size is centred on the work area instead.
    QTest::newRow("Bildschirm fehlt")
        << "1000x600+2500+60" << gross << einer << QRect(460, 220, 1000, 600);
    // A size larger than the work area is cut to it: 2400 × 1400 becomes 1920 × 1040 at the area's
    // corner.
    QTest::newRow("Bildschirm fehlt, zu gross")
        << "2400x1400+2500+60" << gross << einer << QRect(0, 0, 1920, 1040);
    // Centring is relative to the area's origin: x 100 + (1000 − 800) / 2 = 200, y 50 + (700 −
    // 600) / 2 = 100.
    QTest::newRow("Bereich verschoben")
        << "800x600" << QRect(100, 50, 1000, 700) << einer << QRect(200, 100, 800, 600);
}

void RahmenTest::anfangsgeometrie() {
    QFETCH(QString, geo);
    QFETCH(QRect, arbeitsbereich);
    QFETCH(QList<QRect>, bildschirme);
    QFETCH(QRect, ergebnis);
    // arbeitsbereich is the work area used for centring and cutting; bildschirme are the screen
    // rectangles a saved position is checked against.
    QCOMPARE(kelvaro::gui::anfangsgeometrie(geo, arbeitsbereich, bildschirme), ergebnis);
}

// ---- title bar ----------------------------------------------------------------------------------

// Navy, 20 pixels, buttons from the right: close 2 from the edge, 2 gap, max, min side by side.
void RahmenTest::titelleiste_aufbau() {
    QWidget fenster;
    auto* lage = new QVBoxLayout(&fenster);
    lage->setContentsMargins(0, 0, 0, 0);
    // Built with a button list in the order min, max, close.
    auto* leiste = new Titelleiste(
        &fenster, &fenster, QStringLiteral("Händler"), make_icon(QStringLiteral("app")),
        {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("close")});
    lage->addWidget(leiste);
    lage->addStretch();
    fenster.resize(400, 100);
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));

    // The bar carries TITELLEISTE_EIGENSCHAFT set to true.
    QVERIFY(leiste->property(TITELLEISTE_EIGENSCHAFT).toBool());
    QCOMPARE(leiste->height(), 20);
    QCOMPARE(leiste->palette().color(QPalette::Window), NAVY);
    QCOMPARE(leiste->titel_lbl()->palette().color(QPalette::WindowText), WHITE);
    QVERIFY(leiste->titel_lbl()->font().bold());
    QCOMPARE(leiste->titel(), QStringLiteral("Händler"));

    const QRect zu = leiste->knopf(QStringLiteral("close"))->geometry();
    const QRect max = leiste->knopf(QStringLiteral("max"))->geometry();
    const QRect min = leiste->knopf(QStringLiteral("min"))->geometry();
    // Buttons are right-aligned. close ends 2 pixels before the bar's last column, max ends 2
    // pixels before close, and min touches max.
    QCOMPARE(zu.right(), leiste->width() - 1 - 2);
    QCOMPARE(max.right() + 1 + 2, zu.left());
    QCOMPARE(min.right() + 1, max.left());
    // Each button spans rows 2 to 17, which with the bar's 20 rows leaves 2 pixels above and
    // below; this matches TitelKnopf's 16-pixel height.
    for (const QRect& k : {zu, max, min}) {
        QCOMPARE(k.top(), 2);
        QCOMPARE(k.bottom(), 20 - 1 - 2);
    }
    // The title label ends before the leftmost button, so text and buttons never overlap.
    QVERIFY(leiste->titel_lbl()->geometry().right() < min.left());

    // A dialog's bar has only the close button.
    Titelleiste nur_zu(nullptr, &fenster, QStringLiteral("Dialog"));
    QVERIFY(nur_zu.knopf(QStringLiteral("close")));
    QVERIFY(!nur_zu.knopf(QStringLiteral("min")));
    QVERIFY(!nur_zu.knopf(QStringLiteral("max")));
    // Switching the maximise picture on a bar with no max button must do nothing.
    nur_zu.max_symbol(true);  // no maximise button: nothing to change
}

void RahmenTest::titelknopf_loslassen_data() {
    QTest::addColumn<QPoint>("loslassen");
    QTest::addColumn<int>("aufrufe");
    // The button is 18 × 16, so (17, 15) is its last pixel; one column or row further is outside.
    QTest::newRow("innen") << QPoint(5, 5) << 1;
    QTest::newRow("letztes Pixel") << QPoint(17, 15) << 1;
    QTest::newRow("rechts daneben") << QPoint(18, 5) << 0;
    QTest::newRow("darunter") << QPoint(5, 16) << 0;
    QTest::newRow("links daneben") << QPoint(-1, 5) << 0;
}

// The command runs only on a release inside the button; the face goes sunken and back.
void RahmenTest::titelknopf_loslassen() {
    QFETCH(QPoint, loslassen);
    QFETCH(int, aufrufe);
    int n = 0;
    // The callback counts calls, so aufrufe can be checked exactly.
    TitelKnopf knopf(nullptr, glyph(QStringLiteral("close")), [&n] { ++n; });
    QCOMPARE(knopf.size(), QSize(18, 16));
    maus(&knopf, QEvent::MouseButtonPress, QPoint(5, 5), QPoint(5, 5));
    // Pressing sinks the face, but the command has not run yet.
    QCOMPARE(knopf.frameShadow(), QFrame::Sunken);
    QCOMPARE(n, 0);
    maus(&knopf, QEvent::MouseButtonRelease, loslassen, loslassen, Qt::LeftButton, Qt::NoButton);
    // Releasing raises the face again whether the release is inside or outside.
    QCOMPARE(knopf.frameShadow(), QFrame::Raised);
    QCOMPARE(n, aufrufe);
}

// SHADOW and NAVY three times each, the first at once; the bar ends navy.
void RahmenTest::blinken() {
    Titelleiste leiste(nullptr, nullptr, QStringLiteral("Dialog"));
    // Each colour step is one PaletteChange, so counting those counts steps.
    Zaehler wechsel(&leiste, QEvent::PaletteChange);
    leiste.blinken();
    // The first step, to SHADOW, happens during the call itself, and it also recolours the title
    // label.
    QCOMPARE(wechsel.anzahl, 1);
    QCOMPARE(leiste.palette().color(QPalette::Window), SHADOW);
    QCOMPARE(leiste.titel_lbl()->palette().color(QPalette::Window), SHADOW);
    // Default is 3 flashes: six steps alternating SHADOW and NAVY, ending NAVY.
    QTRY_COMPARE(wechsel.anzahl, 6);
    QCOMPARE(leiste.palette().color(QPalette::Window), NAVY);
    QCOMPARE(leiste.titel_lbl()->palette().color(QPalette::Window), NAVY);
    QVERIFY(nach_zeitgebern({200}));  // a step too many would have come 70 ms after the last
    QCOMPARE(wechsel.anzahl, 6);

    // A second flash while one runs: the first one stops (its two steps left never come), and the
    // bar still ends navy.
    leiste.blinken(2);
    QCOMPARE(wechsel.anzahl, 7);
    QVERIFY(nach_zeitgebern({80}));  // its second step (navy) came, the third is due 70 ms later
    QCOMPARE(wechsel.anzahl, 8);
    // A new flash stops the running one, and one flash means two steps, so the total ends at 10
    // rather than 12.
    leiste.blinken(1);
    QCOMPARE(wechsel.anzahl, 9);
    QCOMPARE(leiste.palette().color(QPalette::Window), SHADOW);
    QTRY_COMPARE(wechsel.anzahl, 10);
    // After 300 more milliseconds no step has come, and the bar is navy.
    QVERIFY(nach_zeitgebern({100, 100, 100}));
    QCOMPARE(wechsel.anzahl, 10);
    QCOMPARE(leiste.palette().color(QPalette::Window), NAVY);
}

void RahmenTest::blinken_leiste_weg() {
    auto leiste = std::make_unique<Titelleiste>(nullptr, nullptr, QStringLiteral("Dialog"));
    leiste->blinken();
    // Destroys the bar while flash steps are still pending.
    leiste.reset();
    // The test passes only if the steps still due do nothing once the bar is gone.
    QVERIFY(nach_zeitgebern({100, 100, 100}));  // the pending steps die with the bar
}

// ---- main frame ---------------------------------------------------------------------------------

void RahmenTest::klassischer_rahmen() {
    // The default Aufbau: win95 frame, 400 × 300 at (40, 50).
    Aufbau a;
    QWidget* root = a.root.get();
    // The win95 frame draws its own border, so the system frame is turned off.
    QVERIFY(root->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(root->minimumSize(), QSize(300, 200));
    QVERIFY(a.rahmen->klassisch());
    QVERIFY(a.rahmen->titelleiste());
    QCOMPARE(a.rahmen->titelleiste()->titel(), QStringLiteral("Kelvaro"));
    // the 6-pixel border around title bar and content
    QCOMPARE(a.rahmen->titelleiste()->mapTo(root, QPoint(0, 0)), QPoint(6, 6));
    QCOMPARE(a.rahmen->titelleiste()->width(), root->width() - 12);
    const QPoint inhalt_ecke = a.rahmen->inhalt()->mapTo(root, QPoint(0, 0));
    // The content starts 6 pixels in from the left and at the top border (6) plus the 20-pixel
    // title bar, i.e. y 26.
    QCOMPARE(inhalt_ecke, QPoint(6, 26));
    // The content reaches down to 6 pixels above the window's bottom, the bottom border.
    QCOMPARE(inhalt_ecke.y() + a.rahmen->inhalt()->height(), root->height() - 6);

    // set_titel updates both the window's own title and the bar's label.
    a.rahmen->set_titel(QStringLiteral("Kelvaro - Mai 2024"));
    QCOMPARE(root->windowTitle(), QStringLiteral("Kelvaro - Mai 2024"));
    QCOMPARE(a.rahmen->titelleiste()->titel(), QStringLiteral("Kelvaro - Mai 2024"));

    // the title bar's buttons: close runs the close operation
    QLabel* griff = a.rahmen->griff(a.rahmen->inhalt());
    QVERIFY(griff);
    QCOMPARE(bild(griff->pixmap()), bild(griff_bild()));
    TitelKnopf* zu = a.rahmen->titelleiste()->knopf(QStringLiteral("close"));
    // Press and release at the same inside point, as a click, so the close command runs once.
    maus(zu, QEvent::MouseButtonPress, QPoint(3, 3), zu->mapToGlobal(QPoint(3, 3)));
    maus(zu, QEvent::MouseButtonRelease, QPoint(3, 3), zu->mapToGlobal(QPoint(3, 3)),
         Qt::LeftButton, Qt::NoButton);
    QCOMPARE(a.geschlossen, 1);
}

// An open dialog locks the content of the main window, not its title bar or border.
void RahmenTest::sperrbereich() {
    Aufbau a;
    // A child of the content, used to see whether the content's children get locked.
    auto* liste = new QLabel(QStringLiteral("Liste"), a.rahmen->inhalt());
    QCOMPARE(sperrbereiche(a.root.get()), QList<QWidget*>{a.rahmen->inhalt()});
    Abbrechen dialog(a.root.get());
    {
        // The lock lasts only for this block; leaving it must unlock the content again.
        Sperre sperre(a.root.get(), &dialog);
        QVERIFY(gesperrt(liste));
        // The title bar and its buttons stay usable while a dialog is open.
        QVERIFY(!gesperrt(a.rahmen->titelleiste()));
        QVERIFY(!gesperrt(a.rahmen->titelleiste()->knopf(QStringLiteral("max"))));
    }
    QVERIFY(!gesperrt(liste));
}

void RahmenTest::modernes_design() {
    // false selects the modern design, which uses the system's frame.
    Aufbau a(false);
    QWidget* root = a.root.get();
    QVERIFY(!a.rahmen->klassisch());
    QCOMPARE(a.rahmen->titelleiste(), nullptr);
    // The modern design makes no grip; griff answers nullptr.
    QCOMPARE(a.rahmen->griff(a.rahmen->inhalt()), nullptr);
    QVERIFY(!(root->windowFlags() & Qt::FramelessWindowHint));
    // With no border or bar, the content fills the whole frame.
    QCOMPARE(a.rahmen->inhalt()->geometry(), a.rahmen->rect());
    QCOMPARE(sperrbereiche(root), QList<QWidget*>{a.rahmen->inhalt()});
}

void RahmenTest::rand_cursor_data() {
    // A negative coordinate counts from the far edge: −3 on a width w becomes w − 3.
    QTest::addColumn<QPoint>("punkt");  // from the window's top-left; -1 counts from the far edge
    QTest::addColumn<int>("form");      // Qt::CursorShape, -1 for none set
    QTest::newRow("oben") << QPoint(150, 2) << int(Qt::SizeVerCursor);
    QTest::newRow("links") << QPoint(2, 150) << int(Qt::SizeHorCursor);
    QTest::newRow("oben links") << QPoint(2, 2) << int(Qt::SizeFDiagCursor);
    QTest::newRow("unten rechts") << QPoint(-3, -3) << int(Qt::SizeFDiagCursor);
    // y 10 lies within the 18-pixel corner, so this point is the north-east corner, not the east
    // edge.
    QTest::newRow("oben rechts") << QPoint(-3, 10) << int(Qt::SizeBDiagCursor);
    QTest::newRow("unten links") << QPoint(2, -3) << int(Qt::SizeBDiagCursor);
}

// A sizing cursor over the border; back to the default when the pointer leaves or is inside.
void RahmenTest::rand_cursor() {
    QFETCH(QPoint, punkt);
    QFETCH(int, form);
    Aufbau a;
    // The outer frame widget is looked up by object name and receives the border's mouse events.
    auto* aussen = a.rahmen->findChild<QFrame*>(QStringLiteral("aussen"));
    QVERIFY(aussen);
    const QPoint p(punkt.x() < 0 ? aussen->width() + punkt.x() : punkt.x(),
                   punkt.y() < 0 ? aussen->height() + punkt.y() : punkt.y());
    // A plain move with no button held only picks the cursor.
    maus(aussen, QEvent::MouseMove, p, aussen->mapToGlobal(p), Qt::NoButton, Qt::NoButton);
    // WA_SetCursor shows that the frame set a cursor explicitly; after Leave it must be unset,
    // restoring the default.
    QVERIFY(aussen->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(int(aussen->cursor().shape()), form);

    QEvent verlassen(QEvent::Leave);
    QApplication::sendEvent(aussen, &verlassen);
    QVERIFY(!aussen->testAttribute(Qt::WA_SetCursor));

    // a maximised window cannot be sized, so it shows no sizing cursor
    a.rahmen->maximieren();
    maus(aussen, QEvent::MouseMove, QPoint(2, 2), aussen->mapToGlobal(QPoint(2, 2)), Qt::NoButton,
         Qt::NoButton);
    QVERIFY(!aussen->testAttribute(Qt::WA_SetCursor));
}

// However many drag events arrive before the timer, the window changes once, to the last target.
void RahmenTest::groesse_drosselung() {
    // 500 × 350 leaves room to shrink from the west edge down to the 300 minimum.
    Aufbau a(true, QStringLiteral("500x350+40+50"));
    QWidget* root = a.root.get();
    auto* aussen = a.rahmen->findChild<QFrame*>(QStringLiteral("aussen"));
    const QRect start = root->geometry();
    QCOMPARE(start, QRect(40, 50, 500, 350));
    // Counts Resize events on the window, to prove that only one change is applied.
    Zaehler groessen(root, QEvent::Resize);

    const QPoint lokal(2, 150);  // the west edge
    const QPoint global = aussen->mapToGlobal(lokal);
    maus(aussen, QEvent::MouseButtonPress, lokal, global);
    // The 100 moves add (i, i) each time. Only the last, (100, 100), should count, and the west
    // edge ignores its dy.
    for (int i = 1; i <= 100; ++i) ziehen(aussen, lokal, global + QPoint(i, i));
    // The moves alone resize nothing; the change waits for the throttle timer.
    QCOMPARE(root->geometry(), start);  // nothing applied yet
    QCOMPARE(groessen.anzahl, 0);

    // The left edge moves right by 100, to x 140, and the width shrinks to 500 − 100 = 400,
    // keeping the right edge at 540.
    const QRect ziel(140, 50, 400, 350);
    QTRY_COMPARE(root->geometry(), ziel);
    // Waiting three throttle periods makes sure no second resize follows the first.
    QVERIFY(nach_zeitgebern({Hauptrahmen::RESIZE_MS * 3}));
    QCOMPARE(groessen.anzahl, 1);

    // the drag goes on past the minimum width: the window stops without moving
    ziehen(aussen, lokal, global + QPoint(350, 0));
    // A move of 350 would make the width 150, which clamps to 300. The left edge stops at 540 −
    // 300 = 240.
    QTRY_COMPARE(root->geometry(), QRect(240, 50, 300, 350));
    maus(aussen, QEvent::MouseButtonRelease, lokal, global, Qt::LeftButton, Qt::NoButton);
    // A move after the release, with the button still reported held, must not resize.
    ziehen(aussen, lokal, global);  // after the release a move sizes nothing
    QVERIFY(nach_zeitgebern({Hauptrahmen::RESIZE_MS * 3}));
    QCOMPARE(root->geometry(), QRect(240, 50, 300, 350));
}

void RahmenTest::griff_zieht() {
    Aufbau a;
    QWidget* root = a.root.get();
    auto* statusleiste = new QWidget(a.rahmen->inhalt());
    QLabel* griff = a.rahmen->griff(statusleiste);
    const QRect start = root->geometry();
    const QPoint global = griff->mapToGlobal(QPoint(6, 6));
    maus(griff, QEvent::MouseButtonPress, QPoint(6, 6), global);
    ziehen(griff, QPoint(6, 6), global + QPoint(40, 30));
    // Dragging the grip grows the window by the drag while the top-left corner stays, like the
    // south-east corner.
    QTRY_COMPARE(root->geometry(), start.adjusted(0, 0, 40, 30));
}

// Maximised to the work area and back to the remembered geometry; the button's picture follows.
void RahmenTest::maximieren_wiederherstellen() {
    Aufbau a;
    QWidget* root = a.root.get();
    TitelKnopf* max = a.rahmen->titelleiste()->knopf(QStringLiteral("max"));
    const QImage max_bild = bild(glyph(QStringLiteral("max")));
    const QImage restore_bild = bild(glyph(QStringLiteral("restore")));
    QCOMPARE(bild(max->pixmap()), max_bild);

    // command runs the button's action, the same as a click.
    max->command();  // the maximise button toggles
    QVERIFY(a.rahmen->maximiert());
    QCOMPARE(root->geometry(), arbeitsbereich(root));
    QCOMPARE(bild(max->pixmap()), restore_bild);
    // The geometry before maximising is remembered as text.
    QCOMPARE(a.rahmen->normale_geometrie(), QStringLiteral("400x300+40+50"));
    // A second maximise must not overwrite the remembered geometry with the maximised one.
    a.rahmen->maximieren();  // twice changes nothing
    QCOMPARE(a.rahmen->normale_geometrie(), QStringLiteral("400x300+40+50"));

    max->command();
    QVERIFY(!a.rahmen->maximiert());
    QCOMPARE(root->geometry(), QRect(40, 50, 400, 300));
    QCOMPARE(bild(max->pixmap()), max_bild);
    // Restoring a window that is not maximised changes nothing.
    a.rahmen->wiederherstellen();  // not maximised: nothing
    QCOMPARE(root->geometry(), QRect(40, 50, 400, 300));

    // a geometry changed meanwhile is the one remembered
    root->move(70, 80);
    a.rahmen->umschalten();
    a.rahmen->umschalten();
    QCOMPARE(root->geometry(), QRect(70, 80, 400, 300));
}

void RahmenTest::titel_ziehen_data() {
    QTest::addColumn<bool>("maximiert");
    QTest::newRow("normal") << false;
    QTest::newRow("maximiert") << true;
}

// Dragging the title bar moves the window, but not a maximised one.
void RahmenTest::titel_ziehen() {
    QFETCH(bool, maximiert);
    Aufbau a;
    QWidget* root = a.root.get();
    if (maximiert) a.rahmen->maximieren();
    const QRect vorher = root->geometry();
    Titelleiste* leiste = a.rahmen->titelleiste();
    // Pressed at (100, 10) in the bar: past its left end and within its 20 rows.
    const QPoint lokal(100, 10);
    const QPoint global = leiste->mapToGlobal(lokal);
    maus(leiste, QEvent::MouseButtonPress, lokal, global);
    ziehen(leiste, lokal, global + QPoint(30, 40));
    // The position follows the pointer's total offset from the press, not the sum of both moves:
    // (35, 45), not (65, 85).
    ziehen(leiste, lokal, global + QPoint(35, 45));
    maus(leiste, QEvent::MouseButtonRelease, lokal, global + QPoint(35, 45), Qt::LeftButton,
         Qt::NoButton);
    QCOMPARE(root->geometry(), maximiert ? vorher : vorher.translated(35, 45));
}

void RahmenTest::doppelklick_stellt_wieder_her() {
    Aufbau a;
    QWidget* root = a.root.get();
    Titelleiste* leiste = a.rahmen->titelleiste();
    const QPoint lokal(100, 10);
    // A double click on the bar maximises.
    maus(leiste, QEvent::MouseButtonDblClick, lokal, leiste->mapToGlobal(lokal));
    QVERIFY(a.rahmen->maximiert());
    // A double click on the title label acts on the bar as well, and here restores the remembered
    // geometry.
    maus(leiste->titel_lbl(), QEvent::MouseButtonDblClick, QPoint(5, 5),
         leiste->titel_lbl()->mapToGlobal(QPoint(5, 5)));
    QVERIFY(!a.rahmen->maximiert());
    QCOMPARE(root->geometry(), QRect(40, 50, 400, 300));
}

void RahmenTest::titel_ziehen_windows_data() {
    QTest::addColumn<bool>("maximiert");
    QTest::addColumn<bool>("post_gelingt");
    QTest::addColumn<int>("gepostet");
    QTest::addColumn<bool>("bewegt");
    QTest::newRow("System zieht") << false << true << 1 << false;
    QTest::newRow("System kann nicht") << false << false << 0 << true;
    QTest::newRow("maximiert") << true << true << 0 << false;
}

// On Windows the system moves the window (posted caption press); the frame then stays still.
void RahmenTest::titel_ziehen_windows() {
    QFETCH(bool, maximiert);
    QFETCH(bool, post_gelingt);
    QFETCH(int, gepostet);
    QFETCH(bool, bewegt);
    Aufbau a;
    QWidget* root = a.root.get();
    if (maximiert) a.rahmen->maximieren();
    // Einsatz puts the fake system in place for the rest of this test.
    kelvaro::gui::test::FakeFenstersystem system;
    kelvaro::gui::test::FakeFenstersystem::Einsatz einsatz(system);
    // Registers root with two handles; the posted message is expected on the second one.
    system.fenster(root, 0x10, 0x20);
    // Whether posting the message to the system succeeds.
    system.post_gelingt = post_gelingt;

    const QRect vorher = root->geometry();
    Titelleiste* leiste = a.rahmen->titelleiste();
    const QPoint lokal(100, 10);
    const QPoint global = leiste->mapToGlobal(lokal);
    maus(leiste, QEvent::MouseButtonPress, lokal, global);
    ziehen(leiste, lokal, global + QPoint(30, 40));
    // On success the press is handed to the system and the frame does not move the window itself.
    // On failure the frame moves it as on other platforms. A maximised window posts nothing and
    // stays still.
    QCOMPARE(int(system.gepostet.size()), gepostet);
    if (gepostet) QCOMPARE(system.gepostet.front().h, win32::Handle{0x20});
    QCOMPARE(root->geometry(), bewegt ? vorher.translated(30, 40) : vorher);
}

// Minimising goes through the system; a changed taskbar style shows the window anew.
void RahmenTest::windows_minimieren_und_taskleiste() {
    Aufbau a;
    QWidget* root = a.root.get();
    kelvaro::gui::test::FakeFenstersystem system;
    kelvaro::gui::test::FakeFenstersystem::Einsatz einsatz(system);
    system.fenster(root, 0x10, 0x20);
    // Starts with the tool-window style, so taskleiste_anzeigen has something to change.
    system.exstil[0x20] = win32::WS_EX_TOOLWINDOW;

    // Minimising is a show request to the system, with SW_MINIMIZE on the second handle; Qt's own
    // state does not become minimised.
    a.rahmen->minimieren();
    const std::vector<std::pair<win32::Handle, int>> gezeigt{{0x20, win32::SW_MINIMIZE}};
    QCOMPARE(system.gezeigt, gezeigt);
    QVERIFY(!root->isMinimized());

    // The style becomes WS_EX_APPWINDOW, and the window is hidden at once and shown again later.
    taskleiste_anzeigen(root);
    QCOMPARE(system.exstil[0x20], win32::WS_EX_APPWINDOW);
    QVERIFY(!root->isVisible());
    QTRY_VERIFY(root->isVisible());
    // Called again with the style already set, it leaves the window shown.
    taskleiste_anzeigen(root);  // nothing changed: stays shown
    QVERIFY(root->isVisible());
}

// A saved place on a screen no longer there: the window comes up centred on the work area.
void RahmenTest::geometrie_setzen_unerreichbar() {
    // −5000, −5000 lies on no screen.
    Aufbau a(true, QStringLiteral("400x300+-5000+-5000"));
    const QRect bereich = arbeitsbereich(a.root.get());
    QCOMPARE(a.root->size(), QSize(400, 300));
    QCOMPARE(a.root->geometry().center(), bereich.center());
    // The remembered geometry is the centred placement actually used, not the saved text.
    QCOMPARE(a.rahmen->normale_geometrie(), geometrie_text(a.root->geometry()));
}

void RahmenTest::geometrie_setzen_maximiert_data() {
    QTest::addColumn<bool>("klassisch");
    QTest::newRow("win95") << true;
    QTest::newRow("modern") << false;
}

// A saved maximised state comes back 100 ms after start in the win95 design only.
void RahmenTest::geometrie_setzen_maximiert() {
    QFETCH(bool, klassisch);
    Aufbau a(klassisch);
    // true asks for the saved maximised state to come back.
    a.rahmen->geometrie_setzen(QStringLiteral("400x300+40+50"), true);
    // Not maximised right away; the maximise is delayed.
    QVERIFY(!a.rahmen->maximiert());
    // Waits 250 ms, long enough for the 100 ms delay.
    QVERIFY(nach_zeitgebern({250}));
    QCOMPARE(a.rahmen->maximiert(), klassisch);
    // The normal geometry stays the text just set, so restoring later returns to it.
    QCOMPARE(a.rahmen->normale_geometrie(), QStringLiteral("400x300+40+50"));
}

// What is open when Alt+F4 arrives; each value sets up one case in alt_f4.
enum class Offen { nichts, menue, dialog, zwei_dialoge, fremder_dialog, dialog_verborgen };
// Lets Offen serve as a test data column.
Q_DECLARE_METATYPE(Offen)

void RahmenTest::alt_f4_data() {
    QTest::addColumn<Offen>("offen");
    QTest::addColumn<int>("geschlossen");         // the program's close operation
    QTest::addColumn<QList<int>>("abgebrochen");  // per dialog
    QTest::addColumn<bool>("menue_zu");
    // With nothing open Alt+F4 runs the close operation; with a menu it only closes the menu.
    QTest::newRow("nichts offen") << Offen::nichts << 1 << QList<int>{} << false;
    QTest::newRow("Menue offen") << Offen::menue << 0 << QList<int>{} << true;
    QTest::newRow("Dialog offen") << Offen::dialog << 0 << QList<int>{1} << false;
    // Two dialogs, the second opened from the first: only the innermost, the second, is cancelled.
    QTest::newRow("Dialog aus Dialog") << Offen::zwei_dialoge << 0 << QList<int>{0, 1} << false;
    // A modal window with no parent still counts, because a Sperre ties it to the main window.
    QTest::newRow("modales Fenster ausserhalb")
        << Offen::fremder_dialog << 0 << QList<int>{1} << false;
    // A hidden dialog whose locks are gone is skipped, and the program closes.
    QTest::newRow("Dialog verborgen") << Offen::dialog_verborgen << 1 << QList<int>{0} << false;
}

// Alt+F4 closes the window the user is in: a menu, the innermost dialog, the program last.
void RahmenTest::alt_f4() {
    QFETCH(Offen, offen);
    QFETCH(int, geschlossen);
    QFETCH(QList<int>, abgebrochen);
    QFETCH(bool, menue_zu);
    Aufbau a;
    auto* liste = new QLabel(QStringLiteral("Liste"), a.rahmen->inhalt());

    // fremde owns the parentless dialog; dialogs made with a parent are deleted with that parent,
    // so dialoge only points.
    std::vector<std::unique_ptr<Abbrechen>> fremde;
    std::vector<Abbrechen*> dialoge;
    std::vector<std::unique_ptr<Sperre>> sperren;
    QWidget* menue = nullptr;
    switch (offen) {
        case Offen::nichts:
            break;
        case Offen::menue:
            // A Qt::Popup shown becomes the active popup, which is how the menu case is
            // recognised.
            menue = new QWidget(a.root.get(), Qt::Popup);
            menue->resize(100, 80);
            menue->show();
            QCOMPARE(QApplication::activePopupWidget(), menue);
            break;
        case Offen::zwei_dialoge:
        case Offen::dialog:
        case Offen::dialog_verborgen: {
            dialoge.push_back(new Abbrechen(a.root.get()));
            dialoge.back()->show();
            // Each dialog is paired with a Sperre, as a modal dialog would be.
            sperren.push_back(std::make_unique<Sperre>(a.root.get(), dialoge.back()));
            if (offen == Offen::zwei_dialoge) {
                dialoge.push_back(new Abbrechen(dialoge.front()));
                dialoge.back()->show();
                // The second dialog locks the first one, not the main window.
                sperren.push_back(std::make_unique<Sperre>(dialoge.front(), dialoge.back()));
            }
            if (offen == Offen::dialog_verborgen) {
                dialoge.back()->hide();
                // Hiding the dialog and dropping every lock leaves no open dialog, though the
                // widget still exists.
                sperren.clear();
            }
            break;
        }
        case Offen::fremder_dialog:
            // a modal window that is no child of the main window
            fremde.push_back(std::make_unique<Abbrechen>(nullptr));
            dialoge.push_back(fremde.back().get());
            sperren.push_back(std::make_unique<Sperre>(a.root.get(), dialoge.back()));
            break;
    }

    // alt_f4 starts from the widget given to it, here a label in the content.
    a.rahmen->alt_f4(liste);
    QCOMPARE(a.geschlossen, geschlossen);
    QCOMPARE(int(dialoge.size()), int(abgebrochen.size()));
    for (std::size_t i = 0; i < dialoge.size(); ++i)
        QCOMPARE(dialoge[i]->abgebrochen, abgebrochen[int(i)]);
    // Only the menu case checks visibility; menue_zu says the popup must be hidden.
    if (menue) QCOMPARE(!menue->isVisible(), menue_zu);
    // Releases the locks here, while the main window and every dialog still exist.
    sperren.clear();
}

// The key itself, through the application-wide shortcut.
void RahmenTest::alt_f4_taste() {
    Aufbau a;
    auto* feld = new QLabel(QStringLiteral("Feld"), a.rahmen->inhalt());
    // The label must accept focus to receive the key.
    feld->setFocusPolicy(Qt::StrongFocus);
    feld->show();
    a.root->activateWindow();
    // The window must be active, or focus and the key press would not reach the label.
    QVERIFY(QTest::qWaitForWindowActive(a.root.get()));
    feld->setFocus();
    // A real Alt+F4 key press on the focused label must reach the close operation through the
    // application-wide shortcut.
    QTest::keyClick(feld, Qt::Key_F4, Qt::AltModifier);
    QCOMPARE(a.geschlossen, 1);
}

// Creates the QApplication and runs every private slot in turn, each _data function before its
// test.
QTEST_MAIN(RahmenTest)
#include "rahmen_test.moc"
