#pragma once

// A drop-down list control: every row of its queue, in queue order and
// whatever the rows' expansion state, so that its row n is row n of the
// queue. A person's choice is an Accepted event with the row. GUI thread only.

#include <QComboBox>
#include <string>
#include <vector>

#include "QtEcho.h"
#include "QtPost.h"
#include "runtime/Snapshot.h"

namespace rt {

class QtDropList : public QComboBox {
  public:
    QtDropList(int control, int dropRows, QtPost post, QWidget* parent);

    void applySnapshot(const ControlSnapshot& control);

  private:
    int control_;
    QtPost post_;
    std::vector<std::string> texts_;
    QtEcho<int> selection_;
};

}  // namespace rt
