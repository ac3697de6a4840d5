#pragma once

// A text entry control. What a person types goes to the window as
// ControlData with the text after each change; Enter, or leaving the entry
// after changing it, confirms it as an Accepted event with the text. GUI
// thread only.

#include <QLineEdit>
#include <string>

#include "QtEcho.h"
#include "QtPost.h"
#include "runtime/Snapshot.h"

namespace rt {

class QtEntry : public QLineEdit {
  public:
    // `width` is the most characters the entry takes; 0 for no limit.
    QtEntry(int control, int width, QtPost post, QWidget* parent);

    void applySnapshot(const ControlSnapshot& control);

  private:
    void postText(EventKind kind);

    int control_;
    QtPost post_;
    QtEcho<std::string> text_;
    bool edited_ = false;  // typed since last confirmed
};

}  // namespace rt
