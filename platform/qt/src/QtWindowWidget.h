#pragma once

// The client area of a runtime window, which is also its top-level window
// when it is not docked. Closing it from the window system does not close
// it: the window is asked to close (the runtime decides) and stays up until
// the runtime closes it. GUI thread only.

#include <QWidget>
#include <functional>

namespace rt {

class QtWindowWidget : public QWidget {
  public:
    QtWindowWidget(std::function<void()> closeAsked, QWidget* parent)
        : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags()),
          closeAsked_(std::move(closeAsked)) {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> closeAsked_;
};

}  // namespace rt
