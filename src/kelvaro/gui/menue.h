// Self-drawn menus: the main window's menu bar and the context menus. The system's menus are white
// on current Windows and do not switch to the neighbouring menu when the pointer moves along the
// bar, so both are drawn here in the active design.
//
// Popup: a drop-down or context menu in its own borderless popup window, built once with
// add_command/add_separator and opened any number of times. Keys: Up/Down mark rows (wrapping,
// skipping disabled ones), Return runs the marked row, Escape closes, Left/Right switch along the
// bar. A press outside closes it and is not passed on; so does switching to another program.
// A chosen command runs only after the menu window is gone, so it may open dialogs.
//
// Menueleiste: the bar of entry labels; an entry opens its Popup below it; with a menu open,
// moving the pointer onto another entry opens that one; Alt plus the underlined letter opens a
// menu from anywhere in the application, except while a modal dialog is open.
#pragma once

#include <QFrame>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QTimer;

namespace kelvaro::gui {

class Menueleiste;
class Menuefenster;
class Menuezeile;

// One record per add_command or add_separator, in insertion order.
struct Menueeintrag {
    enum class Art { befehl, trenner };
    enum class Zustand { normal, disabled };

    Art art = Art::befehl;
    QString label;
    std::function<void()> command;  // may be empty
    QString accelerator;            // shown right-aligned only; the key is bound elsewhere
    Zustand state = Zustand::normal;
};

class Popup : public QObject {
    Q_OBJECT
  public:
    using Zustand = Menueeintrag::Zustand;

    // `master`: the widget the menu belongs to (the root window for a context menu, the bar for a
    // bar menu); the chosen command is scheduled on it. The menu is a child of it.
    explicit Popup(QWidget* master);
    ~Popup() override;

    void add_command(const QString& label, std::function<void()> command = {},
                     const QString& accelerator = {}, Zustand state = Zustand::normal);
    void add_separator();

    // Opens the menu at the screen point as a context menu (no bar).
    void tk_popup(int x, int y);
    // Opens the menu at the screen point, moved into the screen; with `leiste` as that bar's menu.
    // An open menu is closed first.
    void oeffnen(int x, int y, Menueleiste* leiste = nullptr);
    // Closes the menu if it is open and tells its bar.
    void schliessen();

    bool offen() const { return !fenster_.isNull(); }
    QWidget* master() const { return master_; }
    const std::vector<Menueeintrag>& eintraege() const { return eintraege_; }
    // The menu's window while it is open, else null.
    QWidget* fenster() const;
    // The bar that opened the menu, null for a context menu.
    Menueleiste* leiste() const { return leiste_; }
    // Index of the marked row (separators are not rows), −1 for none.
    int aktiv() const { return aktiv_; }
    // While open: the row of the i-th command entry, else null.
    QWidget* zeile(int i) const;

  private:
    friend class Menueleiste;
    friend class Menuefenster;
    friend class Menuezeile;

    struct Zeile {
        int eintrag;  // index into eintraege_
        Menuezeile* widget;
    };

    bool _deaktiviert(int zeile) const;
    void _markieren(int zeile);
    void _schritt(int richtung);
    void _ausfuehren(int zeile);
    void _klick(const QPoint& global);
    void _bewegung(const QPoint& global);
    void _loslassen(const QPoint& global);
    void _taste(int taste);
    void _fokus_pruefen();
    bool _innen(const QPoint& global) const;
    int _zeile_bei(const QPoint& global) const;

    QWidget* master_;
    std::vector<Menueeintrag> eintraege_;
    QPointer<QWidget> fenster_;  // a Menuefenster
    std::vector<Zeile> zeilen_;
    int aktiv_ = -1;
    int unter_zeiger_ = -1;  // the row the pointer was last over, so entering a row marks it
    Menueleiste* leiste_ = nullptr;
    QTimer* fokuswache_ = nullptr;  // lives in the menu window
};

// One entry of the bar: its text with the mnemonic letter underlined, drawn by itself.
class Leisteneintrag : public QWidget {
    Q_OBJECT
  public:
    Leisteneintrag(Menueleiste* leiste, const QString& text, int underline);

    QString text() const { return text_; }
    int underline() const { return underline_; }
    Popup* popup() const { return popup_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* ereignis) override;
    void enterEvent(QEnterEvent* ereignis) override;
    void leaveEvent(QEvent* ereignis) override;
    void mousePressEvent(QMouseEvent* ereignis) override;

  private:
    friend class Menueleiste;

    Menueleiste* leiste_;
    QString text_;
    int underline_;
    Popup* popup_;
    bool ueber_ = false;  // the pointer is over the entry while no menu is open
};

class Menueleiste : public QFrame {
    Q_OBJECT
  public:
    // `master`: where the bar is placed (the caller places it); `root`: the application's main
    // window, which becomes the owner of the menu windows on Windows.
    Menueleiste(QWidget* master, QWidget* root);
    ~Menueleiste() override;

    // Adds an entry and returns its empty menu for the caller to fill. `underline`: index of the
    // mnemonic letter, −1 for none; Alt plus that letter then opens the menu application-wide.
    Popup& menue(const QString& label, int underline = 0);

    // The entry under the screen point, or null.
    Leisteneintrag* knopf_bei(const QPoint& global) const;
    // Opens the entry's menu below it, closing another open one; nothing while a modal window is
    // open.
    void oeffnen(Leisteneintrag* knopf);
    // Closes the open menu, if any.
    void schliessen();
    // Opens the neighbour (−1 left, +1 right, wrapping) of the open menu; nothing with none open.
    void nachbar(int richtung);

    QWidget* root() const { return root_; }
    // Entries in creation order, the order of the bar.
    const std::vector<Leisteneintrag*>& knoepfe() const { return knoepfe_; }
    Leisteneintrag* knopf(const QString& text) const;
    Leisteneintrag* offener_knopf() const { return offener_knopf_; }

  protected:
    void paintEvent(QPaintEvent* ereignis) override;

  private:
    friend class Popup;
    friend class Leisteneintrag;

    void _darstellen();
    void _klick(Leisteneintrag* knopf);
    void _alt(Leisteneintrag* knopf);
    void _geschlossen(Popup* popup);

    QWidget* root_;
    std::vector<Leisteneintrag*> knoepfe_;
    Leisteneintrag* offener_knopf_ = nullptr;
};

}  // namespace kelvaro::gui
