#pragma once

// The roles a screen reader gives the runtime's windows: a window of its own
// is a frame, or a dialog when it opened over another window of its thread
// (the security definition over the menu, say); a docked one is a part of
// the host's frame. GUI thread only.

#include <QWidget>

namespace rt {

// Once per process, before the first window is shown.
void installAccessibleRoles();

// Marks the client area of a window that opened over another of its thread.
void markOpenedOver(QWidget* client);

}  // namespace rt
