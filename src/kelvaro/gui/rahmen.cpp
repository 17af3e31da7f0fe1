// The self-drawn frame: title bar and buttons, the main frame with its border, and the frame's
// pure computations.
#include <kelvaro/gui/rahmen.h>

#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/nativ.h>
#include <kelvaro/gui/win32.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace kelvaro::gui {

namespace {

// The title-button pictures, in black ("k") on transparent.
const QHash<QString, QStringList>& GLYPHEN() {
    // Each entry is a picture drawn as rows of equal length, 'k' for a black pixel and '.' for a
    // transparent one; glyph() takes the width from the first row and the height from the row
    // count. The table is built once, on first use.
    static const QHash<QString, QStringList> glyphen{
        {QStringLiteral("min"),
         {"........", "........", "........", "........", "........", "........", "kkkkkk..",
          "kkkkkk.."}},
        {QStringLiteral("max"),
         {"kkkkkkkkk", "kkkkkkkkk", "k.......k", "k.......k", "k.......k", "k.......k", "k.......k",
          "kkkkkkkkk"}},
        {QStringLiteral("restore"),
         {"..kkkkkk", "..kkkkkk", "..k....k", "kkkkkk.k", "kkkkkk.k", "k....kkk", "k....k..",
          "kkkkkk.."}},
        {QStringLiteral("close"),
         {"kk....kk", ".kk..kk.", "..kkkk..", "...kk...", "..kkkk..", ".kk..kk.", "kk....kk"}},
    };
    return glyphen;
}

// The bar's fixed height. The icon gets this minus 4 (16 logical pixels), which leaves room for
// the 2-pixel layout margins above and below.
constexpr int TITELHOEHE = 20;
constexpr int BLINK_MS = 70;
constexpr int TASKLEISTE_MS = 10;
constexpr int TASKLEISTE_START_MS = 50;
constexpr int MAXIMIEREN_MS = 100;
const QSize STANDARDGROESSE(1200, 720);

// Auto-fill is switched on so that the palette's Window colour is actually painted behind the
// widget.
void hintergrund(QWidget* w, const QColor& farbe) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, farbe);
    w->setPalette(p);
}

// The four edge colours of a raised Windows-95 border.
void kanten(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Light, HILITE);
    p.setColor(QPalette::Midlight, LIGHT);
    p.setColor(QPalette::Dark, SHADOW);
    p.setColor(QPalette::Shadow, DARK);
    w->setPalette(p);
}

// Any name other than the six listed falls to the diagonal cursor. The filter only calls this with
// a non-empty edge name.
Qt::CursorShape cursor_fuer(const QString& rand) {
    if (rand == u"n" || rand == u"s") return Qt::SizeVerCursor;
    if (rand == u"e" || rand == u"w") return Qt::SizeHorCursor;
    if (rand == u"nw" || rand == u"se") return Qt::SizeFDiagCursor;
    return Qt::SizeBDiagCursor;  // ne, sw
}

// Surrounding blanks are allowed, so " 800x600 " reads as 800 × 600. "0x600" gives nothing. So
// does a number too large for int, because toInt then reports failure.
std::optional<QSize> groesse_lesen(const QString& text) {
    static const QRegularExpression muster(QStringLiteral("^\\s*(\\d+)x(\\d+)\\s*$"));
    const auto treffer = muster.match(text);
    if (!treffer.hasMatch()) return std::nullopt;
    bool ok_b = false, ok_h = false;
    const int b = treffer.captured(1).toInt(&ok_b);
    const int h = treffer.captured(2).toInt(&ok_h);
    if (!ok_b || !ok_h || b <= 0 || h <= 0) return std::nullopt;
    return QSize(b, h);
}

// An empty area, for instance when no screen was found, gives the size unchanged at the origin.
// Otherwise the size is first cut to the area. Example: 1200 × 720 in (0,0,1920,1040) lands at x =
// (1920−1200)/2 = 360 and y = (1040−720)/2 = 160.
QRect zentriert(QSize groesse, const QRect& bereich) {
    if (bereich.isEmpty()) return QRect(QPoint(0, 0), groesse);
    groesse = groesse.boundedTo(bereich.size());
    return QRect(bereich.x() + (bereich.width() - groesse.width()) / 2,
                 bereich.y() + (bereich.height() - groesse.height()) / 2, groesse.width(),
                 groesse.height());
}

