#pragma once

// One side of the comparison: the menu through libtezra.so, or the bare Qt
// program. A side shows its host frame when it is made, and then opens,
// closes and drives the tree window the way a person or a host would. The
// benchmarks find the window's controls by their layout names ("?LIST1",
// "?LOC:FIND", "?BUTTON7"), which both sides give their widgets.
//
// GUI thread only.

#include <chrono>

class QMainWindow;
class QModelIndex;
class QTreeView;
class QWidget;

class Side {
  public:
    virtual ~Side() = default;

    // The host's frame, shown and painted before any window opens.
    virtual QMainWindow& frame() = 0;
    // Starts opening the tree window; this is where an open is timed from.
    // The window shows in a later frame.
    virtual void open() = 0;
    // Closes `window`, the open tree window, and waits until it is gone;
    // false when it is still there after `timeout`.
    virtual bool close(QWidget* window, std::chrono::milliseconds timeout) = 0;
    // Starts moving the tree list's selection to row `row` (1-based, in
    // queue order; `index` is the same row in the list's model) as a
    // person's click would; this is where a click is timed from.
    virtual void selectRow(QTreeView& tree, const QModelIndex& index, int row) = 0;
};
