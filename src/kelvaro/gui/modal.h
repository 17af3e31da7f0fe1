// The modal lock: while a dialog is open, only the *content* of the window that opened it is
// locked; its title bar and border stay usable. Pressing a mouse button, turning the wheel,
// dragging or typing in locked content is cut off before any handler of the widget sees it, and
// brings the topmost dialog forward (a press also makes it flash). Hover, enter, leave, focus and
// painting pass, so hover effects and tooltips keep working. Locks are counted per widget of the
// lock area, so two dialogs may lock the same window: it stays locked until the last one closes.
// Also the stack of open modal windows, which the main window, the menus and Alt+F4 ask.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kelvaro::gui {

// A window whose lock area is not all of its children: the main frame gives only its content, so
// its self-drawn title bar and border stay usable.
class Sperrbereich {
  public:
    virtual ~Sperrbereich() = default;
    virtual QList<QWidget*> sperrbereich() const = 0;
};

// A modal window that can be brought to the front when the user touches locked content.
class NachVorn {
  public:
    virtual ~NachVorn() = default;
    virtual void nach_vorn(bool blinken) = 0;
};

// A window the user can cancel (dialogs, the tour bubble): Escape, its close button and Alt+F4
// call abbrechen.
class Abbrechbar {
  public:
    virtual ~Abbrechbar() = default;
    virtual void abbrechen() = 0;
};

// Widgets with this property set to true (a dialog's self-drawn title bar) are left out of their
// window's lock area.
inline constexpr char TITELLEISTE_EIGENSCHAFT[] = "kelvaro_titelleiste";

// The topmost modal window that still exists, or null; dead entries are dropped on the way.
QWidget* oberstes();
// True while any modal window is open.
bool offen();
// The widgets to lock in `fenster`: its Sperrbereich if it offers one, else its direct child
// widgets except windows of their own and a self-drawn title bar.
QList<QWidget*> sperrbereiche(QWidget* fenster);
// True if the widget lies in a locked area (it or an ancestor below its window is locked).
bool gesperrt(const QWidget* widget);

// Locks the content of `fenster` for `dialog` and puts `dialog` on the modal stack; the
// destructor (or aufheben) releases it. A widget destroyed meanwhile does not disturb the release.
class Sperre {
  public:
    Sperre(QWidget* fenster, QWidget* dialog);
    ~Sperre();
    Sperre(const Sperre&) = delete;
    Sperre& operator=(const Sperre&) = delete;

    // Releases the lock and takes the dialog off the stack wherever it stands. Twice is harmless.
    void aufheben();

  private:
    QList<QPointer<QWidget>> widgets_;
    QPointer<QWidget> dialog_;
    bool aktiv_ = true;
};

}  // namespace kelvaro::gui
