// An icon whose enlarged copies are made as scales ask for them draws exactly
// what Qt's icon of every copy, made at once, draws: at each size, scale and
// mode, and whichever scale asks first.
#include <gtest/gtest.h>

#include <QIcon>
#include <QPainter>

#include "QtSharpIconEngine.h"

namespace {

// A small image whose every pixel differs, so that any smoothing or any
// wrong copy shows.
QImage testImage() {
    QImage image(5, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(40 * x, 60 * y, 255 - 30 * x - 20 * y, 100 + 30 * y));
    return image;
}

QIcon everyCopy(const QImage& image) {
    QIcon icon;
    for (int m = 1; m <= rt::QtSharpIconEngine::kLargestMultiple; ++m)
        icon.addPixmap(rt::enlargedPixmap(image, m));
    return icon;
}

QImage pixels(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct Case {
    QSize size;
    qreal scale;
    QIcon::Mode mode;
};

TEST(QtSharpIconEngineTest, DrawsAsAnIconOfEveryCopy) {
    const QImage image = testImage();
    const QIcon every = everyCopy(image);
    for (const Case& c : {Case{{5, 4}, 1, QIcon::Normal}, Case{{5, 4}, 2, QIcon::Normal},
                          Case{{5, 4}, 1.5, QIcon::Normal}, Case{{5, 4}, 3, QIcon::Normal},
                          Case{{5, 4}, 6, QIcon::Normal}, Case{{3, 3}, 1, QIcon::Normal},
                          Case{{10, 8}, 1, QIcon::Normal}, Case{{10, 8}, 2, QIcon::Normal},
                          Case{{5, 4}, 1, QIcon::Disabled}, Case{{5, 4}, 2, QIcon::Disabled},
                          Case{{5, 4}, 2, QIcon::Selected}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at "
                                        << c.scale << ", mode " << c.mode);
        const QIcon sharp(new rt::QtSharpIconEngine(image));
        EXPECT_EQ(sharp.actualSize(c.size, c.mode), every.actualSize(c.size, c.mode));
        const QPixmap ours = sharp.pixmap(c.size, c.scale, c.mode);
        const QPixmap theirs = every.pixmap(c.size, c.scale, c.mode);
        EXPECT_EQ(ours.devicePixelRatio(), theirs.devicePixelRatio());
        EXPECT_EQ(pixels(ours), pixels(theirs));

        // Painted on a device of that scale, as a button paints it.
        QImage a(QSize(12, 10) * c.scale, QImage::Format_ARGB32_Premultiplied);
        a.setDevicePixelRatio(c.scale);
        a.fill(Qt::white);
        QImage b = a.copy();
        {
            QPainter pa(&a);
            sharp.paint(&pa, QRect(QPoint(1, 1), c.size), Qt::AlignCenter, c.mode);
            QPainter pb(&b);
            every.paint(&pb, QRect(QPoint(1, 1), c.size), Qt::AlignCenter, c.mode);
        }
        EXPECT_EQ(a, b);
    }
}

TEST(QtSharpIconEngineTest, AScaleAskedLaterStillGetsItsOwnCopy) {
    const QImage image = testImage();
    const QIcon every = everyCopy(image);
    const QIcon sharp(new rt::QtSharpIconEngine(image));
    // Unscaled first, as a window on an ordinary screen draws it; then a
    // screen at twice the scale.
    EXPECT_EQ(pixels(sharp.pixmap(QSize(5, 4), 1.0)), pixels(every.pixmap(QSize(5, 4), 1.0)));
    const QPixmap twice = sharp.pixmap(QSize(5, 4), 2.0);
    EXPECT_EQ(twice.size(), QSize(10, 8));
    EXPECT_EQ(pixels(twice), pixels(every.pixmap(QSize(5, 4), 2.0)));
}

TEST(QtSharpIconEngineTest, OffersEverySizeThereIs) {
    const QImage image = testImage();
    const QIcon sharp(new rt::QtSharpIconEngine(image));
    EXPECT_EQ(sharp.availableSizes(), everyCopy(image).availableSizes());
    EXPECT_FALSE(sharp.isNull());
    EXPECT_TRUE(QIcon(new rt::QtSharpIconEngine(QImage())).isNull());
}

}  // namespace
