// The small widgets every window is built from. Each takes the look of the design that is active
// when it is built: classic 3-D borders drawn in the palette's HILITE/LIGHT/SHADOW/DARK, or the
// modern design's flat faces with a thin RAND outline.
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kelvaro::gui {

namespace {

// Property read by the style for the default inner margins of a widget's layout.
constexpr char INNENRAND[] = "kelvaro_innenrand";

// The width of `zeichen` zeros in the widget's current font. For example, 10 characters at 7
// pixels per '0' give 70 pixels.
int zeichenbreite(const QWidget* widget, int zeichen) {
    return widget->fontMetrics().horizontalAdvance(u'0') * zeichen;
}

// Only the Window role changes. Auto-fill is needed, because without it the colour would not be
// painted behind the widget.
void hintergrund(QWidget* widget, const QColor& farbe) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, farbe);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// A 1-pixel relief: raised has the light edge top-left, sunken the dark one.
void relief_1px(QPainter& maler, const QRect& r, bool versenkt) {
    // Draws ring 0 only, the outermost pixel of `r`.
    kante(maler, r, versenkt ? SHADOW : HILITE, versenkt ? HILITE : SHADOW);
}

// The separator line: classic SHADOW beside HILITE, modern one RAND line.
class Trennlinie : public QFrame {
  public:
    // Classic draws two lines (SHADOW and HILITE), so it is 2 pixels thick; modern draws one. The
    // thickness is fixed across the line and the widget expands along it.
    Trennlinie(QWidget* master, bool vertikal) : QFrame(master), vertikal_(vertikal) {
        const int dicke = MODERN ? 1 : 2;
        if (vertikal) {
            setFixedWidth(dicke);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        } else {
            setFixedHeight(dicke);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
    }

  protected:
    // modern_ was taken from MODERN when the widget was built, so the colours always match the
    // thickness the constructor chose.
    void paintEvent(QPaintEvent*) override {
        QPainter maler(this);
        maler.fillRect(rect(), FACE);
        const QColor erste = modern_ ? RAND : SHADOW;
        const QList<QColor> farben = modern_ ? QList<QColor>{erste} : QList<QColor>{erste, HILITE};
        linien(maler, rect(), farben, vertikal_);
    }

  private:
    bool vertikal_;
    bool modern_ = MODERN;
};

// A group box; in the modern design without a frame and with a bold title.
class Gruppe : public QGroupBox {
  public:
    // Sets the inner margins the style gives a layout set on this box. Modern boxes lose their
    // frame margins right away and again after every contents-rect change.
    Gruppe(QWidget* master, const QString& titel) : QGroupBox(titel, master), modern_(MODERN) {
        setProperty(INNENRAND, MODERN ? QSize(4, 2) : QSize(6, 4));
        if (modern_) randlos();
    }

  protected:
    // The group box sets its margins for the style's frame whenever title, font or style
    // change; without a border only the title stays above the content.
    bool event(QEvent* ereignis) override {
        // randlos runs after the base handler, so its margins replace the ones the base has just
        // set.
        const bool ergebnis = QGroupBox::event(ereignis);
        if (modern_ && ereignis->type() == QEvent::ContentsRectChange) randlos();
        return ergebnis;
    }

    void paintEvent(QPaintEvent* ereignis) override {
        if (!modern_) {
            QGroupBox::paintEvent(ereignis);
            return;
        }
        // The title starts where the style places the label but runs to the widget's right edge. A
        // bold title, wider than the label rect measured for the box's own font, is therefore not
        // cut.
        const QRect platz = titelfeld();
        QPainter maler(this);
        maler.setFont(FONT_BOLD());
        maler.setPen(palette().color(QPalette::WindowText));
        maler.drawText(QRect(platz.left(), platz.top(), width() - platz.left(), platz.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
    }

  private:
    // The label rectangle the style computes for the current title, font and style.
    QRect titelfeld() {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                       this);
    }

    // QRect::bottom is inclusive, hence the + 1. For a label at top 0 and height 15, bottom is 14
    // and the content starts at 15.
    void randlos() { setContentsMargins(0, titelfeld().bottom() + 1, 0, 0); }

    bool modern_;
};

// Every row of a table exactly one row height high. A tooltip that only repeats a cell's text
// shows where the column cuts that text; over a text shown in full it would tell nothing new.
class Zeilenhoehe : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width stays the base delegate's and the height is always zeilenhoehe(), matching
    // setUniformRowHeights in scroll_tree.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize groesse = QStyledItemDelegate::sizeHint(option, index);
        groesse.setHeight(zeilenhoehe());
        return groesse;
    }

    bool helpEvent(QHelpEvent* ereignis, QAbstractItemView* view,
                   const QStyleOptionViewItem& option, const QModelIndex& index) override {
        // Suppresses the tip only when it equals the cell's text and that text's natural width
        // fits the cell. A text needing 120 pixels shows no tip in a 150-pixel column but does in
        // a 100-pixel one. hideText also removes a tip still shown for another cell, and returning
        // true marks the event handled.
        if (ereignis->type() == QEvent::ToolTip && index.isValid() &&
            index.data(Qt::ToolTipRole) == index.data(Qt::DisplayRole) &&
            QStyledItemDelegate::sizeHint(option, index).width() <= option.rect.width()) {
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(ereignis, view, option, index);
    }
};

// Runs the column adjustment whenever the table's visible area changes size.
class BreitenWaechter : public QObject {
  public:
    BreitenWaechter(QObject* parent, std::function<void()> anpassen)
        : QObject(parent), anpassen_(std::move(anpassen)) {}

  protected:
    // Returns false, so the viewport still handles its own resize.
    bool eventFilter(QObject*, QEvent* ereignis) override {
        if (ereignis->type() == QEvent::Resize) anpassen_();
        return false;
    }

  private:
    std::function<void()> anpassen_;
};

}  // namespace

// ---- Sunken ---------------------------------------------------------------------------------

Sunken::Sunken(QWidget* master) : QFrame(master) {
    // The design is stored as a property so paintEvent keeps the look this frame was built with.
    if (MODERN) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);  // 2 pixels, the Windows 95 field edge
    }
    setProperty("kelvaro_modern", MODERN);
}

