// The about box: the program icon on teal, the program's name, version and maker.
#pragma once

#include <kelvaro/gui/dialog.h>

namespace kelvaro::gui {

class InfoDialog : public Dialog {
    Q_OBJECT
  public:
    explicit InfoDialog(QWidget* master);

    // Shows the box until "OK", Return or Escape closes it. It has no result.
    void zeigen(QWidget* fokus = nullptr);
};

}  // namespace kelvaro::gui
