#pragma once

// The frame of a runtime window docked in the host's main window, or
// floating from it. Its close button asks the window to close, as the title
// bar of a top-level window does. GUI thread only.

#include <QDockWidget>
#include <functional>

namespace rt {

class QtDockFrame : public QDockWidget {
  public:
    QtDockFrame(std::function<void()> closeAsked, QWidget* parent)
        : QDockWidget(parent), closeAsked_(std::move(closeAsked)) {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> closeAsked_;
};

}  // namespace rt
