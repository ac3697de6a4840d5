#pragma once

// Draws the rows of a list control: each row in its own colours (normal and
// selected, the list's own where a row has none), its text indented, at the
// row height the window sets. GUI thread only.

#include <QStyledItemDelegate>

namespace rt {

class QtRowDelegate : public QStyledItemDelegate {
  public:
    explicit QtRowDelegate(int indent, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), indent_(indent) {}

    // 0: the font's own height.
    void setRowHeight(int pixels) { rowHeight_ = pixels; }
    int rowHeight() const { return rowHeight_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    int indent_;
    int rowHeight_ = 0;
};

}  // namespace rt
