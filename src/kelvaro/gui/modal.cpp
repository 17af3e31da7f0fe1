// The modal lock as one application event filter over a count of locks per widget.
#include <kelvaro/gui/modal.h>

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMouseEvent>

namespace kelvaro::gui {

namespace {

// Each entry is a QPointer, so a destroyed dialog turns into null instead of dangling; oberstes
// and aufheben drop those null entries.
QList<QPointer<QWidget>>& stapel() {
    static QList<QPointer<QWidget>> s;
    return s;
}

// How many locks each widget of a lock area carries.
QHash<const QWidget*, int>& zaehler() {
    static QHash<const QWidget*, int> z;
    return z;
}

// Cuts off the swallowed events on locked widgets and brings the topmost dialog forward.
class Filter : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Hover, enter, leave, focus and paint events hit the default branch and pass. A plain mouse
    // move passes too, and only a move with the left button held counts as input, so dragging is
    // cut off.
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        bool blinken = false;
        switch (ereignis->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::ContextMenu:
                blinken = true;
                break;
            case QEvent::MouseMove:
                if (!(static_cast<QMouseEvent*>(ereignis)->buttons() & Qt::LeftButton))
                    return false;
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
                break;
            default:
                return false;
        }
        // The lock check runs only after the type filter, so the parent walk in gesperrt is
        // skipped for most events.
        if (!objekt->isWidgetType() || !gesperrt(static_cast<QWidget*>(objekt))) return false;
        // Only a press, double click or context menu request makes the dialog flash; releases,
        // keys and wheel merely bring it forward.
        if (auto* dialog = dynamic_cast<NachVorn*>(oberstes())) dialog->nach_vorn(blinken);
        return true;
    }
};

void filter_einrichten() {
    // The filter is created once and owned by the application; without an application nothing is
    // installed and no event is ever cut off.
    static QPointer<Filter> filter;
    if (filter || !qApp) return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}

void sperren(QWidget* w, QList<QPointer<QWidget>>& gesperrte) {
    // The destroyed handler is connected on a widget's first lock and removes its count when it
    // dies, so a dead pointer cannot keep an entry in the table.
    if (!zaehler().contains(w))
        QObject::connect(w, &QObject::destroyed, [w] { zaehler().remove(w); });
    ++zaehler()[w];
    gesperrte.append(w);
}

}  // namespace

QWidget* oberstes() {
    auto& s = stapel();
    // Dead entries on top are popped for good, so later calls do not meet them again.
    while (!s.isEmpty()) {
        if (QWidget* w = s.last()) return w;
        s.removeLast();
    }
    return nullptr;
}

bool offen() {
    return oberstes() != nullptr;
}

QList<QWidget*> sperrbereiche(QWidget* fenster) {
    if (auto* eigen = dynamic_cast<Sperrbereich*>(fenster)) return eigen->sperrbereich();
    QList<QWidget*> bereich;
    for (QWidget* kind : fenster->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!kind->isWindow() && !kind->property(TITELLEISTE_EIGENSCHAFT).toBool())
            bereich.append(kind);
    return bereich;
}

bool gesperrt(const QWidget* widget) {
    const auto& z = zaehler();
    // With no locks at all, the check ends without walking the parents.
    if (z.isEmpty()) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // The walk stops at the first window, so a dialog parented to the locked window is not
        // locked itself.
        if (w->isWindow()) return false;
        if (z.value(w) > 0) return true;
    }
    return false;
}

Sperre::Sperre(QWidget* fenster, QWidget* dialog) : dialog_(dialog) {
    filter_einrichten();
    // With a null window nothing is locked, but the dialog still goes on the stack.
    if (fenster)
        for (QWidget* w : sperrbereiche(fenster)) sperren(w, widgets_);
    stapel().append(dialog_);
}

Sperre::~Sperre() {
    aufheben();
}

void Sperre::aufheben() {
    if (!aktiv_) return;
    aktiv_ = false;
    auto& z = zaehler();
    for (const auto& w : widgets_) {
        if (!w) continue;
        auto it = z.find(w.data());
        // A count reaching zero erases the entry, keeping the empty-table fast path in gesperrt
        // reachable.
        if (it != z.end() && --it.value() <= 0) z.erase(it);
    }
    widgets_.clear();
    auto& s = stapel();
    // Walking from the end keeps the indices valid while removing. Null entries go as well,
    // whatever dialog they belonged to.
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (s[i] == dialog_ || !s[i]) s.removeAt(i);
}

}  // namespace kelvaro::gui
