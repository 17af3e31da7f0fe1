// Helpers for interface tests that drive dialogs: a dialog's wait is a nested event loop, so the
// test schedules its steps before it opens the dialog.
#pragma once

#include <kelvaro/gui/modal.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kelvaro::test {

// Runs `schritt` as soon as the event loop of the next dialog is running.
inline void spaeter(std::function<void()> schritt) {
    QTimer::singleShot(0, qApp, std::move(schritt));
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

}  // namespace kelvaro::test
