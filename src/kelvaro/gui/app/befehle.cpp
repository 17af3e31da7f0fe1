// The commands of the main window that this version offers, and the plain answer for those
// that arrive with a later version.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/gui/meldungen.h>

namespace kelvaro::gui {

void App::nicht_verfuegbar(const QString& was) {
    info(this, QStringLiteral("Noch nicht verfügbar"),
         QStringLiteral("„%1“ ist in dieser Version von Kelvaro noch nicht verfügbar.").arg(was));
}

void App::importieren(const QStringList& pfade) {
    if (pfade.isEmpty()) {
        nicht_verfuegbar(QStringLiteral("Dateien importieren"));
        return;
    }
    info(this, QStringLiteral("Noch nicht verfügbar"),
         QStringLiteral("Das Importieren ist in dieser Version von Kelvaro noch nicht verfügbar. "
                        "Diese Dateien wurden nicht eingelesen:\n\n%1")
             .arg(pfade.join(QLatin1Char('\n'))));
}

void App::info_dialog() {
    nicht_verfuegbar(QStringLiteral("Info über Kelvaro"));
}

}  // namespace kelvaro::gui
