// The program kelvaro: the main window, or with statement files as arguments the main window
// importing them 200 ms after start, or with --selbsttest the scripted check of the interface.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/selbsttest.h>
#include <kelvaro/gui/sprache.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/text.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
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
    // Qt declares the process DPI aware itself on Windows; nothing to do here. The scale factor of
    // the screen (125 %, 150 %) passes through unrounded: see skalierung_waehlen.
    kelvaro::gui::skalierung_waehlen();
    QApplication::setApplicationName(QStringLiteral("Kelvaro"));
    QApplication::setOrganizationName(
        QString::fromUtf8(kelvaro::APP_ORG.data(), kelvaro::APP_ORG.size()));
    QApplication::setApplicationVersion(
        QString::fromUtf8(kelvaro::VERSION.data(), kelvaro::VERSION.size()));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvaro"));
    Anwendung anwendung(argc, argv);
    kelvaro::gui::qt_deutsch_laden();

    if (argc > 1 && std::string_view(argv[1]) == "--selbsttest")
        return kelvaro::gui::selbsttest::ausfuehren(
            kelvaro::text::pfad_aus_utf8(argc > 2 ? argv[2] : "selbsttest.txt"));

    try {
        kelvaro::gui::App app;
        app.show();
        // Every file given goes to the import, also one that does not exist: the import report
        // names it as not found instead of dropping it.
        QStringList pfade = QApplication::arguments().mid(1);
        // The files given are imported 200 ms after start, once no other dialog is open.
        if (!pfade.isEmpty())
            QTimer::singleShot(200, &app, [&app, pfade] {
                app.wenn_frei([&app, pfade] { app.importieren(pfade); });
            });
        return QApplication::exec();
    } catch (const std::exception& e) {
        // The data folder or the database could not be set up: nothing can be shown.
        std::fprintf(stderr, "Kelvaro kann nicht starten: %s\n", e.what());
        return 1;
    }
}
