/*
 * Supplies the real dialogs, which open Qt's file dialogs and hand paths to the desktop, and a
 * replacement slot that systemdialoge() checks first on every call. A test can swap in its own
 * answers this way and restore the real dialogs by passing null.
 */
#include <kelvaro/gui/systemdialoge.h>

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace kelvaro::gui {

namespace {

class Echt final : public Systemdialoge {
  public:
    QStringList dateien_oeffnen(QWidget* eltern, const QString& titel, const QString& start,
                                const QString& filter) override {
        return QFileDialog::getOpenFileNames(eltern, titel, start, filter);
    }

    QString datei_oeffnen(QWidget* eltern, const QString& titel, const QString& start,
                          const QString& filter) override {
        return QFileDialog::getOpenFileName(eltern, titel, start, filter);
    }

    QString datei_speichern(QWidget* eltern, const QString& titel, const QString& vorschlag,
                            const QString& filter, const QString& endung) override {
        QString pfad = QFileDialog::getSaveFileName(eltern, titel, vorschlag, filter);
        // Adds the default extension only when the chosen name has none: "bericht" with endung
        // "csv" becomes "bericht.csv", while "bericht.txt" stays as it is.
        if (!pfad.isEmpty() && !endung.isEmpty() && QFileInfo(pfad).suffix().isEmpty())
            pfad += QLatin1Char('.') + endung;
        return pfad;
    }

    QString datei_oder_neu(QWidget* eltern, const QString& titel, const QString& start,
                           const QString& filter, const QString& endung) override {
        // A dialog object rather than the static helper, so that save mode, the default suffix and
        // the lack of an overwrite question can all be set; the first selected file is returned,
        // or empty when cancelled.
        QFileDialog wahl(eltern, titel, start, filter);
        wahl.setAcceptMode(QFileDialog::AcceptSave);
        wahl.setFileMode(QFileDialog::AnyFile);
        wahl.setDefaultSuffix(endung);
        wahl.setOption(QFileDialog::DontConfirmOverwrite, true);
        return wahl.exec() == QDialog::Accepted ? wahl.selectedFiles().value(0) : QString();
    }

    QString ordner_waehlen(QWidget* eltern, const QString& titel, const QString& start) override {
        return QFileDialog::getExistingDirectory(eltern, titel, start);
    }

    // The shell's "open" action on Windows, `open` on macOS, xdg-open elsewhere.
    void ordner_oeffnen(const QString& pfad) override {
        QDesktopServices::openUrl(QUrl::fromLocalFile(pfad));
    }

    void datei_oeffnen(const QString& pfad) override {
        QDesktopServices::openUrl(QUrl::fromLocalFile(pfad));
    }
};

Systemdialoge* ERSATZ = nullptr;

}  // namespace

Systemdialoge& systemdialoge() {
    static Echt echt;
    return ERSATZ ? *ERSATZ : echt;
}

void systemdialoge_setzen(Systemdialoge* ersatz) {
    ERSATZ = ersatz;
}

}  // namespace kelvaro::gui
