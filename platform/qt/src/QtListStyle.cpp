#include "QtListStyle.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace rt {

void QtListStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        // A dotted frame around the current row, which leaves its colours as
        // they are (some styles tint the whole row instead).
        const QColor text = option->palette.color(
            option->state & State_Selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->setPen(QPen(text, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (!item || (element != PE_PanelItemViewItem && element != PE_PanelItemViewRow)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A row's panel covers its cell; the row panel covers the tree's branch
    // area and takes the selection only where the style shows it there.
    const bool selected = (item->state & State_Selected) &&
                          (element == PE_PanelItemViewItem ||
                           styleHint(SH_ItemView_ShowDecorationSelected, option, widget));
    if (selected) {
        painter->fillRect(item->rect, item->palette.brush(QPalette::Highlight));
    } else if (element == PE_PanelItemViewItem && item->backgroundBrush.style() != Qt::NoBrush) {
        painter->fillRect(item->rect, item->backgroundBrush);
    } else if (element == PE_PanelItemViewRow &&
               (item->features & QStyleOptionViewItem::Alternate)) {
        painter->fillRect(item->rect, item->palette.brush(QPalette::AlternateBase));
    }
}

}  // namespace rt
