/*
 * Runs the tree window in this process on the GUI thread. The frame is painted before the first
 * open, each open builds a new window as its child, and a close deletes that window on the spot.
 */
#include "BareSide.h"

#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <iostream>

#include "BareTreeWindow.h"
#include "BenchApplication.h"

BareSide::BareSide(BenchApplication& app, QString imageFolder)
    : imageFolder_(std::move(imageFolder)) {
    frame_.setWindowTitle(QStringLiteral("Suite"));
    frame_.resize(800, 600);
    if (!app.showPainted(frame_, std::chrono::seconds(10))) {
        std::cerr << "bench_qt_bare: the frame did not show\n";
        std::exit(1);
    }
}

BareSide::~BareSide() = default;

void BareSide::open() {
    window_ = std::make_unique<BareTreeWindow>(imageFolder_, &frame_);
    window_->show();
    // As the menu's backend does for a window that appears; without a
    // window manager nothing else gives it the focus.
    window_->activateWindow();
}

bool BareSide::close(QWidget* window, std::chrono::milliseconds) {
    // Only the window that open() made is deleted. Deletion is immediate, so the timeout has no
    // use here.
    if (window != window_.get()) return false;
    window_.reset();
    return true;
}

void BareSide::selectRow(QTreeView& tree, const QModelIndex& index, int) {
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the tree.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
}
