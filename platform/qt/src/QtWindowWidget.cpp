#include "QtWindowWidget.h"

#include <QCloseEvent>

namespace rt {

void QtWindowWidget::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeAsked_();
}

}  // namespace rt
