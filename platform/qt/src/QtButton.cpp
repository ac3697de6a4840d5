#include "QtButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace rt {

QtButton::QtButton(int control, const QString& text, QtPost post, QWidget* parent)
    : QPushButton(text, parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this,
            [control, post = std::move(post)] { post(Event::accepted(control)); });
}

void QtButton::paintEvent(QPaintEvent* event) {
    if (icon().isNull() || text().isEmpty() || sizeHint().width() <= width()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    const int gap = style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, this) / 2;
    const QRect inner = rect().adjusted(gap, 0, -gap, 0);
    const QSize size = iconSize();
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    p.drawPixmap(
        inner.left(), (height() - size.height()) / 2,
        icon().pixmap(size, devicePixelRatioF(), mode, isChecked() ? QIcon::On : QIcon::Off));

    const QRect textRect = inner.adjusted(size.width() + gap, 0, 0, 0);
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
    flags |= style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this) ? Qt::TextShowMnemonic
                                                                          : Qt::TextHideMnemonic;
    p.setClipRect(textRect);
    style()->drawItemText(&p, textRect, flags, opt.palette, isEnabled(), text(),
                          QPalette::ButtonText);
}

}  // namespace rt
