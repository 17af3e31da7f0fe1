#include <kelvaro/gui/dialog.h>

#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/win32.h>
#include <kelvaro/gui/win95.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvaro::gui {

namespace {

bool SCHLIESST = false;

// While a list opened inside a dialog is shown (the list of a drop-down, a context menu), Escape
// and Return belong to it: Escape closes only the list, Return picks its entry. The dialog's own
// keys are shortcuts, matched before the key is delivered; the list is asked first whether it
// takes the key (a drop-down closes itself right there, without claiming the key), and then the
// key counts as taken, so that no shortcut of the dialog acts on it as well.
class ListeZuerst final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* ereignis) override {
        if (ereignis->type() != QEvent::ShortcutOverride || weiter_) return false;
        const int taste = static_cast<QKeyEvent*>(ereignis)->key();
        if (taste != Qt::Key_Escape && taste != Qt::Key_Return && taste != Qt::Key_Enter)
            return false;
        QWidget* liste = QApplication::activePopupWidget();
        if (!liste || !liste->parentWidget() ||
            !qobject_cast<const Dialog*>(liste->parentWidget()->window()))
            return false;
        // Keys reach an open list through its focus widget, wherever the system sent them.
        QWidget* ziel = liste->focusWidget() ? liste->focusWidget() : liste;
        weiter_ = true;
        QCoreApplication::sendEvent(ziel, ereignis);
        weiter_ = false;
        ereignis->accept();
        return true;
    }

  private:
    bool weiter_ = false;
};