void Sunken::paintEvent(QPaintEvent* ereignis) {
    // Classic: the base class paints whatever frame style is set, including one a caller chose.
    if (!property("kelvaro_modern").toBool()) {
        QFrame::paintEvent(ereignis);
        return;
    }
    // The outline colour is not taken from the palette, so that the frame's children keep
    // their text colour.
    QPainter maler(this);
    maler.setPen(RAND);
    // A 1-pixel pen would draw one pixel past the right and bottom edge; the adjustment puts the
    // outline on the last column and row.
    maler.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- Fenster --------------------------------------------------------------------------------

Fenster::Fenster(QWidget* master, const QString& titel, const QPixmap& icon) : QFrame(master) {
    hintergrund(this, FACE);
    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);

    titelleiste = new QWidget(this);
    titelleiste->setObjectName(QStringLiteral("titelleiste"));
    auto* zeile = new QHBoxLayout(titelleiste);
    zeile->setSpacing(0);
    titel_lbl = new QLabel(titel, titelleiste);
    titel_lbl->setObjectName(QStringLiteral("titel"));
    titel_lbl->setFont(FONT_BOLD());
    titel_lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    inhalt = new QWidget(this);
    inhalt->setObjectName(QStringLiteral("inhalt"));

    // Modern: no frame and no icon. The title sits 4 pixels above the content, which takes all
    // extra height.
    if (MODERN) {
        setFrameStyle(QFrame::NoFrame);
        zeile->setContentsMargins(0, 0, 0, 0);
        zeile->addWidget(titel_lbl, 1);
        spalte->addWidget(titelleiste);
        spalte->addSpacing(4);
        spalte->addWidget(inhalt, 1);
        return;
    }

    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    // The title label takes its white text from this palette, since it sets no WindowText of its
    // own.
    QPalette p = titelleiste->palette();
    p.setColor(QPalette::Window, NAVY);
    p.setColor(QPalette::WindowText, WHITE);
    titelleiste->setPalette(p);
    titelleiste->setAutoFillBackground(true);
    zeile->setContentsMargins(2, 2, 2, 2);
    // With an icon, 3 pixels separate it from the title; without one, 1 pixel keeps the text off
    // the edge.
    if (!icon.isNull()) {
        auto* bild = new QLabel(titelleiste);
        bild->setObjectName(QStringLiteral("icon"));
        bild->setPixmap(icon);
        zeile->addWidget(bild);
        zeile->addSpacing(3);
    } else {
        zeile->addSpacing(1);
    }
    zeile->addWidget(titel_lbl, 1);

    // The title bar 1 pixel inside the border, the content 2 pixels.
    auto* oben = new QHBoxLayout;
    oben->setContentsMargins(1, 1, 1, 1);
    oben->addWidget(titelleiste);
    auto* unten = new QHBoxLayout;
    unten->setContentsMargins(2, 2, 2, 2);
    unten->addWidget(inhalt);
    spalte->addLayout(oben);
    spalte->addLayout(unten, 1);
}

