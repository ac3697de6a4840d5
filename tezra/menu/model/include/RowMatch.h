#pragma once

// Which catalogue leaf a row of the queue starts: its branch by MODULO, then
// its procedure by PROCEDIMIENTO among that branch's leaves, in catalogue
// order.

#include <optional>
#include <string_view>

#include "Catalogue.h"
#include "MenuEntry.h"

namespace menu {

// A field matches a name when, without trailing blanks, both are equal in
// upper case. Leading blanks are kept.
bool namesMatch(std::string_view field, std::string_view name);

// The branch whose name MODULO matches, if any.
std::optional<Branch> branchOf(const MenuEntry& row);
// The leaf of `branch` whose name PROCEDIMIENTO matches; null for a folder
// or a key that names none.
const CatalogueRow* leafOf(Branch branch, const MenuEntry& row);

}  // namespace menu
