// Helpers for interface tests that drive dialogs: a dialog's wait is a nested event loop, so the
// test schedules its steps before it opens the dialog.
#pragma once

#include <kelvaro/gui/modal.h>
#include <kelvaro/text.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace kelvaro::test {

// A path as Qt text, as the program shows it in its messages (UTF-8 on every system).
inline QString qs(const std::filesystem::path& p) {
    return QString::fromStdString(text::utf8_aus_pfad(p));
}

// The offscreen platform reports each raise and keyboard grab as unsupported; those notes would
// bury the test output. Call once, in initTestCase.
inline void plattform_hinweise_ausblenden() {
    static QtMessageHandler weiter = nullptr;
    weiter = qInstallMessageHandler(
        [](QtMsgType art, const QMessageLogContext& ort, const QString& text) {
            if (!text.startsWith(QLatin1String("This plugin does not support")))
                weiter(art, ort, text);
        });
}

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

// Runs the event loop until a chain of timers has fired, one after the other with the delays
// given (in ms), the first scheduled now. Qt fires due timers in the order of their due times, so
// a timer the program scheduled before with a shorter delay (and, for a chain, the timer that one
// schedules in turn) has run by then, however loaded the machine is: unlike a fixed wait, a check
// that a timer changed something, or changed nothing, cannot run too early. Give each delay a
// margin over the program's (coarse timers may fire 5 % late). False if the chain did not finish.
inline bool nach_zeitgebern(std::initializer_list<int> kette) {
    auto rest = std::make_shared<std::deque<int>>(kette);
    auto fertig = std::make_shared<bool>(false);
    QObject ziel;
    std::function<void()> weiter;
    weiter = [&, rest, fertig] {
        if (rest->empty()) {
            *fertig = true;
            return;
        }
        const int ms = rest->front();
        rest->pop_front();
        QTimer::singleShot(ms, &ziel, weiter);
    };
    weiter();
    int summe = 0;
    for (int ms : kette) summe += ms;
    return QTest::qWaitFor([fertig] { return *fertig; }, 10'000 + 10 * summe);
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
// every dialog is recorded as "title: texts". A dialog that is not expected next (an error box in
// between) is recorded and cancelled with Escape, so that a wrong path cannot hang the test, and
// it fails the test (in bis_fertig, else when the object goes) unless the test allowed extras.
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
    // Dialogs beyond the expected ones are cancelled without failing the test.
    Boxen& extras_erlaubt() {
        extras_erlaubt_ = true;
        return *this;
    }
    ~Boxen() {
        if (!extras_erlaubt_ && !unerwartet_.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("Unerwartete Meldung: ") +
                                    unerwartet_.join(QLatin1Char('|'))),
                         __FILE__, __LINE__);
    }
    Boxen(const Boxen&) = delete;
    Boxen& operator=(const Boxen&) = delete;
    bool fertig() const { return erwartet_.empty(); }
    // The unexpected dialogs not reported yet, and from now on not reported again.
    QStringList unerwartete_melden() {
        return extras_erlaubt_ ? QStringList() : std::exchange(unerwartet_, {});
    }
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
            unerwartet_ << gesehen.last();
            QTest::keyClick(b, Qt::Key_Escape);
        }
    }
    std::function<bool(QWidget*)> lassen_;
    QStringList unerwartet_;
    bool extras_erlaubt_ = false;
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
    const QStringList unerwartet = boxen.unerwartete_melden();
    QVERIFY2(unerwartet.isEmpty(), qPrintable(QStringLiteral("Unerwartete Meldung: ") +
                                              unerwartet.join(QLatin1Char('|'))));
}

}  // namespace kelvaro::test