void Fenster::set_titel(const QString& titel) {
    titel_lbl->setText(titel);
}

// ---- Statusleiste ---------------------------------------------------------------------------

Statusleiste::Statusleiste(QWidget* master, const std::vector<std::pair<QString, int>>& felder)
    : QFrame(master) {
    hintergrund(this, FACE);
    auto* zeile = new QHBoxLayout(this);
    // No margin on the left, 2 pixels elsewhere and 2 between fields.
    zeile->setContentsMargins(0, 2, 2, 2);
    zeile->setSpacing(2);
    for (const auto& [key, breite] : felder) {
        auto* feld = new QLabel(this);
        feld->setObjectName(key);
        feld->setFrameStyle(MODERN ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
        feld->setLineWidth(1);
        // 1 pixel around the text, 4 on the left.
        feld->setMargin(1);
        feld->setIndent(3);
        feld->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (breite > 0) {
            // Text width, plus 4 pixels of margin and indent on each side, plus the frame on each
            // side. For 10 characters at 7 pixels in a classic field with a 1-pixel frame: 70 + 8
            // + 2 = 80. A modern field has no frame, so that term is 0.
            feld->setFixedWidth(zeichenbreite(feld, breite) + 2 * 4 + 2 * feld->frameWidth());
            zeile->addWidget(feld);
        } else {
            // The Ignored policy keeps a long text from widening the bar. Several fields of width
            // 0 share the rest equally.
            feld->setMinimumWidth(0);
            feld->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            zeile->addWidget(feld, 1);
        }
        // A repeated key replaces the entry, so set and feld reach only the last field of that
        // key; the earlier fields are still shown.
        felder_.insert(key, feld);
    }
}

void Statusleiste::set(const QString& key, const QString& text) {
    // An unknown key gives null, and nothing changes.
    if (QLabel* feld = felder_.value(key)) feld->setText(text);
}

QLabel* Statusleiste::feld(const QString& key) const {
    return felder_.value(key);
}

// ---- knopf ----------------------------------------------------------------------------------

QPushButton* knopf(QWidget* master, const QString& text, std::function<void()> command,
                   const QPixmap& icon, int breite) {
    auto* knopf = new QPushButton(text, master);
    // Enter in a dialog then triggers this button only if it is made the default.
    knopf->setAutoDefault(false);
    if (!icon.isNull()) {
        knopf->setIcon(QIcon(icon));
        // The icon is shown at its logical size, so a picture drawn for a high device pixel ratio
        // is not enlarged.
        knopf->setIconSize(icon.deviceIndependentSize().toSize());
    }
    if (breite > 0) {
        // The content width plus padding and border as the design draws them.
        const int rand = MODERN ? 1 : 2;
        int innen = icon.isNull() ? zeichenbreite(knopf, breite) : breite;
        // A longer text widens the button: a label is never cut.
        const int schrift = knopf->fontMetrics().horizontalAdvance(text) + 2;
        // With an icon the content is icon, 4-pixel gap and text. For a 16-pixel icon, a 40-pixel
        // text and breite 50 in classic: innen = max(50, 16 + 4 + 42) = 62, and the width is 62 +
        // 12 + 4 = 78.
        innen = std::max(innen, icon.isNull() ? schrift : knopf->iconSize().width() + 4 + schrift);
        const int padx = icon.isNull() ? 8 : 6;
        knopf->setFixedWidth(innen + 2 * padx + 2 * rand);
    }
    // The button is the context object, so the connection ends when the button is deleted.
    if (command) QObject::connect(knopf, &QPushButton::clicked, knopf, std::move(command));
    return knopf;
}

// ---- ToolbarButton --------------------------------------------------------------------------

namespace {

struct Masse {
    int rand;  // border width
    int padx;
    int pady;
};

// Modern draws no border but pads more; classic keeps 1 pixel for its relief.
Masse toolbar_masse(bool modern) {
    return modern ? Masse{0, 8, 4} : Masse{1, 6, 2};
}

}  // namespace

ToolbarButton::ToolbarButton(QWidget* master, const QString& text, const QPixmap& icon,
                             std::function<void()> command, const QString& tooltip)
    : QToolButton(master) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setText(text);
    setIcon(QIcon(icon));
    setIconSize(icon.deviceIndependentSize().toSize());
    setFont(FONT());
    setAttribute(Qt::WA_Hover);  // repaint when the pointer enters and leaves
    setProperty("kelvaro_modern", MODERN);
    if (command) connect(this, &QToolButton::clicked, this, std::move(command));
    if (!tooltip.isEmpty()) new Tooltip(this, tooltip);
}

