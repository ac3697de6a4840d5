#pragma once

// A tree list or plain list control: the rows of a queue, one column, each
// row in its colours, a tree list indented by depth with an expand box on
// every folder. A person's actions become events: a row shown selected that
// the window does not have as selected yet is a NewSelection with the row, a
// double-click or Enter on a row an Accepted with the row, a click on an
// expand box an ExpandToggle with the row and its new state (and neither of
// the other two). A double-click or Enter on a folder also opens or closes
// it, as its box does, before the Accepted. A selected row inside a closed
// folder is shown on the closed folder the tree shows, which holds it. GUI
// thread only.

#include <QTreeView>
#include <map>

#include "QtEcho.h"
#include "QtPost.h"
#include "runtime/Layout.h"
#include "runtime/Snapshot.h"

namespace rt {

class QtRowDelegate;
class QtTreeModel;

class QtTreeList : public QTreeView {
  public:
    // `indent` is the text's indent and `columnWidth` the column's, in pixels.
    QtTreeList(int control, const ListFormat& format, int indent, int columnWidth,
               std::function<QIcon(int)> icon, QtPost post, QWidget* parent);

    // Shows the control's rows, selection and row height (pixels, 0 for the
    // font's own).
    void applySnapshot(const ControlSnapshot& control, int rowHeight);

  protected:
    // Only these are the person's: a current row or folder state changed by
    // anything else (the program, Qt giving a focused list a current row) is
    // not posted.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

  private:
    int numberAt(const QModelIndex& index) const;
    // The row shown selected, 0 when none.
    int shownSelection() const;
    // Posts the shown selection when the window does not know it yet.
    void reportSelection();
    void personAccepted(const QModelIndex& index);
    void personToggled(const QModelIndex& index, bool expanded);
    void applyExpansion();
    void applySelection(int row);
    void markHolder();

    int control_;
    QtPost post_;
    QtTreeModel* model_;
    QtRowDelegate* delegate_;
    bool person_ = false;  // inside one of the person's input events
    QtEcho<int> selection_;
    int known_ = 0;                          // the selected row as the window has it, or will
    std::map<int, QtEcho<bool>> expansion_;  // by folder row
};

}  // namespace rt
