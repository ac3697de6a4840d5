#pragma once

// A message box as the runtime asks for it: caption, icon, buttons with the
// suite's Spanish texts, the default button and the text line by line, shown
// as plain text. GUI thread only.

#include <QMessageBox>
#include <optional>

#include "runtime/MessageBox.h"

namespace rt {

class QtMessageBox : public QMessageBox {
  public:
    QtMessageBox(const MessageBoxRequest& request, QWidget* parent);

    // The button pressed once the box has finished; none when it was closed
    // without one.
    std::optional<rt::Button> answer() const;
};

}  // namespace rt
