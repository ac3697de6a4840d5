#include "QtTextFit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace rt {
namespace {

// Narrow enough for the layouts' labels at the stand-ins' sizes.
const QString& narrowFace() {
    static const QString face = QStringLiteral("Liberation Sans Narrow");
    return face;
}

bool hasNarrowFace() {
    static const bool has = QFontDatabase::families().contains(narrowFace(), Qt::CaseInsensitive);
    return has;
}

int textWidth(const QFont& font, const QString& text) {
    QString plain = text;
    plain.remove(u'&');
    return QFontMetrics(font).horizontalAdvance(plain);
}

}  // namespace

int textRoom(const QAbstractButton& control, int windowWidth) {
    const QStyle* style = control.style();
    if (qobject_cast<const QCheckBox*>(&control)) {
        QStyleOptionButton opt;
        opt.initFrom(&control);
        const int box = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, &control) +
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, &control);
        const int right = std::min(control.width(), windowWidth - control.x());
        return right - box;
    }
    QStyleOptionButton opt;
    opt.initFrom(&control);
    const int gap = style->pixelMetric(QStyle::PM_ButtonMargin, &opt, &control) / 2;
    const int icon = control.icon().isNull() ? 0 : control.iconSize().width() + gap;
    return control.width() - 2 * gap - icon;
}

void fitText(QAbstractButton& control, const QFont& face, int windowWidth) {
    const QString text = control.text();
    const int room = textRoom(control, windowWidth);
    QFont font = face;
    if (text.isEmpty() || textWidth(font, text) <= room) {
        if (control.font() != face) control.setFont(face);
        return;
    }
    if (hasNarrowFace()) font.setFamilies({narrowFace()});
    QFont smaller = font;
    const qreal floor = face.pointSizeF() * 3 / 4;
    while (textWidth(smaller, text) > room && smaller.pointSizeF() - 0.5 >= floor)
        smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
    // A text that no size fits is cut at its full size rather than shrunk.
    control.setFont(textWidth(smaller, text) <= room ? smaller : font);
}

}  // namespace rt
