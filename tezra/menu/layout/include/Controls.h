#pragma once

// The numbers of the tree window's controls. The event handling and the
// control security name the controls by these numbers, so they are fixed;
// note that BUTTON3 and BUTTON4 come after BUTTON7 and BUTTON8.
//
// Unscoped on purpose: the runtime names controls by plain int.

enum TreeControl : int {
    LIST1 = 1,      // ?LIST1, the tree list
    SHEET1 = 2,     // ?SHEET1
    TAB1 = 3,       // ?TAB1, the sheet's one tab
    LIST2 = 4,      // ?LIST2, the drop-down list of every row
    LOC_EXACT = 5,  // ?LOC:EXACT, the "Exactamente" check box
    LOC_FIND = 6,   // ?LOC:FIND, the search entry
    BUTTON7 = 7,    // ?BUTTON7, "&Expandir Todo"
    BUTTON8 = 8,    // ?BUTTON8, "Contraer Todo"
    BUTTON3 = 9,    // ?BUTTON3, the icon button
    BUTTON4 = 10,   // ?BUTTON4, "&Definidos Por Usuario"
};
