/*
 * Works out how far a control's text must be narrowed and draws it that way. fitText measures the
 * text in the control's own font, compares it with the width textRoom leaves, and stores the
 * resulting scale in the control's QtTextScale; drawScaledText applies a scale through the
 * painter. Nothing here watches the control, so a new text, font or width needs another fitText
 * call.
 */
#include "QtTextFit.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

namespace rt {
namespace {

// The narrowest a text is drawn, as Qt's condensed width is: narrower
// letters stop reading as the same face.
constexpr qreal kNarrowest = static_cast<int>(QFont::Condensed) / 100.0;

// An & marks the shortcut letter and takes no width, so "&Save" is measured as "Save".
qreal textWidth(const QFont& font, const QString& text) {
    QString plain = text;
    plain.remove(u'&');
    return QFontMetricsF(font).horizontalAdvance(plain);
}

}  // namespace

int textRoom(const QAbstractButton& control, int windowWidth) {
    const QStyle* style = control.style();
    if (qobject_cast<const QCheckBox*>(&control)) {
        QStyleOptionButton opt;
        opt.initFrom(&control);
        const int box = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, &control) +
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, &control);
        // Negative when the box itself lies past the window's edge; fitText then settles on
        // kNarrowest.
        const int right = std::min(control.width(), windowWidth - control.x());
        return right - box;
    }
    QStyleOptionButton opt;
    opt.initFrom(&control);
    const int gap = style->pixelMetric(QStyle::PM_ButtonMargin, &opt, &control) / 2;
    const int icon = control.icon().isNull() ? 0 : control.iconSize().width() + gap;
    return control.width() - 2 * gap - icon;
}

void fitText(QAbstractButton& control, int windowWidth) {
    auto* fit = dynamic_cast<QtTextScale*>(&control);
    if (!fit) return;
    const QString text = control.text();
    const int room = textRoom(control, windowWidth);
    qreal scale = 1;
    // For 120 pixels of text in a room of 100, 100 * 256 / 120 floors to 213, and 213 / 256 of 120
    // is about 99.8.
    if (const qreal natural = std::ceil(textWidth(control.font(), text)); natural > room) {
        // Rounded down, so that the drawn width never passes the room.
        scale = std::clamp(std::floor(room * 256 / natural) / 256, kNarrowest, 1.0);
    }
    if (scale != fit->textScale()) {
        fit->setTextScale(scale);
        control.update();
    }
}

void drawScaledText(QPainter& painter, const QWidget& control, const QRect& room, int flags,
                    const QString& text, const QPalette& palette, QPalette::ColorRole role,
                    qreal scale) {
    painter.save();
    // Clipped before scaling, so the clip is in unscaled pixels; the origin then moves to the
    // room's left edge, which keeps that edge fixed as the text narrows.
    painter.setClipRect(room, Qt::IntersectClip);
    painter.translate(room.left(), 0);
    painter.scale(scale, 1);
    // The room as wide as the unscaled text sees it, so alignment holds.
    const QRect across(0, room.top(), static_cast<int>(std::ceil(room.width() / scale)),
                       room.height());
    control.style()->drawItemText(&painter, across, flags, palette, control.isEnabled(), text,
                                  role);
    painter.restore();
}

}  // namespace rt
