// Qt's own texts in German: the file dialogs, the line edits' context menu and the standard
// buttons come from Qt's translations (qtbase_de.qm). The program and the interface tests load
// them through this one function.
#pragma once

#include <QString>

namespace kelvaro::gui {

// Installs Qt's German translations on the running application: the file beside the program
// first (the Windows installation ships it there), else the one in Qt's translations folder.
// Returns the file loaded, or an empty text when none was found (the texts stay English).
// Calling it again does nothing more.
QString qt_deutsch_laden();

}  // namespace kelvaro::gui
