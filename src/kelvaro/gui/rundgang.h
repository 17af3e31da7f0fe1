// The program tour: a walk through the main window in steps. Each step frames one element of the
// window in red and shows a yellow speech bubble beside it with a title, a text and buttons to go
// on, go back or stop. While the tour runs, the main window's content is locked and the bubble is
// the topmost modal window; on Windows the main window is also disabled with the bubble as its
// modal popup, so that the taskbar and Alt+Tab bring the bubble forward with it.
#pragma once

#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/win32.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvaro::gui {

class App;

struct RundgangSchritt {
    // The element to frame, looked up when the step is shown; null (or a hidden element) gets the
    // bubble in the middle of the main window without a frame.
    std::function<QWidget*()> ziel;
    QString titel;
    QString text;
};

// The eleven steps over the main window: title bar, tool bar, both panels, the button
// "Prozent...", the status bar, the search field and the "?" menu.
std::vector<RundgangSchritt> rundgang_schritte(App& app);

// ---- pure computations (screen pixels) ----------------------------------------------------------

// The four red bars around `ziel`, `dicke` pixels thick: top, bottom, left, right; each at least
// 1 × 1.
std::array<QRect, 4> markierung_rechnen(const QRect& ziel, int dicke = 3);

// Where a bubble of size `blase` stands for `ziel` in the main window's area `bereich`: below the
// target (12 pixels apart) if it fits, else above it if its top stays in the area, else 40 pixels
// right of and below the target's top left corner; then kept 8 pixels inside the area, the right
// and bottom limits winning when the area is too small. Without a target it stands in the middle.
QPoint blasen_position(const std::optional<QRect>& ziel, const QSize& blase, const QRect& bereich);

class Rundgang : public QObject {
    Q_OBJECT
  public:
    // Starts the tour and shows step 0 at once. The tour is a child of the main window and ends
    // with it; the owner keeps it until it starts another one.
    Rundgang(QWidget* hauptfenster, std::vector<RundgangSchritt> schritte);
    ~Rundgang() override;

    // The next step; on the last step ends the tour. Nothing once the tour has ended.
    void weiter();
    // The previous step; nothing on the first.
    void zurueck();
    // Ends at once: the main window is enabled again first, then the lock goes and the bubble and
    // the frame vanish (deleted on the next turn of the event loop). Twice is harmless.
    void beenden();

    bool laeuft() const { return laeuft_; }
    // The step shown, from 0.
    int nr() const { return nr_; }
    int anzahl() const { return static_cast<int>(schritte_.size()); }
    // The bubble window while shown, else null.
    QWidget* blase() const;
    // The four red frame windows of the current step (none when the target was missing).
    QList<QWidget*> markierung() const;

  private:
    // The windows of one step.
    struct Anzeige {
        QPointer<QWidget> blase;
        std::array<QPointer<QWidget>, 4> rahmen;
        std::unique_ptr<Sperre> sperre;
    };

    void zeigen(int n);
    // The main window's area, limited to the screen it stands on.
    QRect bereich() const;
    void markieren(Anzeige& neu, const QRect& ziel);
    static void entfernen(Anzeige& alt);

    QPointer<QWidget> hauptfenster_;
    std::vector<RundgangSchritt> schritte_;
    int nr_ = 0;
    bool laeuft_ = true;
    Anzeige aktuell_;
    std::unique_ptr<win32::Modal> modal_;
};

}  // namespace kelvaro::gui
