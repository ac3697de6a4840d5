#pragma once

// What a host and the menu agree on, beside the entry points of tezra.h: the
// thread the menu reports to, the events other threads post to a menu window,
// the codes of the menu's notifications, the name the menu runs under in the
// security library, and the numbers of the tree window's controls. A host
// includes this header and links nothing of the module.

#include <cstdint>

namespace tezra {

// The application's main thread, the host's first: the only thread the menu
// notifies.
inline constexpr int kApplicationThread = 1;

// Posted to a menu's thread by any other thread: shows a hidden menu window.
inline constexpr int kShowMenuEvent = 99999;
// Posted likewise: docks and shows a hidden menu window, then lets it float,
// but only while GLO:QVARIA holds a window request (not 0).
inline constexpr int kBringBackMenuEvent = 1024;

// The menu's notifications to the application thread. "Started" carries 0;
// "hidden" carries the number of the thread the menu started last, or 0.
inline constexpr std::uint32_t kMenuStartedNotification = 1;
inline constexpr std::uint32_t kMenuHiddenNotification = 2;

// The menu procedure as the security library and the error manager know it.
inline constexpr const char* kMenuProcedure = "Tezra:TreeApp";

}  // namespace tezra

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
