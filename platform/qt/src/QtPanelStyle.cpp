#include "QtPanelStyle.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionTabWidgetFrame>
#include <algorithm>

namespace rt {
namespace {

constexpr std::size_t kPanelsKept = 16;

}  // namespace

std::optional<QtPanelStyle::Look> QtPanelStyle::lookOf(PrimitiveElement element,
                                                       const QStyleOption& option, qreal ratio) {
    Look look{element,
              option.rect.size(),
              static_cast<int>(option.state),
              option.palette.cacheKey(),
              static_cast<int>(option.palette.currentColorGroup()),
              static_cast<int>(option.direction),
              ratio,
              {}};
    if (element == PE_PanelLineEdit) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option);
        if (!frame) return std::nullopt;
        look.details = {frame->lineWidth, frame->midLineWidth, static_cast<int>(frame->features),
                        static_cast<int>(frame->frameShape)};
        return look;
    }
    if (element == PE_FrameTabWidget) {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(&option);
        if (!frame) return std::nullopt;
        const QRect& bar = frame->tabBarRect;
        const QRect& tab = frame->selectedTabRect;
        look.details = {frame->lineWidth,
                        frame->midLineWidth,
                        static_cast<int>(frame->shape),
                        frame->tabBarSize.width(),
                        frame->tabBarSize.height(),
                        frame->leftCornerWidgetSize.width(),
                        frame->leftCornerWidgetSize.height(),
                        frame->rightCornerWidgetSize.width(),
                        frame->rightCornerWidgetSize.height(),
                        bar.x() - option.rect.x(),
                        bar.y() - option.rect.y(),
                        bar.width(),
                        bar.height(),
                        tab.x() - option.rect.x(),
                        tab.y() - option.rect.y(),
                        tab.width(),
                        tab.height()};
        return look;
    }
    return std::nullopt;
}

void QtPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    // A picture is exact only where the painter draws pixel for pixel.
    const bool plain = option && !option->rect.isEmpty() && painter->device() &&
                       painter->transform().type() <= QTransform::TxTranslate;
    const auto look =
        plain ? lookOf(element, *option, painter->device()->devicePixelRatio()) : std::nullopt;
    if (!look) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->drawPixmap(option->rect.topLeft(), pictureOf(*look, *option, widget));
}

const QPixmap& QtPanelStyle::pictureOf(const Look& look, const QStyleOption& option,
                                       const QWidget* widget) const {
    const auto it = std::find_if(panels_.begin(), panels_.end(),
                                 [&](const Panel& p) { return p.look == look; });
    if (it != panels_.end()) {
        std::rotate(panels_.begin(), it, it + 1);
        return panels_.front().picture;
    }
    QPixmap picture(look.size * look.ratio);
    picture.setDevicePixelRatio(look.ratio);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        // The option's own copy, moved to the picture's corner.
        if (look.element == PE_PanelLineEdit) {
            QStyleOptionFrame at = *qstyleoption_cast<const QStyleOptionFrame*>(&option);
            at.rect.moveTo(0, 0);
            QProxyStyle::drawPrimitive(look.element, &at, &p, widget);
        } else {
            QStyleOptionTabWidgetFrame at =
                *qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(&option);
            const QPoint back = -at.rect.topLeft();
            at.rect.translate(back);
            at.tabBarRect.translate(back);
            at.selectedTabRect.translate(back);
            QProxyStyle::drawPrimitive(look.element, &at, &p, widget);
        }
    }
    if (panels_.size() == kPanelsKept) panels_.pop_back();
    panels_.insert(panels_.begin(), Panel{look, std::move(picture)});
    return panels_.front().picture;
}

}  // namespace rt
