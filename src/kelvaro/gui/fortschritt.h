// Long work over several files on the one thread: the busy cursor while it runs, and past a
// second a small progress window whose "Abbrechen" stops the work after the file in hand.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace kelvaro::gui {

// The busy (watch) cursor for the whole program from construction to destruction, on every path
// out of the work; the display is updated once so that the cursor shows.
class Beschaeftigt {
  public:
    Beschaeftigt();
    ~Beschaeftigt();
    Beschaeftigt(const Beschaeftigt&) = delete;
    Beschaeftigt& operator=(const Beschaeftigt&) = delete;
};

class Fortschritt {
  public:
    // How long the work runs before the window appears; tests set 0.
    static inline int verzoegerung_ms = 1000;

    // Work on `anzahl` files for `master`, under the window title `titel`. With one file no window
    // ever appears.
    Fortschritt(QWidget* master, QString titel, int anzahl);
    ~Fortschritt();
    Fortschritt(const Fortschritt&) = delete;
    Fortschritt& operator=(const Fortschritt&) = delete;

    // Called before file `nummer` (0-based) named `name`: shows the window once the delay has
    // passed and lets it react. While the window is not shown, user input waits.
    void schritt(int nummer, const QString& name);
    // True once the user asked to stop.
    bool abgebrochen() const { return *abbruch_; }
    // The parent for a question asked during the work: the progress window when it is shown,
    // else the master.
    QWidget* eltern() const;
    // The window, while shown (for tests).
    QWidget* fenster() const;

  private:
    class Fenster;
    QPointer<QWidget> master_;
    QString titel_;
    int anzahl_;
    QElapsedTimer uhr_;
    std::shared_ptr<bool> abbruch_ = std::make_shared<bool>(false);
    QPointer<Fenster> fenster_;
};

}  // namespace kelvaro::gui
