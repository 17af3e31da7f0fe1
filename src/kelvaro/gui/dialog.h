// The base of every dialog window. A dialog is modal in this program's sense: while it is shown,
// the content of the window that opened it is locked, but that window's title bar and border stay
// usable. The caller stops in `zeigen` (a nested event loop on the one thread) until the dialog is
// gone and then gets the dialog's result. In the win95 design the dialog draws its own navy title
// bar and border; in the modern design it has the system's frame and is transient for its caller.
//
// Escape cancels the dialog and Return runs its default command, except while a list opened inside
// it is shown (a drop-down's list): then both keys act on the list only.
//
// Dialogs are always created with `new` and a master widget; they delete themselves when closed.
// Nothing may touch a dialog after its `zeigen` has returned.
#pragma once

#include <kelvaro/gui/modal.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace kelvaro::gui {

class Titelleiste;

// The closing mark: set once the program has begun to shut down. While it is set no dialog opens:
// one asked to show itself reports at once that it was cancelled.
bool schliesst();
void schliesst_setzen(bool an);

// Where a dialog of size `groesse` stands over a caller at `aufrufer` (screen pixels): centred
// horizontally, at a third of the free height, aligned with the caller's left or top edge when it
// is larger, never at negative coordinates.
QPoint platzierung(const QRect& aufrufer, const QSize& groesse);

// A window rectangle moved (and, where it is larger, cut down) so that it lies wholly inside
// `verfuegbar`, the free area of a screen (without task bar and docks).
QRect in_bildschirm(const QRect& fenster, const QRect& verfuegbar);

// The free area of the screen a window over `aufrufer` opens on: the screen under the caller's
// centre, else the primary screen (also without a caller).
QRect verfuegbarer_bereich(const QWidget* aufrufer);

class Dialog : public QWidget, public NachVorn, public Abbrechbar {
    Q_OBJECT
  public:
    Dialog(QWidget* master, const QString& titel, bool resizable = false);
    ~Dialog() override;

    // Raises the dialog and forces the focus into it; with `blinken` also rings the bell and
    // flashes it (its self-drawn title bar blinks). Called by the modal lock.
    void nach_vorn(bool blinken = false) override;

    // Releases the lock, closes the window (deleted on the next turn of the event loop, which
    // ends the wait in zeigen) and gives the focus back to the caller. Twice is harmless.
    void destroy();

    // Cancels: no result, then destroy. Escape, the close button and the window system's close
    // request call it. Subclasses may ask first or store a state before closing. While a dialog
    // opened from this one is still open, that one is brought forward instead.
    void abbrechen() override;

    // The self-drawn title bar (win95 design), else null.
    Titelleiste* titelleiste() const { return titelleiste_; }

    // A row of buttons (text, command), each 10 characters wide with 4 pixels on either side; the
    // one at `standard` gets the default-button ring. Not placed; binds no keys.
    QWidget* knopfleiste(const std::vector<std::pair<QString, std::function<void()>>>& knoepfe,
                         int standard = 0);

    // Places the row "OK" (default, runs `ok`) and "Abbrechen" centred at the bottom, with `oben`
    // and `unten` pixels of space around it. Binds no keys.
    void ok_abbrechen(std::function<void()> ok, int oben = 12, int unten = 12);
    // The layout below the title bar that subclasses fill.
    QVBoxLayout* hauptlayout() const { return layout_; }

    // Return and Enter anywhere in the dialog run `befehl`, but only while no box opened from it
    // is open: a shortcut fires before the modal lock sees the key.
    void return_taste(std::function<void()> befehl);

  protected:
    // Shows the dialog placed over its caller, locks the caller's content and waits until the
    // dialog is gone; `fokus` gets the keyboard focus (else the dialog). Does not show it at all
    // while the program shuts down. `this` must not be touched after it returns.
    void zeigen_und_warten(QWidget* fokus);
    // The first half of zeigen_und_warten without the wait, for a dialog that stays open beside
    // running work (a progress window). False (and the dialog deleted) while the program shuts
    // down.
    bool anzeigen(QWidget* fokus = nullptr);

    // Forgets the result (called by abbrechen before the dialog closes).
    virtual void ergebnis_verwerfen() {}

    // While a box opened from this dialog is still open, brings that box forward and gives true:
    // this dialog's code is still running below the box's wait, so it must not close yet.
    bool box_vorn();

    void closeEvent(QCloseEvent* ereignis) override;
    void paintEvent(QPaintEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;

  private:
    QPointer<QWidget> aufrufer_;
    Titelleiste* titelleiste_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    // The corner to pull a resizable dialog larger by (win95 design: no system frame to pull).
    QWidget* griff_ = nullptr;
    std::unique_ptr<Sperre> sperre_;
    bool resizable_;
    bool zerstoert_ = false;
};

// A dialog with a result of type T: `zeigen` returns it, or nothing when cancelled.
template <class T>
class ErgebnisDialog : public Dialog {
  public:
    using Dialog::Dialog;

    virtual std::optional<T> zeigen(QWidget* fokus = nullptr) {
        // The result lives outside the dialog, which is gone when the wait ends.
        auto ergebnis = ergebnis_;
        zeigen_und_warten(fokus);
        return *ergebnis;
    }

  protected:
    // Sets the result and closes the dialog.
    void fertig(T wert) {
        *ergebnis_ = std::move(wert);
        destroy();
    }

    void ergebnis_verwerfen() override { ergebnis_->reset(); }

  private:
    std::shared_ptr<std::optional<T>> ergebnis_ = std::make_shared<std::optional<T>>();
};

}  // namespace kelvaro::gui
