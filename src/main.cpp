// The program kelvaro: the main window, or with statement files as arguments the main window
// importing them 200 ms after start, or with --selbsttest the scripted check of the interface.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/selbsttest.h>
#include <kelvaro/gui/sprache.h>
#include <kelvaro/gui/start.h>
#include <kelvaro/text.h>

#include <QApplication>

#include <exception>

namespace {

// Hands errors that escape an event handler to the main window's handler, so the event loop goes
// on after any unexpected error.
class Anwendung : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* empfaenger, QEvent* ereignis) override {
        try {
            return QApplication::notify(empfaenger, ereignis);
        } catch (const std::exception& e) {
            if (kelvaro::gui::App* app = kelvaro::gui::App::laufend()) app->fehler_melden(e);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Qt declares the process DPI aware itself on Windows; nothing to do here.
    QApplication::setApplicationName(QStringLiteral("Kelvaro"));
    QApplication::setOrganizationName(
        QString::fromUtf8(kelvaro::APP_ORG.data(), kelvaro::APP_ORG.size()));
    QApplication::setApplicationVersion(
        QString::fromUtf8(kelvaro::VERSION.data(), kelvaro::VERSION.size()));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvaro"));
    Anwendung anwendung(argc, argv);
    kelvaro::gui::qt_deutsch_laden();

    // The arguments as Qt has them: on Windows read as UTF-16, so a file name outside the code
    // page ("Łódź.csv") arrives whole; argv there is ANSI.
    const QStringList argumente = QApplication::arguments();
    if (argumente.size() > 1 && argumente[1] == QLatin1String("--selbsttest"))
        return kelvaro::gui::selbsttest::ausfuehren(kelvaro::text::pfad_aus_utf8(
            (argumente.size() > 2 ? argumente[2] : QStringLiteral("selbsttest.txt"))
                .toStdString()));

    const auto app = kelvaro::gui::hauptfenster_starten(argumente.mid(1));
    return app ? QApplication::exec() : 1;
}
