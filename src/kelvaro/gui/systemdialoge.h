// The system's own windows the program opens: choosing files and folders, saving a file, and
// showing a folder in the file manager or a file in its program. All of them go through one
// replaceable interface, so that tests and the self-test answer them instead of a person and never
// block on a system window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kelvaro::gui {

class Systemdialoge {
  public:
    virtual ~Systemdialoge() = default;
    // One or several files to open; empty when cancelled. `filter` in the form
    // "Provisionslisten (*.csv *.xlsx);;Alle Dateien (*)".
    virtual QStringList dateien_oeffnen(QWidget* eltern, const QString& titel, const QString& start,
                                        const QString& filter) = 0;
    // One file to open; empty when cancelled.
    virtual QString datei_oeffnen(QWidget* eltern, const QString& titel, const QString& start,
                                  const QString& filter) = 0;
    // Where to save a file, starting with the proposed path; empty when cancelled. The default
    // extension `endung` (without dot) is added when the user typed a name without one.
    virtual QString datei_speichern(QWidget* eltern, const QString& titel, const QString& vorschlag,
                                    const QString& filter, const QString& endung) = 0;
    // A file to open or to create (no question about overwriting: an existing file is opened, not
    // replaced); empty when cancelled. `endung` as for datei_speichern.
    virtual QString datei_oder_neu(QWidget* eltern, const QString& titel, const QString& start,
                                   const QString& filter, const QString& endung) = 0;
    // A folder; empty when cancelled.
    virtual QString ordner_waehlen(QWidget* eltern, const QString& titel, const QString& start) = 0;
    // Shows the folder in the system's file manager without waiting; failures are ignored.
    virtual void ordner_oeffnen(const QString& pfad) = 0;
    // Opens the file with the system's default program for its kind (an e-mail draft in the mail
    // program) without waiting; failures are ignored.
    virtual void datei_oeffnen(const QString& pfad) = 0;
};

// The interface in use: the system's dialogs unless a test or the self-test set another.
Systemdialoge& systemdialoge();
// Replaces the interface; null restores the system's dialogs. The caller keeps ownership.
void systemdialoge_setzen(Systemdialoge* ersatz);

}  // namespace kelvaro::gui
