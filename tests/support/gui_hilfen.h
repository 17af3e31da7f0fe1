// Helpers for interface tests that drive dialogs: a dialog's wait is a nested event loop, so the
// test schedules its steps before it opens the dialog.
#pragma once

#include <kelvaro/gui/modal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

namespace kelvaro::test {

// Runs `schritt` as soon as the event loop of the next dialog is running.
inline void spaeter(std::function<void()> schritt) {
    QTimer::singleShot(0, qApp, std::move(schritt));
}

// Like spaeter, for a step that drives a dialog: a step that stopped at a failed check leaves its
// dialog open, so that dialog is cancelled then and the test fails instead of waiting for ever.
inline void im_dialog(std::function<void()> schritt) {
    QTimer::singleShot(0, qApp, [schritt = std::move(schritt)] {
        QPointer<QWidget> offen_bei_beginn = gui::oberstes();
        schritt();
        if (offen_bei_beginn && offen_bei_beginn->isVisible())
            if (auto* a = dynamic_cast<gui::Abbrechbar*>(offen_bei_beginn.data())) a->abbrechen();
    });
}

// The topmost dialog, once it is the application's active window (keys go there); null if there
// is none. isActiveWindow() is already true for a dialog sharing its caller's activation, so the
// wait is for the application's active window itself.
inline QWidget* aktiver_dialog() {
    QWidget* b = gui::oberstes();
    if (b && !QTest::qWaitFor([b] { return QApplication::activeWindow() == b; })) return nullptr;
    return b;
}

// Runs `schritt` with the dialog titled `titel` as soon as it is the topmost, active dialog; for a
// dialog that opens only after another one has closed.
inline void beim_dialog(const QString& titel, std::function<void(QWidget*)> schritt) {
    auto* uhr = new QTimer(qApp);
    uhr->setInterval(5);
    QObject::connect(uhr, &QTimer::timeout, uhr, [uhr, titel, schritt] {
        QWidget* b = gui::oberstes();
        if (!b || b->windowTitle() != titel || QApplication::activeWindow() != b) return;
        uhr->stop();
        uhr->deleteLater();
        schritt(b);
    });
    uhr->start();
}

// The texts of all labels in a dialog but its drawn title bar, joined by line breaks (a message
// box: its text).
inline QString texte(QWidget* dialog) {
    QStringList alle;
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        bool titel = false;
        for (QWidget* w = l; w && w != dialog; w = w->parentWidget())
            titel |= w->inherits("kelvaro::gui::Titelleiste");
        if (!titel && !l->text().isEmpty()) alle << l->text();
    }
    return alle.join(QLatin1Char('\n'));
}

// Clicks the button labelled `text` in a dialog; false when there is none.
inline bool klicken(QWidget* dialog, const QString& text) {
    for (QAbstractButton* k : dialog->findChildren<QAbstractButton*>())
        if (k->text().remove(QLatin1Char('&')) == text && k->isVisible()) {
            k->click();
            return true;
        }
    return false;
}

// Answers the dialogs a command opens, in order: each expected dialog (by title) gets its step;
// every dialog is recorded as "title: texts". A dialog that is not expected next is recorded and
// cancelled with Escape, so that a wrong path fails the test instead of hanging it.
class Boxen {
  public:
    // `lassen`: windows this object leaves alone (a dialog under test that opens the boxes).
    explicit Boxen(std::function<bool(QWidget*)> lassen = {}) : lassen_(std::move(lassen)) {
        uhr_.setInterval(5);
        QObject::connect(&uhr_, &QTimer::timeout, &uhr_, [this] { pruefen(); });
        uhr_.start();
    }
    Boxen& dann(const QString& titel, std::function<void(QWidget*)> schritt) {
        erwartet_.emplace_back(titel, std::move(schritt));
        return *this;
    }
    // A message box answered with the button labelled `knopf`.
    Boxen& antwort(const QString& titel, const QString& knopf) {
        return dann(titel, [knopf](QWidget* b) { klicken(b, knopf); });
    }
    // A box answered with a key.
    Boxen& taste(const QString& titel, Qt::Key taste) {
        return dann(titel, [taste](QWidget* b) { QTest::keyClick(b, taste); });
    }
    bool fertig() const { return erwartet_.empty(); }
    // The boxes seen since the last call.
    QStringList abholen() { return std::exchange(gesehen, {}); }
    // Stops answering (a later command gets its own answers).
    void stoppen() { uhr_.stop(); }
    QStringList gesehen;

  private:
    void pruefen() {
        QWidget* b = gui::oberstes();
        if (!b || b == letzter_ || QApplication::activeWindow() != b || (lassen_ && lassen_(b)))
            return;
        letzter_ = b;
        gesehen << b->windowTitle() + QStringLiteral(": ") + texte(b);
        if (!erwartet_.empty() && erwartet_.front().first == b->windowTitle()) {
            auto schritt = std::move(erwartet_.front().second);
            erwartet_.pop_front();
            schritt(b);
        } else {
            QTest::keyClick(b, Qt::Key_Escape);
        }
    }
    std::function<bool(QWidget*)> lassen_;
    QTimer uhr_;
    QPointer<QWidget> letzter_;
    std::deque<std::pair<QString, std::function<void(QWidget*)>>> erwartet_;
};

// Runs `befehl` (which opens dialogs), waits until every expected dialog was answered and none
// is open any more, then stops answering.
inline void bis_fertig(Boxen& boxen, const std::function<void()>& befehl) {
    befehl();
    QTRY_VERIFY2(boxen.fertig(), qPrintable(boxen.gesehen.join(QLatin1Char('|'))));
    QTRY_VERIFY(!gui::offen());
    boxen.stoppen();
}

}  // namespace kelvaro::test
