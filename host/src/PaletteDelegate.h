#pragma once

// How the palette draws a listed row: a star for a favourite, the caption
// with the letters matched in bold, its key at the right, and below it the
// folders above it, dimmer. GUI thread only.

#include <QStyledItemDelegate>

class PaletteList;

class PaletteDelegate : public QStyledItemDelegate {
  public:
    PaletteDelegate(const PaletteList& list, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    const PaletteList& list_;
};
