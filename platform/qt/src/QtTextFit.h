#pragma once

// Fits a button's or a check box's text to the room its control leaves it.
// The dialog units stay those of the window's face, so a control keeps its
// size; a text that does not fit is drawn in the same face stretched
// narrower, and then smaller, down to three quarters of its size. What still
// does not fit (a check box that runs past the window's edge) shows as much
// as fits, and its tip keeps the whole text. GUI thread only.

#include <QAbstractButton>

namespace rt {

// The pixels the control's text may take: a push button's width less its
// margins and its icon, as QtButton draws it; a check box's, from the end of
// its box to the control's edge or the window's, whichever comes first.
int textRoom(const QAbstractButton& control, int windowWidth);

// Gives the control the font its text fits in; `face` is the window's.
void fitText(QAbstractButton& control, const QFont& face, int windowWidth);

}  // namespace rt
