/*
 * Refuses each close of the frame and calls the callback instead.
 */
#include "QtDockFrame.h"

#include <QCloseEvent>

namespace rt {

void QtDockFrame::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeAsked_();
}

}  // namespace rt
