// The program kelvaro: the main window, or with statement files as arguments the main window
// importing them 200 ms after start, or with --selbsttest the scripted check of the interface.
// --help, --version and --db-kopieren (a database copied into another) print and end before any
// window system is touched.
#include <kelvaro/config.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/befehlszeile.h>
#include <kelvaro/gui/selbsttest.h>
#include <kelvaro/gui/sprache.h>
#include <kelvaro/gui/start.h>
#include <kelvaro/gui/win95.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>

#include <QApplication>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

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
    using kelvaro::gui::Befehlszeile;
    kelvaro::speicher_fuer_importe_behalten();
    // Decided on the arguments before the QApplication exists: without a display Qt's platform
    // plugin would end the program before --help, --version or a copy could answer. On Windows
    // they come from the wide command line, so the names of a copy arrive whole. There the
    // program has no console (a GUI program); --help and --version print nowhere, a copy
    // attaches to the console of the prompt it was started from.
    {
        const Befehlszeile vorab =
            kelvaro::gui::befehlszeile_lesen(kelvaro::gui::programm_argumente(argc, argv));
        switch (vorab.art) {
            case Befehlszeile::Art::version:
                std::fputs(kelvaro::gui::versionstext().c_str(), stdout);
                return 0;
            case Befehlszeile::Art::hilfe:
                std::fputs(kelvaro::gui::hilfetext().c_str(), stdout);
                return 0;
            case Befehlszeile::Art::kopieren:
                return kelvaro::gui::datenbank_kopieren(vorab.quelle, vorab.ziel);
            case Befehlszeile::Art::fehler:
                std::fprintf(stderr, "%s\n", vorab.fehler.c_str());
                return kelvaro::gui::EXIT_FALSCHER_AUFRUF;
            case Befehlszeile::Art::fenster:
            case Befehlszeile::Art::selbsttest:
                break;
        }
    }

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

    // The file names as Qt has them: on Windows read as UTF-16, so a file name outside the code
    // page ("Łódź.csv") arrives whole; argv there is ANSI.
    std::vector<std::string> argumente;
    for (const QString& a : QApplication::arguments().mid(1)) argumente.push_back(a.toStdString());
    const Befehlszeile aufruf = kelvaro::gui::befehlszeile_lesen(argumente);
    if (aufruf.art == Befehlszeile::Art::selbsttest)
        return kelvaro::gui::selbsttest::ausfuehren(
            kelvaro::text::pfad_aus_utf8(aufruf.ergebnisdatei));

    QStringList dateien;
    for (const std::string& d : aufruf.dateien) dateien.append(QString::fromStdString(d));
    // Quitting at a question during the start is the user's choice, not a failure.
    bool beendet = false;
    const auto app = kelvaro::gui::hauptfenster_starten(dateien, &beendet);
    if (!app) return beendet ? 0 : 1;
    return QApplication::exec();
}
