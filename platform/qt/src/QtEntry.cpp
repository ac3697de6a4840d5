#include "QtEntry.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "QtConvert.h"

namespace rt {

QtEntry::QtEntry(int control, int width, QtPost post, QWidget* parent)
    : QLineEdit(parent), control_(control), post_(std::move(post)) {
    if (width > 0) setMaxLength(width);
    // textEdited, unlike textChanged, comes from the person only.
    connect(this, &QLineEdit::textEdited, this, [this] { postText(EventKind::ControlData); });
    connect(this, &QLineEdit::returnPressed, this, [this] { postText(EventKind::Accepted); });
}

void QtEntry::setPlaces(const QRect& resting, const QRect& editing) {
    resting_ = resting;
    editing_ = editing.united(resting);
    setGeometry(hasFocus() ? editing_ : resting_);
}

void QtEntry::paintEvent(QPaintEvent* event) {
    // A blink repaints the cursor's rectangle and nothing else. A picture
    // lands on whole pixels of the screen only at a whole multiple of a scale.
    const qreal ratio = devicePixelRatio();
    const bool blink = !keeping_ && hasFocus() && ratio == std::floor(ratio) &&
                       (event->region() - QRegion(cursorRect())).isEmpty();
    if (!blink) {
        if (!keeping_) {
            ++repaints_;
            blinksDrawn_ = blinksKept_ = 0;
        }
        QLineEdit::paintEvent(event);
        return;
    }
    lastBlink_ = 1 - lastBlink_;
    if (blinksKept_ == 2) {
        QPainter(this).drawImage(QPoint(0, 0), blinks_[lastBlink_]);
        return;
    }
    QLineEdit::paintEvent(event);
    // A widget can be drawn elsewhere only outside its paint event.
    if (blinksDrawn_++ < 2)
        QTimer::singleShot(0, this,
                           [this, n = lastBlink_, r = repaints_] { keepBlinkPicture(n, r); });
}

void QtEntry::keepBlinkPicture(int n, int repaints) {
    if (repaints != repaints_) return;
    const qreal ratio = devicePixelRatio();
    QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    keeping_ = true;
    render(&picture, QPoint(), QRegion(rect()), RenderFlags(DrawChildren));
    keeping_ = false;
    blinks_[n] = std::move(picture);
    ++blinksKept_;
}

void QtEntry::focusInEvent(QFocusEvent* event) {
    setPlaceholderText(message_);
    if (editing_.isValid()) {
        setGeometry(editing_);
        raise();
    }
    QLineEdit::focusInEvent(event);
}

void QtEntry::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    setPlaceholderText({});
    if (resting_.isValid()) setGeometry(resting_);
    setCursorPosition(0);  // at rest the square shows the text's beginning
}

void QtEntry::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Escape gives up what was typed and leaves the entry, confirming nothing.
    if (text() != shown_) {
        setText(shown_);
        postText(EventKind::ControlData);
    }
    event->accept();
    clearFocus();
}

void QtEntry::postText(EventKind kind) {
    Event e = Event::of(kind, control_);
    e.hasText = true;
    e.text = cp1252Text(this->text());
    const std::string posted = e.text;
    if (post_(std::move(e))) text_.personChanged(posted);
}

void QtEntry::applySnapshot(const ControlSnapshot& control) {
    if (!text_.take(control.text)) return;
    shown_ = qtText(control.text);
    if (shown_ != text()) setText(shown_);
}

}  // namespace rt
