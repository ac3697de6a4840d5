#pragma once

// The bare program's side: the same frame, and the tree window built and
// shown directly on the GUI thread (see BareTreeWindow); a click is a mouse
// click on the row. GUI thread only.

#include <QMainWindow>
#include <QString>
#include <memory>

#include "Side.h"

class BareTreeWindow;
class BenchApplication;

class BareSide : public Side {
  public:
    // Exits with a message when the frame does not show.
    BareSide(BenchApplication& app, QString imageFolder);
    ~BareSide() override;

    QMainWindow& frame() override { return frame_; }
    void open() override;
    bool close(QWidget* window, std::chrono::milliseconds timeout) override;
    void selectRow(QTreeView& tree, const QModelIndex& index, int row) override;

  private:
    QMainWindow frame_;
    QString imageFolder_;
    std::unique_ptr<BareTreeWindow> window_;
};
