#pragma once

// A button control. When its text and icon do not both fit, the icon keeps
// its full size at the left and the text takes the room that is left, drawn
// narrower when it needs to, instead of both being cut at either side. A
// press is an Accepted event. GUI thread only.

#include <QPushButton>

#include "QtPost.h"
#include "QtTextFit.h"

namespace rt {

class QtButton : public QPushButton, public QtTextScale {
  public:
    QtButton(int control, const QString& text, QtPost post, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace rt
