/*
 * Paints each widget's own rendering into one image, and encodes such an image as PNG in memory
 * before it goes to disk.
 */
#include "ScreenGrab.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <string_view>

#include "runtime/ReplaceFile.h"

namespace {

// Where no window covers the picture.
const QColor kDesktop(0x4A, 0x5A, 0x6A);

}  // namespace

QImage grabScreen(QWidget* frame, const std::vector<QWidget*>& windows) {
    std::vector<QWidget*> shown{frame};
    for (QWidget* w : windows)
        if (w && w != frame && w->isWindow() && w->isVisible()) shown.push_back(w);
    // The union may begin left of the frame: with a window at x -50 and the frame at 0,
    // subtracting the corner draws them at 0 and 50.
    QRect area;
    for (QWidget* w : shown) area |= w->geometry();
    const qreal ratio = frame->devicePixelRatioF();
    // Sized in device pixels, 800 by 600 at ratio 2 giving 1600 by 1200, while painting stays in
    // logical units.
    QImage image((QSizeF(area.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kDesktop);
    QPainter painter(&image);
    for (QWidget* w : shown)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    return image;
}

std::string savePicture(const QImage& picture, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return "the picture cannot be made into a PNG";
    return rt::replaceFile(path,
                           std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                           rt::FileMode::Ordinary);
}
