#pragma once

// Trees as text, so that a test states a whole tree in one string and
// compares it with what the code under test holds or shows.
//
// One row a line: an optional ">" for the current row, the sign of the row's
// level ("-" collapsed, "+" otherwise), its depth, a blank and the caption in
// UTF-8 without its trailing blanks (a row without a caption ends at its
// depth):
//
//     >-1 Politicas
//      +2 Transacciones
//      +3 Definicion de Politicas
//
// Written trees may indent their lines and begin or end with blank lines;
// tree() turns them into the form treeString() gives.

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct TreeRow {
    std::string caption;  // UTF-8
    int level = 0;        // the depth, negative when the row is collapsed
    bool current = false;
};

std::string treeString(const std::vector<TreeRow>& rows);
// The rows of a written tree. A malformed line throws std::invalid_argument.
std::vector<TreeRow> parseTree(std::string_view written);
// A written tree as treeString() gives it.
std::string tree(std::string_view written);

}  // namespace testsupport
