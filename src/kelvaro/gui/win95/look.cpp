// Choosing the design and writing it into the application: style, palette, fonts, one style
// sheet for the modern design's flat borders, and the table row height.
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace kelvaro::gui {

namespace {

struct Palette {
    const char* face;
    const char* hilite;
    const char* light;
    const char* shadow;
    const char* dark;
    const char* navy;
    const char* teal;
    const char* white;
    const char* info_bg;
    const char* sel_bg;
    const char* sel_fg;
    const char* rand;
};

constexpr Palette PALETTE_WIN95{"#c0c0c0", "#ffffff", "#dfdfdf", "#808080", "#000000", "#000080",
                                "#008080", "#ffffff", "#ffffe1", "#000080", "#ffffff", "#808080"};
constexpr Palette PALETTE_MODERN{"#f3f3f3", "#ffffff", "#ebebeb", "#8a8a8a", "#1b1b1b", "#005fb8",
                                 "#e6eef6", "#ffffff", "#ffffff", "#cce4f7", "#1b1b1b", "#d1d1d1"};

int ZEILENHOEHE = 18;

// Sizes the style cannot take from a palette: the scroll bars' width, and the inner margins
// of widgets that ask for their own.
// In the classic design it also draws the 3-D edges of frames, fields and buttons itself when the
// painter is scaled (125 %, 150 %, 200 %), on whole device pixels; unscaled the base style draws
// them as ever.
class Stil : public QProxyStyle {
  public:
    explicit Stil(const QString& basis)
        : QProxyStyle(QStyleFactory::create(basis)), klassisch_(!MODERN) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* maler,
                       const QWidget* widget) const override {
        if (!(klassisch_ && im_raster(maler) && kante_gezeichnet(element, option, maler)))
            QProxyStyle::drawPrimitive(element, option, maler, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* maler,
                     const QWidget* widget) const override {
        if (!(klassisch_ && im_raster(maler) && element == CE_ShapedFrame &&
              rahmen_gezeichnet(option, maler)))
            QProxyStyle::drawControl(element, option, maler, widget);
    }

    int pixelMetric(PixelMetric metrik, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metrik == PM_ScrollBarExtent) return MODERN ? 12 : 16;
        // A widget may carry its own default inner margins (group boxes do).
        if (widget && metrik >= PM_LayoutLeftMargin && metrik <= PM_LayoutBottomMargin) {
            const QVariant rand = widget->property("kelvaro_innenrand");
            if (rand.isValid()) {
                const QSize groesse = rand.toSize();
                return metrik == PM_LayoutLeftMargin || metrik == PM_LayoutRightMargin
                           ? groesse.width()
                           : groesse.height();
            }
        }
        return QProxyStyle::pixelMetric(metrik, option, widget);
    }

  private:
    // True when the painter maps a logical pixel onto other than one device pixel: the base
    // style's lines then fall between device pixels (at 2 as well as at 1.5).
    static bool im_raster(const QPainter* maler) {
        const QTransform t = maler->deviceTransform();
        if (t.type() > QTransform::TxScale) return false;
        const auto ganz = [](qreal w) { return std::abs(w - std::round(w)) < 1e-6; };
        return !(t.m11() == 1 && t.m22() == 1 && ganz(t.dx()) && ganz(t.dy()));
    }

    // The Windows style's button faces, field frames and group-box grooves (qDrawWinButton,
    // qDrawWinPanel, qDrawShadeRect) with the same colours; false for anything else.
    static bool kante_gezeichnet(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* maler) {
        const QStyle::State zustand = option->state;
        const QPalette& p = option->palette;
        switch (element) {
            case PE_PanelButtonCommand:
            case PE_PanelButtonBevel: {
                const auto* knopf = qstyleoption_cast<const QStyleOptionButton*>(option);
                if (element == PE_PanelButtonCommand && !knopf) return false;
                // The pressed default button is a plain dark outline: left to the base style.
                if (knopf && (knopf->features & QStyleOptionButton::DefaultButton) &&
                    (zustand & State_Sunken))
                    return false;
                if (!(zustand & (State_Raised | State_On | State_Sunken))) return false;
                const QBrush flaeche = !(zustand & State_Sunken) && (zustand & State_On)
                                           ? QBrush(p.light().color(), Qt::Dense4Pattern)
                                           : p.brush(QPalette::Button);
                win_knopf(*maler, option->rect, p, zustand & (State_Sunken | State_On), &flaeche);
                return true;
            }
            case PE_FrameGroupBox: {
                // The etched groove (qDrawShadeRect, sunken, one line): dark outside top and left
                // and inside bottom and right, light the other way round.
                const auto* rahmen = qstyleoption_cast<const QStyleOptionFrame*>(option);
                if (!rahmen || (rahmen->features & QStyleOptionFrame::Flat) ||
                    rahmen->lineWidth != 1 || rahmen->midLineWidth != 0)
                    return false;
                kanten_zeichnen(*maler, option->rect, p.dark().color(), p.light().color(),
                                p.light().color(), p.dark().color());
                return true;
            }
            case PE_Frame: {
                if (!qstyleoption_cast<const QStyleOptionFrame*>(option)) return false;
                if (zustand & State_Raised) {
                    win_knopf(*maler, option->rect, p, zustand & State_Sunken);
                } else if (zustand & State_Sunken) {
                    // A sunken field: its inner light edge is the button face.
                    QPalette feld = p;
                    feld.setColor(QPalette::Midlight, p.button().color());
                    win_panel(*maler, option->rect, feld, true);
                } else {
                    win_panel(*maler, option->rect, p, false);
                }
                return true;
            }
            default:
                return false;
        }
    }

    // A QFrame's raised or sunken WinPanel and Panel; false for the other shapes.
    static bool rahmen_gezeichnet(const QStyleOption* option, QPainter* maler) {
        const auto* rahmen = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (!rahmen || !(option->state & (State_Sunken | State_Raised))) return false;
        const bool versenkt = option->state & State_Sunken;
        const QPalette& p = option->palette;
        if (rahmen->frameShape == QFrame::WinPanel) {
            win_panel(*maler, option->rect, p, versenkt);
            return true;
        }
        if (rahmen->frameShape != QFrame::Panel) return false;
        const QColor hell = versenkt ? p.dark().color() : p.light().color();
        const QColor dunkel = versenkt ? p.light().color() : p.dark().color();
        for (int ring = 0; ring < rahmen->lineWidth; ++ring)
            kante(*maler, option->rect, hell, dunkel, ring);
        return true;
    }

    bool klassisch_;
};

QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// The modern design's flat look: white buttons and fields with a thin outline, the focus ring in
// the accent colour, flat headings.
QString modern_stilblatt() {
    return QStringLiteral(
               "QPushButton { background: %1; border: 1px solid %2; padding: 3px 8px; }"
               "QPushButton:hover { background: %3; }"
               "QPushButton:pressed { background: %3; }"
               "QPushButton:default { border: 1px solid %4; }"
               "QPushButton:disabled { color: %5; }"
               "QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QListView {"
               " background: %1; border: 1px solid %2; padding: 2px; }"
               "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus,"
               " QListView:focus { border: 1px solid %4; }"
               "QHeaderView::section { background: %1; border: none; border-right: 1px solid %2;"
               " border-bottom: 1px solid %2; padding: 3px 6px; }"
               "QHeaderView::section:hover { background: %6; }")
        .arg(hex(WHITE), hex(RAND), hex(SEL_BG), hex(NAVY), hex(SHADOW), hex(LIGHT));
}

QPalette palette() {
    QPalette p;
    p.setColor(QPalette::Window, FACE);
    p.setColor(QPalette::WindowText, DARK);
    p.setColor(QPalette::Base, WHITE);
    p.setColor(QPalette::AlternateBase, FACE);
    p.setColor(QPalette::Text, DARK);
    p.setColor(QPalette::Button, FACE);
    p.setColor(QPalette::ButtonText, DARK);
    p.setColor(QPalette::BrightText, WHITE);
    p.setColor(QPalette::Light, HILITE);
    p.setColor(QPalette::Midlight, LIGHT);
    p.setColor(QPalette::Mid, SHADOW);
    p.setColor(QPalette::Dark, SHADOW);
    p.setColor(QPalette::Shadow, DARK);
    p.setColor(QPalette::Highlight, NAVY);
    p.setColor(QPalette::HighlightedText, WHITE);
    p.setColor(QPalette::ToolTipBase, INFO_BG);
    p.setColor(QPalette::ToolTipText, DARK);
    p.setColor(QPalette::PlaceholderText, SHADOW);
    for (auto rolle : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, rolle, SHADOW);
    p.setColor(QPalette::Disabled, QPalette::Base, FACE);
    return p;
}

}  // namespace