// The taskbar notices a changed window style only when the window is shown again.
void neu_zeigen(QWidget* fenster) {
    // Hiding first and showing again on a timer makes the window reappear as a new show. raise and
    // activateWindow then give it the front and the focus back.
    fenster->hide();
    QTimer::singleShot(TASKLEISTE_MS, fenster, [fenster] {
        fenster->show();
        fenster->raise();
        fenster->activateWindow();
    });
}

// A dialog or the tour bubble is cancelled; a window without that (an open menu) is closed.
void abbrechen_oder_schliessen(QWidget* fenster) {
    // The dynamic_cast picks the cancel path for windows that implement Abbrechbar; everything
    // else gets a plain close().
    if (auto* abbrechbar = dynamic_cast<Abbrechbar*>(fenster))
        abbrechbar->abbrechen();
    else
        fenster->close();
}

// The innermost open window below `w` that the user can cancel: the last in child order.
void innerstes_suchen(QWidget* w, QWidget*& innerstes) {
    // Depth-first, parents before children, over all children, visible or not. A later match
    // overwrites an earlier one, so a cancellable window nested inside another one wins over it.
    for (QObject* o : w->children()) {
        auto* kind = qobject_cast<QWidget*>(o);
        if (!kind) continue;
        if (kind->isWindow() && kind->isVisible() && dynamic_cast<Abbrechbar*>(kind))
            innerstes = kind;
        innerstes_suchen(kind, innerstes);
    }
}

}  // namespace

// ---- pictures -----------------------------------------------------------------------------------

QPixmap glyph(const QString& name) {
    // An unknown name gives a null pixmap. The picture is sized from its rows and then scaled for
    // the screen's pixel ratio.
    const auto it = GLYPHEN().find(name);
    if (it == GLYPHEN().end()) return {};
    const QStringList& zeilen = it.value();
    return QPixmap::fromImage(
        bild_fuer_bildschirm(bild_aus_zeilen(zeilen, 1, static_cast<int>(zeilen.front().size()),
                                             static_cast<int>(zeilen.size())),
                             bildschirm_skala()));
}

QPixmap griff_bild(int groesse) {
    QImage bild(groesse, groesse, QImage::Format_ARGB32);
    bild.fill(Qt::transparent);
    for (int y = 0; y < groesse; ++y)
        for (int x = 0; x < groesse; ++x) {
            // d is the distance of the pixel from the anti-diagonal. For d < 0 the pixel lies
            // above it and stays transparent, which leaves the lower-right triangle.
            const int d = x + y - (groesse - 1);
            if (d < 0) continue;
            // The stripes repeat every 4 diagonals as HILITE, SHADOW, SHADOW, gap. With groesse
            // 12, pixel (11,0) has d = 0 and is HILITE, and the corner (11,11) has d = 11, 11 % 4
            // = 3, and stays transparent.
            switch (d % 4) {
                case 0:
                    bild.setPixelColor(x, y, HILITE);
                    break;
                case 1:
                case 2:
                    bild.setPixelColor(x, y, SHADOW);
                    break;
                default:
                    break;
            }
        }
    return QPixmap::fromImage(bild_fuer_bildschirm(bild, bildschirm_skala()));
}

void taskleiste_anzeigen(QWidget* fenster) {
    // The window is shown again only when win32 reports that it changed the taskbar entry, because
    // the taskbar notices the changed style only on a new show.
    if (fenster && win32::taskleisteneintrag(fenster)) neu_zeigen(fenster);
}

QRect arbeitsbereich(QWidget* fenster) {
    // The fallback order is the window's screen, then the primary screen, then an empty rectangle
    // when no screen exists. zentriert handles that empty rectangle.
    QScreen* bildschirm = fenster ? fenster->screen() : nullptr;
    if (!bildschirm) bildschirm = QGuiApplication::primaryScreen();
    return bildschirm ? bildschirm->availableGeometry() : QRect();
}

// ---- pure computations ------------------------------------------------------------------------

QString welcher_rand(int x, int y, int w, int h, int rand, int ecke) {
    return kante_name(kante_bei(x, y, w, h, rand, ecke));
}

// Each letter of rand is handled on its own, so "nw" changes both the width and the height.
// Example: start (100,100,1000,600), dx 50, dy −20, minimum 900 × 520: w = 950, x = 150, h = 620,
// y = 80. With dx 200, w stops at 900 and x = 200, so the right edge stays at 1100.
QRect groesse_ziehen_rechnen(const QString& rand, const QRect& start, int dx, int dy, int minbreite,
                             int minhoehe) {
    int x = start.x(), y = start.y(), w = start.width(), h = start.height();
    if (rand.contains(u'e')) w = std::max(minbreite, start.width() + dx);
    if (rand.contains(u's')) h = std::max(minhoehe, start.height() + dy);
    if (rand.contains(u'w')) {
        w = std::max(minbreite, start.width() - dx);
        x = start.x() + (start.width() - w);
    }
    if (rand.contains(u'n')) {
        h = std::max(minhoehe, start.height() - dy);
        y = start.y() + (start.height() - h);
    }
    return QRect(x, y, w, h);
}

