/*
 * Implements the busy cursor and the delayed progress window for work done on the GUI thread.
 * Fortschritt is driven by repeated schritt() calls: each one either creates the Fenster once the
 * delay has passed, or just pumps events. Fortschritt and its Fenster share one heap flag. The
 * window's "Abbrechen" sets it and abgebrochen() reads it, so it stays readable after the window
 * is gone.
 */
#include <kelvaro/gui/fortschritt.h>

#include <kelvaro/gui/dialog.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kelvaro::gui {

Beschaeftigt::Beschaeftigt() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Pumps pending events without user input, so the cursor change reaches the screen without
    // letting clicks through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Beschaeftigt::~Beschaeftigt() {
    QApplication::restoreOverrideCursor();
}

class Fortschritt::Fenster : public Dialog {
  public:
    using Dialog::anzeigen;
    Fenster(QWidget* master, const QString& titel, int anzahl, std::shared_ptr<bool> abbruch)
        : Dialog(master, titel), abbruch_(std::move(abbruch)) {
        auto* rand = new QVBoxLayout;
        rand->setContentsMargins(12, 12, 12, 8);
        rand->setSpacing(8);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("fortschritt_text"));
        text_->setMinimumWidth(360);
        rand->addWidget(text_);
        balken_ = new QProgressBar(this);
        balken_->setRange(0, anzahl);
        balken_->setTextVisible(false);
        balken_->setFixedHeight(16);
        rand->addWidget(balken_);
        hauptlayout()->addLayout(rand);
        hauptlayout()->addWidget(
            knopfleiste({{QStringLiteral("Abbrechen"), [this] { abbrechen(); }}}), 0,
            Qt::AlignHCenter);
        hauptlayout()->addSpacing(8);
    }

    void zeigen(int nummer, int anzahl, const QString& name) {
        balken_->setValue(nummer);
        // After a cancel the bar still advances, but the cancel notice in the text is not
        // overwritten.
        if (*abbruch_) return;
        // nummer is 0-based: nummer 0 of 3 shows "Datei 1 von 3".
        text_->setText(QStringLiteral("Datei %1 von %2: %3").arg(nummer + 1).arg(anzahl).arg(name));
    }

    // "Abbrechen", Escape and the close button: the work stops after the current file; the
    // window stays until the work has ended.
    void abbrechen() override {
        *abbruch_ = true;
        text_->setText(QStringLiteral("Wird nach der aktuellen Datei beendet …"));
    }

  private:
    std::shared_ptr<bool> abbruch_;
    QLabel* text_ = nullptr;
    QProgressBar* balken_ = nullptr;
};

Fortschritt::Fortschritt(QWidget* master, QString titel, int anzahl)
    : master_(master), titel_(std::move(titel)), anzahl_(anzahl) {
    uhr_.start();
}

Fortschritt::~Fortschritt() {
    if (fenster_) fenster_->destroy();
}

void Fortschritt::schritt(int nummer, const QString& name) {
    // Created at most once: only while no window exists, for more than one file, and once the
    // timer has passed verzoegerung_ms.
    if (!fenster_ && anzahl_ > 1 && uhr_.elapsed() >= verzoegerung_ms && !schliesst()) {
        fenster_ = new Fenster(master_, titel_, anzahl_, abbruch_);
        fenster_->zeigen(nummer, anzahl_, name);
        // If showing fails, the pointer is dropped and the work goes on without a window.
        if (!fenster_->anzeigen()) fenster_ = nullptr;
    }
    if (!fenster_) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    fenster_->zeigen(nummer, anzahl_, name);
    // The main window is locked by the progress window, so only "Abbrechen" can be reached.
    QCoreApplication::processEvents();
}

QWidget* Fortschritt::eltern() const {
    if (fenster_) return fenster_;
    return master_;
}

QWidget* Fortschritt::fenster() const {
    return fenster_;
}

}  // namespace kelvaro::gui