QFont FONT() {
    QFont f(FONT_FAMILY);
    f.setPointSize(FONT_SIZE);
    return f;
}

QFont FONT_BOLD() {
    QFont f = FONT();
    f.setBold(true);
    return f;
}

QFont FONT_BIG() {
    QFont f = FONT_BOLD();
    f.setPointSize(FONT_SIZE + 4);
    return f;
}

void design_setzen(const QString& name) {
    DESIGN = name == QLatin1String("win95") ? name : QStringLiteral("modern");
    MODERN = DESIGN == QLatin1String("modern");
    const Palette& p = MODERN ? PALETTE_MODERN : PALETTE_WIN95;
    FACE = QColor(p.face);
    HILITE = QColor(p.hilite);
    LIGHT = QColor(p.light);
    SHADOW = QColor(p.shadow);
    DARK = QColor(p.dark);
    NAVY = QColor(p.navy);
    TEAL = QColor(p.teal);
    WHITE = QColor(p.white);
    INFO_BG = QColor(p.info_bg);
    SEL_BG = QColor(p.sel_bg);
    SEL_FG = QColor(p.sel_fg);
    RAND = QColor(p.rand);
#ifdef Q_OS_WIN
    FONT_FAMILY = MODERN ? QStringLiteral("Segoe UI") : QStringLiteral("MS Sans Serif");
    FONT_SIZE = MODERN ? 9 : 8;
#else
    FONT_FAMILY = QStringLiteral("DejaVu Sans");
    FONT_SIZE = 9;
#endif
}

void skalierung_waehlen() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

int zeilenhoehe_fuer(int zeilenabstand, bool modern) {
    return std::max(18, zeilenabstand + 5) + (modern ? 4 : 0);
}

int zeilenhoehe() {
    return ZEILENHOEHE;
}

void apply(QApplication& app) {
#ifndef Q_OS_WIN
    if (MODERN) {
        const QStringList installiert = QFontDatabase::families();
        for (const char* familie :
             {"Segoe UI", "Noto Sans", "Cantarell", "Ubuntu", "DejaVu Sans"}) {
            if (installiert.contains(QLatin1String(familie))) {
                FONT_FAMILY = QLatin1String(familie);
                break;
            }
        }
    }
#endif
    app.setStyle(new Stil(MODERN ? QStringLiteral("Fusion") : QStringLiteral("Windows")));
    app.setPalette(palette());
    app.setFont(FONT());
    ZEILENHOEHE = zeilenhoehe_fuer(QFontMetrics(FONT()).lineSpacing(), MODERN);
    app.setStyleSheet(MODERN ? modern_stilblatt() : QString());
    wort_loeschen_einrichten(app);
}

}  // namespace kelvaro::gui
