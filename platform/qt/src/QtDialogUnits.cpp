#include "QtDialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace rt {
namespace {

// a * b / c, rounded half away from zero.
int mulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

}  // namespace

QtDialogUnits::QtDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseWidth_ = (letters / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

int QtDialogUnits::x(int units) const {
    return mulDiv(units, baseWidth_, 4);
}

int QtDialogUnits::y(int units) const {
    return mulDiv(units, baseHeight_, 8);
}

QRect QtDialogUnits::rect(int x, int y, int width, int height) const {
    // Both edges are rounded, so that neighbours that touch in units touch in
    // pixels too.
    const int left = this->x(x), top = this->y(y);
    return QRect(left, top, this->x(x + width) - left, this->y(y + height) - top);
}

}  // namespace rt