// The width is the larger of icon and text, and the height is the icon above one text line. For a
// classic 32-pixel icon, a 50-pixel text and a 15-pixel font: 50 + 14 = 64 wide and 47 + 6 = 53
// high.
QSize ToolbarButton::sizeHint() const {
    const Masse m = toolbar_masse(property("kelvaro_modern").toBool());
    const QFontMetrics fm(font());
    const int breite = std::max(iconSize().width(), fm.horizontalAdvance(text()));
    const int hoehe = iconSize().height() + fm.height();
    return {breite + 2 * (m.padx + m.rand), hoehe + 2 * (m.pady + m.rand)};
}

// Equal to the hint, so no layout squeezes the button below it.
QSize ToolbarButton::minimumSizeHint() const {
    return sizeHint();
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    const bool modern = property("kelvaro_modern").toBool();
    const Masse m = toolbar_masse(modern);
    const bool gedrueckt = isDown();
    const bool drueber = underMouse() && isEnabled();
    QPainter maler(this);
    QColor flaeche = FACE;
    // Modern shows pressed and hover by the face colour. Classic keeps FACE and draws a 1-pixel
    // relief, sunken while pressed.
    if (modern && gedrueckt)
        flaeche = SEL_BG;
    else if (modern && drueber)
        flaeche = LIGHT;
    maler.fillRect(rect(), flaeche);
    if (!modern && (gedrueckt || drueber)) relief_1px(maler, rect(), gedrueckt);

    const QRect innen =
        rect().adjusted(m.rand + m.padx, m.rand + m.pady, -m.rand - m.padx, -m.rand - m.pady);
    // The picture for the device pixels painted on, which the icon holds for the screen's ratio.
    const QPixmap bild = icon().pixmap(iconSize(), maler.deviceTransform().m11(),
                                       isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
    const QSize bildgroesse = bild.deviceIndependentSize().toSize();
    // The picture is centred horizontally at the top, and the text goes in the area below the
    // icon's height.
    maler.drawPixmap(innen.left() + (innen.width() - bildgroesse.width()) / 2, innen.top(), bild);
    const QRect textfeld(innen.left(), innen.top() + iconSize().height(), innen.width(),
                         innen.height() - iconSize().height());
    // The enabled flag lets the style draw greyed text for a disabled button.
    style()->drawItemText(&maler, textfeld, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                          palette(), isEnabled(), text(), QPalette::ButtonText);
}

// ---- Tooltip --------------------------------------------------------------------------------

Tooltip::Tooltip(QWidget* widget, const QString& text)
    : QObject(widget), widget_(widget), text_(text), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setInterval(600);
    connect(&timer_, &QTimer::timeout, this, &Tooltip::zeigen);
    // The tooltip is a child of the widget, so it is deleted with it.
    widget->installEventFilter(this);
}

bool Tooltip::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt != widget_) return false;
    switch (ereignis->type()) {
        case QEvent::Enter:
            // Every Enter starts the 600 ms wait again.
            timer_.start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Hide:
            // Also stops a pending timer, so no tip appears after the pointer has left.
            verbergen();
            break;
        default:
            break;
    }
    return false;  // the widget's own handling stays
}

void Tooltip::zeigen() {
    // Any earlier tip is removed first, so at most one exists per Tooltip.
    verbergen();
    // The ToolTip flag makes it a top-level window; as the widget's child it is deleted with the
    // widget.
    auto* tip = new QLabel(text_, widget_, Qt::ToolTip | Qt::FramelessWindowHint);
    tip->setObjectName(QStringLiteral("tooltip"));
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setFont(QApplication::font());
    tip->setIndent(0);  // a framed label would indent its text by half an x
    tip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %2;"
                                      " padding: 1px 4px; }")
                           .arg(INFO_BG.name(), DARK.name()));
    tip->adjustSize();
    // The widget's bottom-left corner in screen coordinates, moved 10 pixels right and 4 down.
    tip->move(widget_->mapToGlobal(QPoint(0, widget_->height())) + QPoint(10, 4));
    tip->show();
    fenster_ = tip;
}

void Tooltip::verbergen() {
    timer_.stop();
    // If the tip was already deleted elsewhere, the QPointer is null and delete does nothing.
    delete fenster_.data();
    fenster_ = nullptr;
}

