#pragma once

// What a screen reader makes of the palette: the entry and the list sit in a
// box read as a combo box, as an editable combo box's entry and list are.
// (The row highlighted from the entry needs nothing more: the list announces
// its current row as focused though the keyboard stays in the entry.) GUI
// thread only.

class QWidget;

// The widget is read as a combo box.
void markAsPaletteCombo(QWidget* box);
