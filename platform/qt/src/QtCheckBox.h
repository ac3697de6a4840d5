#pragma once

// A check box control. A person's tick or untick is an Accepted event with
// the new value, 1 ticked and 0 not. GUI thread only.

#include <QCheckBox>

#include "QtEcho.h"
#include "QtPost.h"
#include "runtime/Snapshot.h"

namespace rt {

class QtCheckBox : public QCheckBox {
  public:
    QtCheckBox(int control, const QString& text, QtPost post, QWidget* parent);

    void applySnapshot(const ControlSnapshot& control);

  private:
    int control_;
    QtPost post_;
    QtEcho<int> value_;
};

}  // namespace rt