std::optional<QRect> geometrie_lesen(const QString& text) {
    // The size part is captured whole and handed to groesse_lesen, so zero or overflowing sizes
    // are rejected here too. The positions may be negative.
    static const QRegularExpression muster(
        QStringLiteral("^\\s*(\\d+x\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s*$"));
    const auto treffer = muster.match(text);
    if (!treffer.hasMatch()) return std::nullopt;
    const auto groesse = groesse_lesen(treffer.captured(1));
    bool ok_x = false, ok_y = false;
    const int x = treffer.captured(2).toInt(&ok_x);
    const int y = treffer.captured(3).toInt(&ok_y);
    if (!groesse || !ok_x || !ok_y) return std::nullopt;
    return QRect(QPoint(x, y), *groesse);
}

QString geometrie_text(const QRect& r) {
    // Example: QRect(−8,−8,1216,736) gives "1216x736+-8+-8", which geometrie_lesen reads back to
    // the same rectangle.
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QRect anfangsgeometrie(const QString& geo, const QRect& arbeitsbereich,
                       const QList<QRect>& bildschirme) {
    if (geo.contains(u'+')) {
        // A position is kept as it is if the rectangle touches any listed screen at all, even if
        // part of it lies off screen.
        if (const auto r = geometrie_lesen(geo)) {
            for (const QRect& b : bildschirme)
                if (b.intersects(*r)) return *r;
            // Nobody could reach it there: keep its size, in sight.
            return zentriert(r->size(), arbeitsbereich);
        }
    }
    QSize groesse = STANDARDGROESSE;
    // This also covers a text with '+' whose position failed to parse. For "800x600+abc" the part
    // before the first '+' still gives 800 × 600, centred in the work area.
    if (geo.contains(u'x'))
        if (const auto s = groesse_lesen(geo.section(u'+', 0, 0))) groesse = *s;
    return zentriert(groesse, arbeitsbereich);
}

QRect anfangsgeometrie(const QString& geo, const QRect& arbeitsbereich) {
    QList<QRect> bildschirme;
    // Full screen geometries are collected, task bars included, so a window saved over a task bar
    // still counts as reachable.
    for (const QScreen* s : QGuiApplication::screens()) bildschirme.append(s->geometry());
    return anfangsgeometrie(geo, arbeitsbereich, bildschirme);
}

// ---- title bar ----------------------------------------------------------------------------------

TitelKnopf::TitelKnopf(QWidget* master, const QPixmap& bild, std::function<void()> command)
    : QLabel(master), command(std::move(command)) {
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setLineWidth(2);
    // 14 × 12 for the face plus 2 on each side for the 2-pixel raised border, giving 18 × 16.
    setFixedSize(14 + 4, 12 + 4);
    setAlignment(Qt::AlignCenter);
    hintergrund(this, FACE);
    kanten(this);
    setPixmap(bild);
}

void TitelKnopf::mousePressEvent(QMouseEvent* ereignis) {
    // Presses of other buttons go to QLabel. For the left button the face is drawn sunken.
    if (ereignis->button() != Qt::LeftButton) return QLabel::mousePressEvent(ereignis);
    setFrameShadow(QFrame::Sunken);
    setContentsMargins(2, 2, 0, 0);  // the picture moves down and right with the pressed face
    ereignis->accept();
}

void TitelKnopf::mouseReleaseEvent(QMouseEvent* ereignis) {
    if (ereignis->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(ereignis);
    setFrameShadow(QFrame::Raised);
    setContentsMargins(0, 0, 0, 0);
    ereignis->accept();
    const QPoint p = ereignis->position().toPoint();
    // The face is restored on every left release. The command runs only if the release happens
    // inside the button, so dragging off the button cancels it.
    if (p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height() && command) command();
}

Titelleiste::Titelleiste(QWidget* master, QWidget* fenster, const QString& titel,
                         const QPixmap& icon, const QStringList& knoepfe,
                         std::function<void()> schliessen, std::function<void()> minimieren,
                         std::function<void()> maximieren)
    : QFrame(master),
      fenster_(fenster),
      max_bild_(glyph(QStringLiteral("max"))),
      restore_bild_(glyph(QStringLiteral("restore"))),
      maximieren_(maximieren) {
    setObjectName(QStringLiteral("titelleiste"));
    setProperty(TITELLEISTE_EIGENSCHAFT, true);
    setFixedHeight(TITELHOEHE);
    hintergrund(this, NAVY);

    auto* lage = new QHBoxLayout(this);
    lage->setContentsMargins(2, 2, 2, 2);
    lage->setSpacing(0);
    // Without an icon, icon_lbl_ stays null, and the event filter's icon check then never matches.
    if (!icon.isNull()) {
        icon_lbl_ = new QLabel(this);
        const int seite = TITELHOEHE - 4;
        // A larger icon is cut down to the bar's height in logical pixels, at its own ratio.
        QPixmap bild = icon;
        // The device-independent height is compared with 16. The scaling target is given in device
        // pixels and the ratio set again, so on a 2× screen the icon becomes 32 device pixels
        // shown as 16 logical ones.
        if (icon.deviceIndependentSize().height() > seite) {
            bild = icon.scaled(QSize(seite, seite) * icon.devicePixelRatio(), Qt::KeepAspectRatio);
            bild.setDevicePixelRatio(icon.devicePixelRatio());
        }
        icon_lbl_->setPixmap(bild);
        icon_lbl_->setAlignment(Qt::AlignCenter);
        hintergrund(icon_lbl_, NAVY);
        // Mouse events on the icon are swallowed by eventFilter below, so a press on the icon
        // starts no drag.
        icon_lbl_->installEventFilter(this);
        lage->addWidget(icon_lbl_);
        lage->addSpacing(3);
    } else {
        lage->addSpacing(1);  // 3 pixels from the edge
    }

    titel_lbl_ = new QLabel(titel, this);
    titel_lbl_->setObjectName(QStringLiteral("titel"));
    titel_lbl_->setFont(FONT_BOLD());
    titel_lbl_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignored horizontally, so a long title gets cut instead of widening the bar or the window.
    titel_lbl_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hintergrund(titel_lbl_, NAVY);
    {
        QPalette p = titel_lbl_->palette();
        p.setColor(QPalette::WindowText, WHITE);
        titel_lbl_->setPalette(p);
    }
    lage->addWidget(titel_lbl_, 1);
    lage->addSpacing(3);

    // The buttons always appear in the order min, max, close, whatever order `knoepfe` has. Each
    // name is added only if it was asked for.
    const std::pair<QString, std::function<void()>> reihe[] = {
        {QStringLiteral("min"), std::move(minimieren)},
        {QStringLiteral("max"), std::move(maximieren)},
        {QStringLiteral("close"), std::move(schliessen)},
    };
    for (const auto& [name, befehl] : reihe) {
        if (!knoepfe.contains(name)) continue;
        // The 2-pixel gap sets close apart from the min/max pair. A bar with close alone gets no
        // gap.
        if (name == u"close" && !knoepfe_.isEmpty()) lage->addSpacing(2);
        // max starts with max_bild_, the same pixmap that max_symbol swaps with restore_bild_.
        // Each TitelKnopf gets its own copy of its command.
        auto* k = new TitelKnopf(this, name == u"max" ? max_bild_ : glyph(name), befehl);
        k->setObjectName(QStringLiteral("knopf_") + name);
        knoepfe_.insert(name, k);
        lage->addWidget(k);
    }
}

void Titelleiste::set_titel(const QString& titel) {
    titel_lbl_->setText(titel);
}

QString Titelleiste::titel() const {
    return titel_lbl_->text();
}

void Titelleiste::max_symbol(bool maximiert) {
    // In a bar without a max button this does nothing.
    if (TitelKnopf* k = knoepfe_.value(QStringLiteral("max")))
        k->setPixmap(maximiert ? restore_bild_ : max_bild_);
}

void Titelleiste::farbe(const QColor& c) {
    hintergrund(this, c);
    hintergrund(titel_lbl_, c);
}

void Titelleiste::blinken(int mal) {
    // Each call raises blink_lauf_. Pending steps of an earlier flash carry the old number and
    // stop in blinkschritt, so only the newest flash runs.
    const int lauf = ++blink_lauf_;
    // Two colour changes per flash. mal = 3 gives steps 0 to 5: grey, navy, grey, navy, grey,
    // navy. The odd last step leaves the bar navy. A mal of 0 or less sets navy at once and also
    // ends a running flash.
    const int schritte = 2 * std::max(0, mal);
    if (schritte == 0) {
        farbe(NAVY);
        return;
    }
    blinkschritt(0, schritte, lauf);
}

void Titelleiste::blinkschritt(int schritt, int schritte, int lauf) {
    // A step from a superseded flash returns here without changing the colour.
    if (lauf != blink_lauf_) return;
    farbe(schritt % 2 == 0 ? SHADOW : NAVY);
    if (schritt + 1 < schritte)
        QTimer::singleShot(BLINK_MS, this, [this, schritt, schritte, lauf] {
            blinkschritt(schritt + 1, schritte, lauf);
        });
}

bool Titelleiste::eventFilter(QObject* objekt, QEvent* ereignis) {
    // The icon takes no part in dragging.
    if (objekt == icon_lbl_) switch (ereignis->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                return true;
            default:
                break;
        }
    return QFrame::eventFilter(objekt, ereignis);
}

void Titelleiste::mousePressEvent(QMouseEvent* ereignis) {
    if (ereignis->button() != Qt::LeftButton) return QFrame::mousePressEvent(ereignis);
    ereignis->accept();
    // The offset between the pointer and the window's corner is kept, so the window moves with the
    // pointer without jumping.
    versatz_ = ereignis->globalPosition().toPoint() - fenster_->pos();
    nativ_ = false;
    // If the system accepts the drag, nativ_ is set and mouseMoveEvent leaves moving to the
    // system. Otherwise the bar moves the window itself.
    if (NATIV_VERSCHIEBEN && win32::fenstersystem().ist_windows() && darf_ziehen() &&
        win32::nativ_verschieben(fenster_))
        nativ_ = true;
}

void Titelleiste::mouseMoveEvent(QMouseEvent* ereignis) {
    if (!(ereignis->buttons() & Qt::LeftButton)) return QFrame::mouseMoveEvent(ereignis);
    ereignis->accept();
    // Moves are still accepted while dragging is forbidden, for instance while maximised without
    // the native frame, so they do not reach the parent.
    if (nativ_ || !darf_ziehen()) return;
    fenster_->move(ereignis->globalPosition().toPoint() - versatz_);
}

void Titelleiste::mouseDoubleClickEvent(QMouseEvent* ereignis) {
    if (ereignis->button() != Qt::LeftButton) return QFrame::mouseDoubleClickEvent(ereignis);
    ereignis->accept();
    if (maximieren_) maximieren_();
}

// ---- main frame ---------------------------------------------------------------------------------

Hauptrahmen::Hauptrahmen(QWidget* root, const QString& titel, const QPixmap& icon,
                         std::function<void()> schliessen, bool klassisch, int minbreite,
                         int minhoehe)
    : QWidget(root),
      root_(root),
      schliessen_(std::move(schliessen)),
      klassisch_(klassisch),
      minbreite_(minbreite),
      minhoehe_(minhoehe) {
    setObjectName(QStringLiteral("hauptrahmen"));
    // The limits are set on the root window, so they also bind moves and resizes made by the
    // system.
    root_->setMinimumSize(minbreite_, minhoehe_);
    root_->setWindowTitle(titel);

    auto* lage = new QVBoxLayout(this);
    lage->setContentsMargins(0, 0, 0, 0);
    lage->setSpacing(0);
    aussen_ = new QFrame(this);
    aussen_->setObjectName(QStringLiteral("aussen"));
    hintergrund(aussen_, FACE);
    lage->addWidget(aussen_);

    // A QMainWindow takes the frame as its central widget. Any other root gets it in its layout,
    // and a zero-margin layout is created first if the root has none.
    if (auto* haupt = qobject_cast<QMainWindow*>(root_)) {
        haupt->setCentralWidget(this);
    } else {
        QLayout* root_lage = root_->layout();
        if (!root_lage) {
            root_lage = new QVBoxLayout(root_);
            root_lage->setContentsMargins(0, 0, 0, 0);
            root_lage->setSpacing(0);
        }
        root_lage->addWidget(this);
    }

    if (!klassisch_) {
        // The system's frame is in charge: its title bar, maximise and Alt+F4.
        inhalt_ = aussen_;
        return;
    }

    root_->setWindowFlag(Qt::FramelessWindowHint, true);
    aussen_->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    aussen_->setLineWidth(2);
    kanten(aussen_);
    auto* innen = new QVBoxLayout(aussen_);
    // The 2-pixel frame line plus this 4-pixel margin makes the border RAND = 6 pixels deep, the
    // same depth that welcher_rand tests.
    innen->setContentsMargins(RAND - 2, RAND - 2, RAND - 2, RAND - 2);
    innen->setSpacing(0);

    titelleiste_ = new Titelleiste(
        aussen_, root_, titel, icon,
        {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("close")},
        [this] {
            if (schliessen_) schliessen_();
        },
        [this] { minimieren(); }, [this] { umschalten(); });
    // A maximised window cannot be dragged by the bar unless the system frame handles the drag.
    titelleiste_->ziehen_erlaubt = [this] { return !maximiert_ || nativ_an(); };
    innen->addWidget(titelleiste_);

    inhalt_ = new QFrame(aussen_);
    inhalt_->setObjectName(QStringLiteral("inhalt"));
    hintergrund(inhalt_, FACE);
    innen->addWidget(inhalt_, 1);

    // Mouse tracking lets the border get moves without a pressed button, so the sizing cursor can
    // follow the pointer.
    aussen_->setMouseTracking(true);
    aussen_->installEventFilter(this);
    inhalt_->installEventFilter(this);
    titelleiste_->installEventFilter(this);

    auto* alt_f4_taste = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), root_);
    // An application-wide context makes the shortcut fire even when a dialog window has the focus.
    alt_f4_taste->setContext(Qt::ApplicationShortcut);
    connect(alt_f4_taste, &QShortcut::activated, this,
            [this] { alt_f4(QApplication::focusWidget()); });

    if (NATIVER_RAHMEN && win32::fenstersystem().ist_windows()) {
        nativ_ = std::make_unique<NativerRahmen>(root_, RAND, ECKE);
        // Shows, window id changes and configure events of the root.
        root_->installEventFilter(this);
        nativ_einrichten();
    }
    QTimer::singleShot(TASKLEISTE_START_MS, this, [this] {
        // Without the native frame, the borderless window still needs its taskbar entry. This runs
        // 50 ms after construction.
        if (!nativ_einrichten()) return taskleiste_anzeigen(root_);
        // Set up before the window was first shown, the window has its taskbar entry already;
        // set up later, the style is written but the taskbar has not noticed it.
        if (taskleiste_auffrischen_) neu_zeigen(root_);
    });
}

