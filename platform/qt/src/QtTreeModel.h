#pragma once

// The rows of a list control as a Qt item model, one column. In a tree list
// a row's parent is the nearest row before it with a smaller depth, so a row
// directly followed by a deeper row is a folder. Rows keep their queue
// numbers (1-based), which the events name. GUI thread only.

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <functional>
#include <vector>

#include "runtime/Snapshot.h"

namespace rt {

class QtTreeModel : public QAbstractItemModel {
  public:
    enum Role {
        SelectedForegroundRole = Qt::UserRole + 1,
        SelectedBackgroundRole,
        DepthRole,
        HeldCaptionRole,  // a closed folder's: the caption of the selected row inside it
    };

    // `icon` gives the picture of an icon number (never called with 0).
    QtTreeModel(bool tree, QString tip, std::function<QIcon(int)> icon, QObject* parent = nullptr);

    // Takes the rows of a snapshot. When only colours, icons or expansion
    // signs changed, the rows stay in place (their indexes remain valid);
    // otherwise the model is reset, and the answer is true.
    bool setRows(const std::vector<RowSnapshot>& rows);

    int rows() const { return static_cast<int>(rows_.size()); }
    const RowSnapshot& row(int number) const { return rows_[number - 1]; }
    bool isFolder(int number) const;
    int numberOf(const QModelIndex& index) const;
    QModelIndex indexOf(int number) const;
    // The closed folder that holds the selected row, shown on it as the row
    // that is selected; 0 when the selected row shows itself.
    void setHolder(int number, const std::string& heldText);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    static int depth(const RowSnapshot& r) { return r.level < 0 ? -r.level : r.level; }
    bool sameShape(const std::vector<RowSnapshot>& rows) const;
    void rebuild();

    bool tree_;
    QString tip_;
    std::function<QIcon(int)> icon_;
    std::vector<RowSnapshot> rows_;
    int holder_ = 0;
    QString held_;
    std::vector<QString> texts_;
    std::vector<int> parent_;                 // by row number - 1; 0 = top level
    std::vector<int> place_;                  // the row's position among its siblings
    std::vector<std::vector<int>> children_;  // [0] top level, [n] row n's
};

}  // namespace rt