void liste_zuerst_einrichten() {
    static QPointer<ListeZuerst> filter;
    if (filter || !qApp) return;
    filter = new ListeZuerst(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace

bool schliesst() {
    return SCHLIESST;
}

void schliesst_setzen(bool an) {
    SCHLIESST = an;
}

QPoint platzierung(const QRect& aufrufer, const QSize& groesse) {
    const int x = aufrufer.left() + std::max(0, (aufrufer.width() - groesse.width()) / 2);
    const int y = aufrufer.top() + std::max(0, (aufrufer.height() - groesse.height()) / 3);
    return {std::max(0, x), std::max(0, y)};
}

QRect in_bildschirm(const QRect& fenster, const QRect& verfuegbar) {
    const QSize groesse = fenster.size().boundedTo(verfuegbar.size());
    const int x = std::clamp(fenster.left(), verfuegbar.left(),
                             verfuegbar.left() + verfuegbar.width() - groesse.width());
    const int y = std::clamp(fenster.top(), verfuegbar.top(),
                             verfuegbar.top() + verfuegbar.height() - groesse.height());
    return {QPoint(x, y), groesse};
}

QRect verfuegbarer_bereich(const QWidget* aufrufer) {
    QScreen* bildschirm =
        aufrufer ? QGuiApplication::screenAt(aufrufer->geometry().center()) : nullptr;
    if (!bildschirm) bildschirm = QGuiApplication::primaryScreen();
    return bildschirm ? bildschirm->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
}

Dialog::Dialog(QWidget* master, const QString& titel, bool resizable)
    : QWidget(master, KLASSISCH ? Qt::Window | Qt::FramelessWindowHint : Qt::Dialog),
      aufrufer_(master ? master->window() : nullptr),
      resizable_(resizable) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(titel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, FACE);
    setPalette(p);
    if (aufrufer_ && !aufrufer_->windowIcon().isNull()) setWindowIcon(aufrufer_->windowIcon());

    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(0);
    if (KLASSISCH) {
        // A raised border of 2 pixels and 2 pixels inside it, then the title bar.
        layout_->setContentsMargins(4, 4, 4, 4);
        titelleiste_ = new Titelleiste(this, this, titel, {}, {QStringLiteral("close")},
                                       [this] { abbrechen(); });
        layout_->addWidget(titelleiste_);
    } else {
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    if (!resizable_) layout_->setSizeConstraint(QLayout::SetFixedSize);
    if (resizable_ && KLASSISCH) {
        griff_ = new QSizeGrip(this);
        griff_->setObjectName(QStringLiteral("groessengriff"));
    }

    liste_zuerst_einrichten();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { abbrechen(); });
}

Dialog::~Dialog() = default;

void Dialog::zeigen_und_warten(QWidget* fokus) {
    if (!anzeigen(fokus)) return;
    QPointer<Dialog> selbst(this);
    QEventLoop schleife;
    connect(this, &QObject::destroyed, &schleife, &QEventLoop::quit);
    if (selbst && !zerstoert_) schleife.exec();
    // The dialog is gone (or going): nothing of it may be touched from here on.
}

bool Dialog::anzeigen(QWidget* fokus) {
    if (schliesst()) {
        zerstoert_ = true;
        deleteLater();
        return false;
    }
    adjustSize();
    // Every dialog fits the free area of its screen: a resizable one is made smaller (its content
    // scrolls or shrinks), a fixed one at least keeps its top left corner and its buttons in view
    // as far as they fit.
    const QRect verfuegbar = verfuegbarer_bereich(aufrufer_);
    if (resizable_) {
        setMinimumSize(sizeHint().boundedTo(verfuegbar.size()));
        resize(size().boundedTo(verfuegbar.size()));
    }
    // A box without a caller (the questions at start) stands in the middle of the primary screen.
    const QPoint lage = aufrufer_ ? platzierung(aufrufer_->geometry(), size())
                                  : verfuegbar.center() - rect().center();
    move(in_bildschirm(QRect(lage, size()), verfuegbar).topLeft());
    show();
    // The system's frame is known only now: the frame, too, must lie on the screen.
    const QRect rahmen = frameGeometry();
    const QRect innen = in_bildschirm(rahmen, verfuegbar);
    if (resizable_ && innen.size() != rahmen.size()) {
        const QSize kleiner = size() - (rahmen.size() - innen.size());
        setMinimumSize(minimumSize().boundedTo(kleiner));
        resize(kleiner);
    }
    if (innen.topLeft() != rahmen.topLeft()) move(innen.topLeft());
    if (KLASSISCH && win32::taskleisteneintrag(this)) {
        // The taskbar notices a changed style only when the window is shown.
        hide();
        show();
    }
    if (KLASSISCH) win32::besitzer_setzen(this, aufrufer_);
    sperre_ = std::make_unique<Sperre>(aufrufer_, this);
    raise();
    activateWindow();
    if (fokus)
        fokus->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    return true;
}

void Dialog::nach_vorn(bool blinken) {
    if (zerstoert_) return;
    raise();
    activateWindow();
    win32::nach_vorn(this);
    if (!blinken) return;
    QApplication::beep();
    win32::blinken(this);
    if (titelleiste_) titelleiste_->blinken();
}

void Dialog::destroy() {
    if (zerstoert_) return;
    zerstoert_ = true;
    sperre_.reset();
    hide();
    deleteLater();
    if (aufrufer_) {
        aufrufer_->activateWindow();
        aufrufer_->setFocus(Qt::OtherFocusReason);
    }
}

bool Dialog::box_vorn() {
    for (QWidget* w : sperrbereiche(this)) {
        if (!gesperrt(w)) continue;
        if (auto* vorn = dynamic_cast<NachVorn*>(oberstes())) vorn->nach_vorn(true);
        return true;
    }
    return false;
}

void Dialog::abbrechen() {
    // A dialog waiting for a box opened from it closes only after that box (its self-drawn close
    // button stays clickable while the box is open).
    if (box_vorn()) return;
    ergebnis_verwerfen();
    destroy();
}

QWidget* Dialog::knopfleiste(const std::vector<std::pair<QString, std::function<void()>>>& knoepfe,
                             int standard) {
    auto* leiste = new QWidget(this);
    auto* reihe = new QHBoxLayout(leiste);
    reihe->setContentsMargins(4, 0, 4, 0);
    reihe->setSpacing(8);
    for (std::size_t i = 0; i < knoepfe.size(); ++i) {
        QPushButton* k = knopf(leiste, knoepfe[i].first, knoepfe[i].second, {}, 10);
        k->setObjectName(QStringLiteral("knopf_%1").arg(i));
        if (static_cast<int>(i) == standard) k->setDefault(true);
        reihe->addWidget(k);
    }
    return leiste;
}

void Dialog::ok_abbrechen(std::function<void()> ok, int oben, int unten) {
    if (oben > 0) layout_->addSpacing(oben);
    layout_->addWidget(knopfleiste({{QStringLiteral("OK"), std::move(ok)},
                                    {QStringLiteral("Abbrechen"), [this] { abbrechen(); }}},
                                   0),
                       0, Qt::AlignHCenter);
    layout_->addSpacing(unten);
}

void Dialog::return_taste(std::function<void()> befehl) {
    for (auto taste : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* kurz = new QShortcut(QKeySequence(taste), this);
        kurz->setContext(Qt::WindowShortcut);
        connect(kurz, &QShortcut::activated, this, [this, befehl] {
            if (oberstes() == this) befehl();
        });
    }
}

void Dialog::closeEvent(QCloseEvent* ereignis) {
    ereignis->ignore();
    abbrechen();
}

void Dialog::resizeEvent(QResizeEvent* ereignis) {
    QWidget::resizeEvent(ereignis);
    if (!griff_) return;
    // In the bottom right corner, inside the border.
    griff_->resize(griff_->sizeHint());
    griff_->move(width() - griff_->width() - 4, height() - griff_->height() - 4);
    griff_->raise();
}

void Dialog::paintEvent(QPaintEvent* ereignis) {
    QWidget::paintEvent(ereignis);
    if (!KLASSISCH) return;
    QPainter maler(this);
    win_panel(maler, rect(), palette(), false);
}

}  // namespace kelvaro::gui