Hauptrahmen::~Hauptrahmen() = default;

bool Hauptrahmen::nativ_an() const {
    return nativ_ && nativ_->aktiv();
}

bool Hauptrahmen::nativ_einrichten() {
    if (!nativ_) return false;
    // If the frame is active and still current, it returns at once without touching
    // taskleiste_auffrischen_.
    if (nativ_->aktiv() && !nativ_->veraltet()) return true;
    // Shown for the system: the toolkit's show event comes before the window appears.
    const QWindow* fenster = root_->windowHandle();
    // Recorded before setup: if the window was already visible, the taskbar must be refreshed by a
    // new show.
    const bool sichtbar = fenster && fenster->isVisible();
    // A frame the toolkit made stale is set up again. Otherwise it is set up for the first time.
    const bool aktiv = nativ_->veraltet() ? nativ_->neu_einrichten() : nativ_->einrichten();
    if (aktiv) taskleiste_auffrischen_ = sichtbar;
    return aktiv;
}

void Hauptrahmen::fenster_geaendert() {
    // Only called from the root filter, which is active only when nativ_ exists.
    if (nativ_->veraltet()) nativ_einrichten();
    if (!nativ_an()) return;
    // Maximised or restored by the system itself: Win+Up, a drag to the top edge, the taskbar.
    const bool zoom = nativ_->maximiert();
    if (zoom != maximiert_) {
        maximiert_ = zoom;
        titelleiste_->max_symbol(zoom);
        // A system maximise may happen under the sizing cursor, so the edge cursor is reset.
        cursor_zurueck();
    }
    // normal_ follows only a plain restored geometry, so it keeps the last normal rectangle for
    // restoring and saving.
    if (!maximiert_ && !(root_->windowState() &
                         (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        normal_ = root_->geometry();
}

bool Hauptrahmen::nativ_groesse(const QString& rand) {
    if (rand.isEmpty() || !nativ_an() || maximiert_) return false;
    if (!nativ_->groesse_ziehen(kante_aus(rand))) return false;
    // The system runs its own size loop, so no self-drawn resize may start from this press.
    rand_.clear();
    return true;
}

void Hauptrahmen::set_titel(const QString& text) {
    root_->setWindowTitle(text);
    if (titelleiste_) titelleiste_->set_titel(text);
}

QLabel* Hauptrahmen::griff(QWidget* statusleiste) {
    // In the modern design the system frame has its own sizing, so there is no grip.
    if (!klassisch_) return nullptr;
    auto* g = new QLabel(statusleiste);
    g->setObjectName(QStringLiteral("griff"));
    g->setPixmap(griff_bild());
    g->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    hintergrund(g, FACE);
    g->setCursor(Qt::SizeFDiagCursor);
    // The grip's mouse events go to eventFilter, which treats a press on it as a drag of the
    // south-east corner.
    g->installEventFilter(this);
    griff_ = g;
    return g;
}

void Hauptrahmen::geometrie_setzen(const QString& geo, bool maximiert) {
    // The root layout is activated first, so its size limits are in place before the start
    // geometry is applied.
    if (QLayout* l = root_->layout()) l->activate();
    const QRect r = anfangsgeometrie(geo, arbeitsbereich(root_));
    root_->setGeometry(r);
    normal_ = r;
    // The native frame is set up right after the geometry, as the window is about to be shown.
    nativ_einrichten();
    // In the modern design a saved maximised state is not restored here.
    if (maximiert && klassisch_) QTimer::singleShot(MAXIMIEREN_MS, this, [this] { maximieren(); });
}

QString Hauptrahmen::normale_geometrie() const {
    // normal_ is used only while maximised and when one is known; otherwise the current geometry
    // is saved.
    return geometrie_text(maximiert_ && normal_ ? *normal_ : root_->geometry());
}

void Hauptrahmen::minimieren() {
    // If win32::minimieren reports failure, Qt's minimise is used.
    if (!win32::minimieren(root_)) root_->showMinimized();
}

void Hauptrahmen::maximieren() {
    if (!klassisch_) {
        root_->showMaximized();
        return;
    }
    if (maximiert_) return;
    // Saved before maximising, so wiederherstellen can return to it.
    normal_ = root_->geometry();
    if (nativ_an()) {
        // The system maximises to the work area, with its animation.
        nativ_->befehl(win32::SC_MAXIMIZE);
        // The state is read back from the system instead of assumed, because the command may not
        // take effect.
        maximiert_ = nativ_->maximiert();
        titelleiste_->max_symbol(maximiert_);
        if (maximiert_) cursor_zurueck();
        return;
    }
    // Without the native frame, maximising means covering the work area; the window state itself
    // stays normal.
    root_->setGeometry(arbeitsbereich(root_));
    maximiert_ = true;
    titelleiste_->max_symbol(true);
    cursor_zurueck();
}

void Hauptrahmen::wiederherstellen() {
    if (!klassisch_) {
        root_->showNormal();
        return;
    }
    if (!maximiert_) return;
    if (nativ_an()) {
        nativ_->befehl(win32::SC_RESTORE);
        maximiert_ = nativ_->maximiert();
        titelleiste_->max_symbol(maximiert_);
        return;
    }
    maximiert_ = false;
    // Without a saved normal geometry, the window keeps its current size.
    if (normal_) root_->setGeometry(*normal_);
    titelleiste_->max_symbol(false);
}

void Hauptrahmen::umschalten() {
    // The classic design keeps its own flag, because its fallback maximise only sets the geometry,
    // which Qt's isMaximized does not see.
    const bool ist_maximiert = klassisch_ ? maximiert_ : root_->isMaximized();
    if (ist_maximiert)
        wiederherstellen();
    else
        maximieren();
}

void Hauptrahmen::alt_f4(QWidget* empfaenger) {
    // An open popup, such as a menu, takes precedence. Otherwise oberstes() is asked.
    QWidget* halter = QApplication::activePopupWidget();
    if (!halter) halter = oberstes();
    QWidget* innerstes = nullptr;
    innerstes_suchen(root_, innerstes);

    QWidget* ziel = root_;
    // Order of choice: a holder that is not the main window, then the innermost cancellable window
    // below the root, then the window of the widget that got the key, else the main window itself.
    if (halter && halter->window() != root_)
        ziel = halter->window();
    else if (innerstes)
        ziel = innerstes;
    else if (empfaenger)
        ziel = empfaenger->window();

    if (ziel != root_) return abbrechen_oder_schliessen(ziel);
    // On the main window Alt+F4 first ends an open modal window, the program only after.
    if (QWidget* modal = oberstes()) return abbrechen_oder_schliessen(modal);
    if (schliessen_) schliessen_();
}

void Hauptrahmen::cursor_setzen(const QString& rand) {
    // The cursor is set on aussen_, so it shows only over the border. inhalt_ and the title bar
    // reset it on entry.
    aussen_->setCursor(cursor_fuer(rand));
    rand_cursor_ = true;
}

void Hauptrahmen::cursor_zurueck() {
    // The flag skips unsetCursor when no edge cursor is set, for instance on every hover over the
    // inner area.
    if (!rand_cursor_) return;
    aussen_->unsetCursor();
    rand_cursor_ = false;
}

void Hauptrahmen::groesse_start(const QString& rand, const QPoint& global) {
    rand_ = rand;
    // An empty edge clears rand_, and no resize starts. Press and move handlers test this.
    if (rand_.isEmpty()) return;
    start_zeiger_ = global;
    start_ = root_->geometry();
}

void Hauptrahmen::groesse_ziehen(const QPoint& global) {
    if (rand_.isEmpty() || maximiert_) return;
    const QPoint d = global - start_zeiger_;
    // ziel_ is recalculated on every move, but at most one timer is pending. Moves within
    // RESIZE_MS only update ziel_, and the timer then applies the latest one.
    ziel_ = groesse_ziehen_rechnen(rand_, start_, d.x(), d.y(), minbreite_, minhoehe_);
    if (anwendung_offen_) return;
    anwendung_offen_ = true;
    QTimer::singleShot(RESIZE_MS, this, [this] { groesse_anwenden(); });
}

void Hauptrahmen::groesse_anwenden() {
    // Cleared first, so the next move can schedule a new application.
    anwendung_offen_ = false;
    root_->setGeometry(ziel_);
}

bool Hauptrahmen::eventFilter(QObject* objekt, QEvent* ereignis) {
    const QEvent::Type art = ereignis->type();
    // Root events are only observed and always passed on.
    if (objekt == root_) {
        if (!nativ_) return false;
        switch (art) {
            case QEvent::Show:
            case QEvent::WinIdChange:
                nativ_einrichten();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                fenster_geaendert();
                break;
            default:
                break;
        }
        return false;
    }
    if (objekt == inhalt_ || objekt == titelleiste_) {
        if (art == QEvent::Enter) cursor_zurueck();
        return false;
    }
    const bool ist_aussen = objekt == aussen_;
    const bool ist_griff = griff_ && objekt == griff_;
    // The grip is a QPointer, so a deleted grip compares as null here and is not matched.
    if (!ist_aussen && !ist_griff) return QWidget::eventFilter(objekt, ereignis);

    if (ist_aussen && art == QEvent::Leave) {
        cursor_zurueck();
        return false;
    }
    if (art != QEvent::MouseButtonPress && art != QEvent::MouseMove &&
        art != QEvent::MouseButtonRelease)
        return false;
    auto* maus = static_cast<QMouseEvent*>(ereignis);
    const QPoint global = maus->globalPosition().toPoint();
    const QPoint p = maus->position().toPoint();

    if (art == QEvent::MouseButtonPress) {
        if (maus->button() != Qt::LeftButton) return false;
        // The grip always acts as the south-east corner. On the border the edge is taken from the
        // pointer's position in aussen_.
        const QString rand =
            ist_griff ? QStringLiteral("se")
                      : welcher_rand(p.x(), p.y(), aussen_->width(), aussen_->height(), RAND, ECKE);
        // With the native frame the system sizes the window; the press ends here.
        if (nativ_groesse(rand)) return true;
        groesse_start(rand, global);
        // The press is consumed on the grip and on an edge, so the widgets below do not also react
        // to it.
        return ist_griff || !rand_.isEmpty();
    }
    if (art == QEvent::MouseButtonRelease) {
        // A release is consumed only if it ends a resize started here.
        if (maus->button() != Qt::LeftButton || rand_.isEmpty()) return false;
        rand_.clear();
        return true;
    }
    if (maus->buttons() & Qt::LeftButton) {
        if (rand_.isEmpty()) return false;
        groesse_ziehen(global);
        return true;
    }
    // Without a pressed button only the border sets the cursor. A maximised window shows no sizing
    // cursor.
    if (ist_aussen) {
        const QString rand = maximiert_ ? QString()
                                        : welcher_rand(p.x(), p.y(), aussen_->width(),
                                                       aussen_->height(), RAND, ECKE);
        if (rand.isEmpty())
            cursor_zurueck();
        else
            cursor_setzen(rand);
    }
    return false;
}

}  // namespace kelvaro::gui
