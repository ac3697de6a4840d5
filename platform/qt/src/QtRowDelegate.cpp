#include "QtRowDelegate.h"

#include <QApplication>
#include <QPainter>

#include "QtTreeModel.h"

namespace rt {

void QtRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A row's selected colours hold whether or not the list has the focus.
    const QVariant fg = index.data(QtTreeModel::SelectedForegroundRole);
    const QVariant bg = index.data(QtTreeModel::SelectedBackgroundRole);
    if (fg.isValid()) option->palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
    if (bg.isValid()) option->palette.setColor(QPalette::Highlight, bg.value<QColor>());
    // A closed folder holding the selected row shows it: drawn selected, the
    // held row's caption after its own.
    const QVariant held = index.data(QtTreeModel::HeldCaptionRole);
    if (held.isValid()) {
        option->state |= QStyle::State_Selected;
        option->text += QStringLiteral(" \u203A ") + held.toString();
    }
}

void QtRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The row's background spans the whole cell; only icon and text move in.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    opt.rect.adjust(indent_, 0, 0, 0);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QSize QtRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += indent_;
    if (rowHeight_ > 0) size.setHeight(rowHeight_);
    return size;
}

}  // namespace rt
