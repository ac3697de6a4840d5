#include "QtSharpIconEngine.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace rt {

QPixmap enlargedPixmap(const QImage& image, int multiple) {
    QPixmap pixmap = QPixmap::fromImage(
        multiple == 1
            ? image
            : image.scaled(image.size() * multiple, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    pixmap.setDevicePixelRatio(multiple);
    return pixmap;
}

const QIcon& QtSharpIconEngine::copiesFor(qreal scale) {
    // Qt takes the copy of the smallest scale at or above the one asked for.
    const int multiple = std::clamp(static_cast<int>(std::ceil(scale)), 1, kLargestMultiple);
    while (made_ < multiple) copies_.addPixmap(enlargedPixmap(image_, ++made_));
    return copies_;
}

void QtSharpIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                              QIcon::State state) {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    copiesFor(scale).paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize QtSharpIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return copiesFor(1).actualSize(size, mode, state);
}

QPixmap QtSharpIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return copiesFor(1).pixmap(size, 1.0, mode, state);
}

QPixmap QtSharpIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                        qreal scale) {
    // `size` is in the screen's pixels; Qt's icon is asked in the logical ones.
    return copiesFor(scale).pixmap(size / std::max(scale, 1.0), scale, mode, state);
}

QList<QSize> QtSharpIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    // A window's icon is handed to the window system in every size there is.
    return copiesFor(kLargestMultiple).availableSizes(mode, state);
}

}  // namespace rt
