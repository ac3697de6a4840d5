/*
 * Paints a row in two lines, the caption with its key above and the folder path in a smaller font
 * below, and sizes rows to match. The texts come from the PaletteList held by reference, with the
 * index giving just the row number, so the view must show that same list and the list must outlive
 * the painting.
 */
#include "PaletteDelegate.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "PaletteList.h"

namespace {

constexpr int kMargin = 6;   // around a row's texts
constexpr int kGutter = 22;  // the star's column
constexpr int kGap = 12;     // between the caption and the key

QFont smaller(QFont font) {
    // A font set in pixels has a point size of -1, so its pixel size is scaled instead: 10 points
    // become 9, and 12 pixels become 10. The minimum of 1 keeps the size valid.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.9);
    else
        font.setPixelSize(std::max(1, font.pixelSize() * 9 / 10));
    return font;
}

// Half way to the background: readable, and plainly second to the caption.
QColor dimmed(const QColor& text, const QColor& background) {
    return QColor((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                  (text.blue() + background.blue()) / 2);
}

}  // namespace

PaletteDelegate::PaletteDelegate(const PaletteList& list, QObject* parent)
    : QStyledItemDelegate(parent), list_(list) {}

QSize PaletteDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int lines =
        QFontMetrics(option.font).height() + QFontMetrics(smaller(option.font)).height();
    // Has to agree with paint(): one line in each font and a margin above and below. The palette's
    // view has uniform item sizes, so one row's height serves for the others.
    return {option.rect.width(), lines + 2 * kMargin};
}

void PaletteDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const PaletteList::Shown row = list_.shown(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& colours = option.palette;
    const QColor background = colours.color(selected ? QPalette::Highlight : QPalette::Base);
    const QColor text = colours.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor dim = dimmed(text, background);

    // The view uses the same painter for other rows, so pen, font and clip are put back at the
    // end.
    painter->save();
    painter->fillRect(option.rect, background);
    const QRect inner = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QFontMetrics captionMetrics(option.font);
    const QFont pathFont = smaller(option.font);

    if (row.favourite) {
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(QRect(inner.left(), inner.top(), kGutter, captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("★"));
    }

    painter->setFont(option.font);
    painter->setPen(dim);
    // Measured before the caption is laid out, since the caption gets what is left: a row 560 wide
    // leaves 548 inside the margins, and a key of 60 leaves 548 - 22 - 60 - 12 = 454.
    const int keyWidth = captionMetrics.horizontalAdvance(row.key);
    painter->drawText(
        QRect(inner.right() - keyWidth, inner.top(), keyWidth + 1, captionMetrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, row.key);

    // The caption, with the matched letters in a bold face of its own.
    QTextLayout caption(row.caption, option.font, painter->device());
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : row.bold) {
        QTextLayout::FormatRange bold;
        bold.start = start;
        bold.length = length;
        bold.format.setFontWeight(QFont::Bold);
        formats.push_back(bold);
    }
    caption.setFormats(formats);
    caption.beginLayout();
    // One line is laid out and no more, so words that don't fit are not drawn; the clip below cuts
    // a single word that is too wide.
    QTextLine line = caption.createLine();
    line.setLineWidth(inner.width() - kGutter - keyWidth - kGap);
    caption.endLayout();
    painter->setPen(text);
    painter->setClipRect(QRect(inner.left() + kGutter, inner.top(),
                               inner.width() - kGutter - keyWidth - kGap, inner.height()));
    caption.draw(painter, QPointF(inner.left() + kGutter, inner.top()));
    // The path may run beneath the key to the right margin, beyond the caption's clip.
    painter->setClipping(false);

    painter->setFont(pathFont);
    painter->setPen(dim);
    const QRect pathRect(inner.left() + kGutter, inner.top() + captionMetrics.height(),
                         inner.width() - kGutter, QFontMetrics(pathFont).height());
    // Shortened from the left, so that the folders nearest the row stay readable.
    painter->drawText(pathRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(pathFont).elidedText(row.path, Qt::ElideLeft, pathRect.width()));
    painter->restore();
}
