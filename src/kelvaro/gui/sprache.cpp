/*
 * Finds Qt's German base translation in three folders in turn, installs the first one that loads
 * and keeps its path in a function-local static.
 */
#include <kelvaro/gui/sprache.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace kelvaro::gui {

QString qt_deutsch_laden() {
    static QString geladen;
    // Without an application there is nothing to install on; an empty result leaves the search to
    // run again on a later call.
    if (!geladen.isEmpty() || !QCoreApplication::instance()) return geladen;
    const QStringList ordner = {
        QCoreApplication::applicationDirPath(),
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& o : ordner) {
        auto* uebersetzung = new QTranslator(QCoreApplication::instance());
        if (uebersetzung->load(QStringLiteral("qtbase_de"), o) &&
            QCoreApplication::installTranslator(uebersetzung)) {
            geladen = QDir(o).filePath(QStringLiteral("qtbase_de.qm"));
            return geladen;
        }
        delete uebersetzung;
    }
    return geladen;
}

}  // namespace kelvaro::gui
