#pragma once

// An icon of one image, drawn on a scaled screen from copies enlarged pixel
// by pixel to a whole multiple of its size, sharp where smoothing would blur
// it. Each copy is made the first time a scale asks for it, so a window on
// an unscaled screen enlarges nothing. Qt's own icon of the copies made so
// far picks and draws, exactly as it would with every copy there: it takes
// the copy of the scale asked for or, above the largest, the largest. GUI
// thread only.

#include <QIconEngine>
#include <QImage>

namespace rt {

class QtSharpIconEngine : public QIconEngine {
  public:
    // The largest multiple kept: a scale of up to four.
    static constexpr int kLargestMultiple = 4;

    explicit QtSharpIconEngine(QImage image) : image_(std::move(image)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override { return image_.isNull(); }
    QString key() const override { return QStringLiteral("tzqt-sharp"); }
    QIconEngine* clone() const override { return new QtSharpIconEngine(*this); }

  private:
    QtSharpIconEngine(const QtSharpIconEngine&) = default;
    // Qt's icon of the copies up to the multiple `scale` needs.
    const QIcon& copiesFor(qreal scale);

    QImage image_;
    QIcon copies_;
    int made_ = 0;  // copies_ holds the multiples 1 to made_
};

// The image enlarged pixel by pixel to `multiple` times its size, drawn at
// its own size on a screen of that scale.
QPixmap enlargedPixmap(const QImage& image, int multiple);

}  // namespace rt
