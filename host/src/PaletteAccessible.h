#pragma once

// What a screen reader makes of the palette: the entry and the list sit in a
// box read as a combo box, as an editable combo box's entry and list are; the
// row highlighted from the entry is announced as the list's focus and
// selection, since the keyboard focus stays in the entry. GUI thread only.

class QAbstractItemView;
class QWidget;

// The widget is read as a combo box with this name.
void markAsPaletteCombo(QWidget* box);
// Says that the list's row `row` is now the one highlighted.
void announceHighlighted(QAbstractItemView* list, int row);
