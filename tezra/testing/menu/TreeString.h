#pragma once

// Menu trees as text, so that a test states a whole tree in one string and
// compares it with a queue or with what the tree list shows.
//
// One row a line: an optional ">" for the current row, the sign of LEVEL
// ("-" collapsed, "+" otherwise), the depth, a blank and the caption in
// UTF-8 without its trailing blanks:
//
//     >-1 Politicas
//      +2 Transacciones
//      +3 Definicion de Politicas
//
// Written trees may indent their lines and begin or end with blank lines;
// tree() turns them into the form treeString() gives.

#include <string>
#include <string_view>

#include "MenuEntry.h"
#include "runtime/Snapshot.h"

namespace menutest {

// The queue's rows; the current row is the one last loaded.
std::string treeString(const MenuQueue& queue);
// The rows a tree list shows; the current row is its selected one.
std::string treeString(const rt::ControlSnapshot& list);
// A written tree as treeString() gives it. A malformed line throws.
std::string tree(std::string_view written);
// Empties the queue and appends the written rows (caption and LEVEL, every
// other field blank or zero), then loads the marked row, if any.
void fillQueue(MenuQueue& queue, std::string_view written);

}  // namespace menutest