// ---- trenner, gruppe ------------------------------------------------------------------------

void bildrahmen(QFrame* bild) {
    bild->setObjectName(QStringLiteral("bild"));
    bild->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bild->setLineWidth(2);
    bild->setAutoFillBackground(true);
    QPalette p = bild->palette();
    p.setColor(QPalette::Window, TEAL);
    bild->setPalette(p);
}

QFrame* trenner(QWidget* master, bool vertikal) {
    return new Trennlinie(master, vertikal);
}

QGroupBox* gruppe(QWidget* master, const QString& titel) {
    return new Gruppe(master, titel);
}

// ---- scroll_tree ----------------------------------------------------------------------------

std::pair<Sunken*, QTreeView*> scroll_tree(QWidget* master) {
    auto* rahmen = new Sunken(master);
    rahmen->setBackgroundRole(QPalette::Base);  // white, without handing white to the children
    rahmen->setAutoFillBackground(true);
    auto* gitter = new QGridLayout(rahmen);
    gitter->setContentsMargins(0, 0, 0, 0);
    gitter->setSpacing(0);

    // The view's own scroll bars sit right of and below the rows, always shown.
    auto* tree = new QTreeView(rahmen);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Filled with Base, so the square between the two scroll bars matches the rows.
    auto* ecke = new QWidget(tree);
    ecke->setBackgroundRole(QPalette::Base);
    ecke->setAutoFillBackground(true);
    tree->setCornerWidget(ecke);
    tree->setItemDelegate(new Zeilenhoehe(tree));
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(false);
    tree->setFont(FONT());
    QPalette p = tree->palette();
    // Both groups are set, so a selection keeps its colours when the window loses focus. The
    // disabled group keeps its own values.
    for (auto gruppe : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(gruppe, QPalette::Base, WHITE);
        p.setColor(gruppe, QPalette::Highlight, SEL_BG);
        p.setColor(gruppe, QPalette::HighlightedText, SEL_FG);
    }
    tree->setPalette(p);
    gitter->addWidget(tree, 0, 0);
    gitter->setRowStretch(0, 1);
    gitter->setColumnStretch(0, 1);
    return {rahmen, tree};
}

// Fills the option as the view does for a text-only item, so the style adds the same padding it
// uses when sizing a row.
int zellbreite(const QTreeView* tree, const QString& text, const QFont& schrift) {
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.font = schrift;
    option.fontMetrics = QFontMetrics(schrift);
    return tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), tree).width();
}

// ---- auto_breite ----------------------------------------------------------------------------

std::function<void()> auto_breite(QTreeView* tree, std::map<int, double> flex, int reserve) {
    // The columns are sized here; a stretching last section would undo it.
    tree->header()->setStretchLastSection(false);
    QPointer<QTreeView> ziel(tree);
    auto anpassen = [ziel, flex = std::move(flex), reserve]() {
        // Once the table is deleted, a call through the returned function does nothing.
        if (!ziel) return;
        const int verfuegbar = ziel->viewport()->width() - reserve;
        if (verfuegbar < 50) return;  // not laid out yet
        QHeaderView* kopf = ziel->header();
        int fest = 0;
        double anteile = 0;
        // Sums the widths of the visible columns that are not in `flex`.
        for (int spalte = 0; spalte < kopf->count(); ++spalte) {
            if (kopf->isSectionHidden(spalte)) continue;
            if (!flex.contains(spalte)) fest += kopf->sectionSize(spalte);
        }
        // Every entry of `flex` counts toward the total.
        for (const auto& [spalte, anteil] : flex) anteile += anteil;
        // A total share of 0 or less would divide by zero below, so nothing is resized.
        if (anteile <= 0) return;
        const int rest = std::max(0, verfuegbar - fest);
        for (const auto& [spalte, anteil] : flex) {
            // For rest 400 and flex {1: 1, 2: 3}: 100 and 300. The cast truncates, so a pixel may
            // be left over per column, and the minimum section size can push the sum past rest.
            const int breite = static_cast<int>(rest * anteil / anteile);
            kopf->resizeSection(spalte, std::max(kopf->minimumSectionSize(), breite));
        }
    };
    // The viewport is resized after the view, so its width is the new one when this runs.
    tree->viewport()->installEventFilter(new BreitenWaechter(tree->viewport(), anpassen));
    // The same operation that runs on resize, for callers to run after they change columns.
    return anpassen;
}

}  // namespace kelvaro::gui
