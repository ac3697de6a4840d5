#pragma once

// The menu's trees in the tests' tree notation (testsupport/TreeString.h):
// the entry queue and the tree list, read as tree strings, and a queue
// filled from one.

#include <string>
#include <string_view>

#include "MenuEntry.h"
#include "runtime/Snapshot.h"
#include "testsupport/TreeString.h"

namespace menutest {

// The queue's rows; the current row is the one last loaded.
std::string treeString(const MenuQueue& queue);
// The rows a tree list shows; the current row is its selected one.
std::string treeString(const rt::ControlSnapshot& list);
// Empties the queue and appends the written rows (caption and LEVEL, every
// other field blank or zero), then loads the marked row, if any.
void fillQueue(MenuQueue& queue, std::string_view written);

}  // namespace menutest
