#pragma once

// The client area of a runtime window, which is also its top-level window
// when it is not docked. Closing it from the window system does not close
// it: the window is asked to close (the runtime decides) and stays up until
// the runtime closes it. GUI thread only.

#include <QWidget>
#include <functional>

namespace rt {

// A window of its own over the host's frame is a dialog of the frame, so
// that the window manager keeps it transient for the frame (above it, and
// with it), as the suite's windows are.
inline constexpr Qt::WindowType kOwnWindow = Qt::Dialog;

class QtWindowWidget : public QWidget {
  public:
    QtWindowWidget(std::function<void()> closeAsked, QWidget* parent)
        : QWidget(parent, parent ? kOwnWindow : Qt::WindowFlags()),
          closeAsked_(std::move(closeAsked)) {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> closeAsked_;
};

}  // namespace rt
