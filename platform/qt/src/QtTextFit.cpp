#include "QtTextFit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

namespace rt {
namespace {

// The narrowest a text is drawn: Qt's condensed width, three quarters of the
// face's. Narrower letters stop reading as the same face.
constexpr int kNarrowest = QFont::Condensed;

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
    if (!text.isEmpty() && textWidth(font, text) > room) {
        // The window's own face drawn narrower: the same face file scaled
        // across, where another face is one more file to find and load on
        // the first window. One stretch for every text that needs it, so
        // that they share one font, and they read alike.
        font.setStretch(kNarrowest);
        // Then one try at the size that should fit, none below the floor
        // (each size is a font of its own to load). A text that no size
        // fits is cut at its full size.
        const int narrow = textWidth(font, text);
        const qreal fitting = std::floor(font.pointSizeF() * room / narrow * 2) / 2;
        if (narrow > room && fitting >= face.pointSizeF() * 3 / 4) {
            QFont smaller = font;
            smaller.setPointSizeF(fitting);
            if (textWidth(smaller, text) <= room) font = smaller;
        }
    }
    if (control.font() != font) control.setFont(font);
}

}  // namespace rt
