/*
 * Posts an accepted event for each click, and paints the button itself only when icon and text
 * together are too wide or the text scale is below 1. The style then draws the bevel, and icon and
 * text are laid over it.
 */
#include "QtButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace rt {

QtButton::QtButton(int control, const QString& text, QtPost post, QWidget* parent)
    : QPushButton(text, parent) {
    // Otherwise a button inside a QDialog would be auto-default and could take Enter.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this,
            [control, post = std::move(post)] { post(Event::accepted(control)); });
}

void QtButton::paintEvent(QPaintEvent* event) {
    const bool withIcon = !icon().isNull() && !text().isEmpty() && sizeHint().width() > width();
    if (!withIcon && textScale() >= 1) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Bevel only: the style's label would draw icon and text a second time.
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    const int gap = style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, this) / 2;
    QRect textRect = rect().adjusted(gap, 0, -gap, 0);
    int flags = Qt::AlignVCenter;
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        p.drawPixmap(
            textRect.left(), (height() - size.height()) / 2,
            icon().pixmap(size, devicePixelRatioF(), mode, isChecked() ? QIcon::On : QIcon::Off));
        // With a gap of 4 and an icon 16 wide, the text starts at 4 + 16 + 4 = 24; its right edge
        // stays.
        textRect.setLeft(textRect.left() + size.width() + gap);
        flags |= Qt::AlignLeft;
    } else {
        flags |= Qt::AlignHCenter;
    }
    flags |= style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this) ? Qt::TextShowMnemonic
                                                                          : Qt::TextHideMnemonic;
    drawScaledText(p, *this, textRect, flags, text(), opt.palette, QPalette::ButtonText,
                   textScale());
}

}  // namespace rt
