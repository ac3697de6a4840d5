#pragma once

// A sample of the window the backend mostly shows, for its tests and its
// sample program: the tree menu's layout, a queue of its rows and the image
// files the layout names.

#include <QString>
#include <cstdint>

#include "runtime/Layout.h"
#include "runtime/Queue.h"
#include "runtime/Text.h"

namespace sample {

enum Control {
    LIST1 = 1,
    SHEET1 = 2,
    TAB1 = 3,
    LIST2 = 4,
    LOC_EXACT = 5,
    LOC_FIND = 6,
    BUTTON7 = 7,
    BUTTON8 = 8,
    BUTTON3 = 9,
    BUTTON4 = 10,
};

// The part of a menu row that the two lists read: the caption, then the four
// colours, the icon number and the level.
#pragma pack(push, 1)
struct Row {
    rt::FixedText<100> TEXTO;
    std::int32_t NORMALFG, NORMALBG, SELECTEDFG, SELECTEDBG;
    std::int32_t ICONO;
    std::int32_t LEVEL;
};
#pragma pack(pop)

rt::WindowLayout treeWindow();

// The fifteen rows of the full menu, every folder collapsed: only the top row
// shows in the tree.
void fillRows(rt::Queue<Row>& rows);
// Opens (positive level) or closes every folder.
void setAllExpanded(rt::Queue<Row>& rows, bool expanded);

inline constexpr std::int32_t kAmber = 0x2FAAFB;  // 0x00BBGGRR of (251, 170, 47)

// Writes "expandir.ico", "contraer.ico", "subir1.ico" and "mano.cur" into the
// folder; false when one cannot be written.
bool writeImages(const QString& folder);

}  // namespace sample
