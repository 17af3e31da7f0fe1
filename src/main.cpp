// The program kelvaro: the main window, or with statement files as arguments the main window
// importing them 200 ms after start, or with --selbsttest the scripted check of the interface.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <fstream>

namespace {

// Hands errors that escape an event handler to the main window's handler, so the event loop goes
// on after any unexpected error.
class Anwendung : public QApplication {
  public:
    using QApplication::QApplication;
    kelvaro::gui::App* app = nullptr;

    bool notify(QObject* empfaenger, QEvent* ereignis) override {
        try {
            return QApplication::notify(empfaenger, ereignis);
        } catch (const std::exception& e) {
            if (app) app->_fehler_handler(e);
        }
        return false;
    }
};

// The self-test arrives with a later version; until then it says so and fails.
int selbsttest(const char* ergebnis) {
    std::ofstream aus(ergebnis, std::ios::binary);
    aus << "FEHLER\n\nDer Selbsttest ist in dieser Version noch nicht enthalten.\n";
    std::fprintf(stderr, "Der Selbsttest ist in dieser Version noch nicht enthalten.\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--selbsttest")
        return selbsttest(argc > 2 ? argv[2] : "selbsttest.txt");

    // Qt declares the process DPI aware itself on Windows; nothing to do here.
    QApplication::setApplicationName(QStringLiteral("Kelvaro"));
    QApplication::setOrganizationName(
        QString::fromUtf8(kelvaro::APP_ORG.data(), kelvaro::APP_ORG.size()));
    QApplication::setApplicationVersion(
        QString::fromUtf8(kelvaro::VERSION.data(), kelvaro::VERSION.size()));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvaro"));
    Anwendung anwendung(argc, argv);

    try {
        kelvaro::gui::App app;
        anwendung.app = &app;
        app.show();
        QStringList pfade;
        for (int i = 1; i < argc; ++i) {
            const QString pfad = QString::fromLocal8Bit(argv[i]);
            if (QFileInfo::exists(pfad)) pfade.append(pfad);
        }
        if (argc > 1)
            QTimer::singleShot(200, &app, [&app, pfade] {
                app.ausfuehren([&app, &pfade] { app.importieren(pfade); });
            });
        const int code = QApplication::exec();
        anwendung.app = nullptr;
        return code;
    } catch (const std::exception& e) {
        // The data folder or the database could not be set up: nothing can be shown.
        std::fprintf(stderr, "Kelvaro kann nicht starten: %s\n", e.what());
        return 1;
    }
}
