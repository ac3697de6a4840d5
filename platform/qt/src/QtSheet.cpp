#include "QtSheet.h"

namespace rt {

// The base lays the pages out in both events, and only once it is visible.
void QtSheet::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    laidOut_();
}

void QtSheet::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    if (isVisible()) laidOut_();
}

}  // namespace rt
