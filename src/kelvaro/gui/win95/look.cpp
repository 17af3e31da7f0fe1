// Choosing the design and writing it into the application: style, palette, fonts, one style
// sheet for the modern design's flat borders, and the table row height.
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>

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
class Stil : public QProxyStyle {
  public:
    explicit Stil(const QString& basis) : QProxyStyle(QStyleFactory::create(basis)) {}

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
