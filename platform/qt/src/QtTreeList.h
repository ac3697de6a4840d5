#pragma once

// A tree list or plain list control: the rows of a queue, one column, each
// row in its colours, a tree list indented by depth with an expand box on
// every folder. A person's actions become events: a new current row is a
// NewSelection with the row, a double-click or Enter on a row an Accepted
// with the row, a click on an expand box an ExpandToggle with the row and its
// new state (and neither of the other two). GUI thread only.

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

    QtTreeModel* rows() const { return model_; }
    QtRowDelegate* rowDelegate() const { return delegate_; }

    // Shows the control's rows, selection and row height (pixels, 0 for the
    // font's own).
    void applySnapshot(const ControlSnapshot& control, int rowHeight);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

  private:
    int numberAt(const QModelIndex& index) const;
    void personToggled(const QModelIndex& index, bool expanded);
    void applyExpansion();
    void applySelection(int row);

    int control_;
    QtPost post_;
    QtTreeModel* model_;
    QtRowDelegate* delegate_;
    QtEcho<int> selection_;
    std::map<int, QtEcho<bool>> expansion_;  // by folder row
};

}  // namespace rt
