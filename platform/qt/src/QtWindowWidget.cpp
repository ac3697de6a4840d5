/*
 * Turns close requests, a plain Escape and resizes from outside into calls to the two callbacks,
 * and leaves the decision to them.
 */
#include "QtWindowWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace rt {

void QtWindowWidget::resizeQuietly(const QSize& size) {
    quiet_ = true;
    resize(size);
    quiet_ = false;
}

void QtWindowWidget::closeEvent(QCloseEvent* event) {
    // Qt hides a widget whose close event stays accepted, so it is refused here.
    event->ignore();
    closeAsked_();
}

void QtWindowWidget::keyPressEvent(QKeyEvent* event) {
    if (closesOnEscape_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        closeAsked_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QtWindowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!quiet_) resized_();
}

}  // namespace rt
