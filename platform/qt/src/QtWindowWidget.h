#pragma once

// The client area of a runtime window, which is also its top-level window
// when it is not docked. Closing it from the window system does not close
// it: the window is asked to close (the runtime decides) and stays up until
// the runtime closes it. Escape that no control took asks the same of a
// window that closes on Escape. A resize that the window did not make itself
// is told. GUI thread only.

#include <QWidget>
#include <functional>

namespace rt {

// A window of its own over the host's frame is a dialog of the frame, so
// that the window manager keeps it transient for the frame (above it, and
// with it), as the suite's windows are.
inline constexpr Qt::WindowType kOwnWindow = Qt::Dialog;

class QtWindowWidget : public QWidget {
  public:
    QtWindowWidget(std::function<void()> closeAsked, std::function<void()> resized, QWidget* parent)
        : QWidget(parent, parent ? kOwnWindow : Qt::WindowFlags()),
          closeAsked_(std::move(closeAsked)),
          resized_(std::move(resized)) {}

    void setClosesOnEscape(bool closes) { closesOnEscape_ = closes; }
    // Resizes without telling.
    void resizeQuietly(const QSize& size);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<void()> closeAsked_;
    std::function<void()> resized_;
    bool closesOnEscape_ = false;
    bool quiet_ = false;
};

}  // namespace rt
