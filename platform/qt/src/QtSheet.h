#pragma once

// A sheet control: a tab widget whose pages are the layout's tabs. Controls
// on a tab are placed in the window's coordinates, as the layout gives them,
// so each time the pages are laid out the window is told to place them again.
// GUI thread only.

#include <QTabWidget>
#include <functional>

namespace rt {

class QtSheet : public QTabWidget {
  public:
    QtSheet(std::function<void()> laidOut, QWidget* parent)
        : QTabWidget(parent), laidOut_(std::move(laidOut)) {}

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<void()> laidOut_;
};

}  // namespace rt
