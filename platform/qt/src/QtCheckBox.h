#pragma once

// A check box control. A person's tick or untick is an Accepted event with
// the new value, 1 ticked and 0 not. A text that does not fit is drawn
// narrower. GUI thread only.

#include <QCheckBox>

#include "QtEcho.h"
#include "QtPost.h"
#include "QtTextFit.h"
#include "runtime/Snapshot.h"

namespace rt {

class QtCheckBox : public QCheckBox, public QtTextScale {
  public:
    QtCheckBox(int control, const QString& text, QtPost post, QWidget* parent);

    void applySnapshot(const ControlSnapshot& control);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int control_;
    QtPost post_;
    QtEcho<int> value_;
};

}  // namespace rt
