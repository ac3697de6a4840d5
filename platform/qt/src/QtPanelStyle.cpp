/*
 * Draws entry panels and tab sheet frames from kept pictures and leaves everything else to the
 * base style. drawPrimitive() checks that a picture would land on whole device pixels, lookOf()
 * gathers what the appearance depends on into a key, and pictureOf() finds the picture under that
 * key or has the base style paint a new one. The pictures sit in panels_, the most recently used
 * first.
 */
#include "QtPanelStyle.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionTabWidgetFrame>
#include <algorithm>
#include <cmath>

namespace rt {
namespace {

constexpr std::size_t kPanelsKept = 16;
// Around the panel's rectangle, where a style's lines may reach: a pen one
// pixel wide on a line at the rectangle's edge, centred on it, is drawn half
// outside, which a screen at twice the scale shows.
constexpr int kMargin = 2;

}  // namespace

// No look means no picture: an element other than the two kept, or an option of the wrong type,
// sends drawPrimitive() back to the base style.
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
        // Fills 4 of the 17 details; the rest become zero, so whole keys can be compared.
        look.details = {frame->lineWidth, frame->midLineWidth, static_cast<int>(frame->features),
                        static_cast<int>(frame->frameShape)};
        return look;
    }
    if (element == PE_FrameTabWidget) {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(&option);
        if (!frame) return std::nullopt;
        // Both rectangles enter the key relative to the panel's corner, so that equal sheets at
        // different places share a picture: a bar at x 110 in a panel at x 100 counts as 10.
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
    // A picture is exact only where it lands on whole pixels of the device:
    // no scaling or turning by the painter, and a whole multiple of a scale.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 0;
    // A painter without a device has ratio 0 and fails here, as does a ratio of 1.5, whose floor
    // is 1.
    const bool plain = option && !option->rect.isEmpty() && ratio >= 1 &&
                       ratio == std::floor(ratio) &&
                       painter->transform().type() <= QTransform::TxTranslate;
    const auto look = plain ? lookOf(element, *option, ratio) : std::nullopt;
    if (!look) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->drawPixmap(option->rect.topLeft() - QPoint(kMargin, kMargin),
                        pictureOf(*look, *option, widget));
}

// The reference points into panels_, which the next call may reorder or shift, so it must be used
// at once.
const QPixmap& QtPanelStyle::pictureOf(const Look& look, const QStyleOption& option,
                                       const QWidget* widget) const {
    const auto it = std::find_if(panels_.begin(), panels_.end(),
                                 [&](const Panel& p) { return p.look == look; });
    if (it != panels_.end()) {
        // Moves the picture found to the front and those before it back by one: A B C with C found
        // becomes C A B.
        std::rotate(panels_.begin(), it, it + 1);
        return panels_.front().picture;
    }
    // In device pixels, margins included: a 100 by 20 panel at ratio 2 takes 208 by 48.
    QPixmap picture((look.size + QSize(2 * kMargin, 2 * kMargin)) * look.ratio);
    picture.setDevicePixelRatio(look.ratio);
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must finish before the picture is moved
        // into the list.
        QPainter p(&picture);
        // The option's own copy, moved inside the picture's margin.
        const QPoint back = QPoint(kMargin, kMargin) - option.rect.topLeft();
        // lookOf() has let only two elements through and checked their option types, so neither
        // cast below can give null.
        if (look.element == PE_PanelLineEdit) {
            QStyleOptionFrame at = *qstyleoption_cast<const QStyleOptionFrame*>(&option);
            at.rect.translate(back);
            QProxyStyle::drawPrimitive(look.element, &at, &p, widget);
        } else {
            QStyleOptionTabWidgetFrame at =
                *qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(&option);
            at.rect.translate(back);
            at.tabBarRect.translate(back);
            at.selectedTabRect.translate(back);
            QProxyStyle::drawPrimitive(look.element, &at, &p, widget);
        }
    }
    // The last picture, the one longest unused, goes before the new one enters, which holds the
    // list to kPanelsKept.
    if (panels_.size() == kPanelsKept) panels_.pop_back();
    panels_.insert(panels_.begin(), Panel{look, std::move(picture)});
    return panels_.front().picture;
}

}  // namespace rt
