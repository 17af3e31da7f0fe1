#include <kelvaro/gui/anmeldung.h>

#include <kelvaro/db.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/meldungen.h>

namespace kelvaro::gui {

namespace {

// The window a box opened now belongs over: the last open dialog of the main window, else the
// main window once it is shown.
QWidget* oberstes_fenster() {
    App* app = App::laufend();
    if (!app || !app->isVisible()) return nullptr;
    QWidget* oben = app;
    for (QWidget* w : app->_offene_fenster())
        if (qobject_cast<Dialog*>(w)) oben = w;
    return oben;
}

}  // namespace

std::optional<std::string> kennwort_fragen(QWidget* master, const std::string& host,
                                           const std::string& datenbank, bool erneut) {
    QString text = QStringLiteral("Kennwort für die Datenbank „%1“ auf dem Server „%2“:")
                       .arg(QString::fromStdString(datenbank), QString::fromStdString(host));
    if (erneut) text = QStringLiteral("Das Kennwort wurde nicht angenommen.\n") + text;
    const auto antwort = kennwort(master, QString::fromUtf8(ANMELDUNG_TITEL), text);
    if (!antwort) return std::nullopt;
    return antwort->toStdString();
}

void anmeldung_einrichten() {
    passwort_abfrage_setzen([](const std::string& host, const std::string& datenbank, bool erneut) {
        return kennwort_fragen(oberstes_fenster(), host, datenbank, erneut);
    });
}

}  // namespace kelvaro::gui
