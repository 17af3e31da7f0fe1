#include <kelvaro/gui/anmeldung.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/start.h>

#include <QTimer>

#include <cstdio>
#include <exception>

namespace kelvaro::gui {

std::unique_ptr<App> hauptfenster_starten(const QStringList& dateien, bool* beendet) {
    // The database may be on a server that asks for a password, from the first connection on.
    anmeldung_einrichten();
    std::unique_ptr<App> app;
    try {
        app = std::make_unique<App>();
    } catch (const StartBeendet&) {
        if (beendet) *beendet = true;
        return nullptr;
    } catch (const std::exception& e) {
        // Started by a double click there is no console: the box is what the user sees.
        std::fprintf(stderr, "%s: %s\n", START_FEHLER_TITEL, e.what());
        fehler(nullptr, QString::fromUtf8(START_FEHLER_TITEL),
               QString::fromUtf8(e.what()) + QStringLiteral("\n\nKelvaro wird beendet."));
        return nullptr;
    }
    app->show();
    if (!dateien.isEmpty())
        QTimer::singleShot(200, app.get(), [a = app.get(), dateien] {
            a->wenn_frei([a, dateien] { a->importieren(dateien); });
        });
    return app;
}

}  // namespace kelvaro::gui
