/*
 * Leads a queue row back to its catalogue entry, MODULO giving the branch and PROCEDIMIENTO the
 * leaf, both through one comparison.
 */
#include "RowMatch.h"

#include "runtime/Text.h"

namespace menu {

// `name` must come without trailing blanks: they are cut from `field` alone.
bool namesMatch(std::string_view field, std::string_view name) {
    return rt::upper(rt::rtrim(field)) == rt::upper(name);
}

std::optional<Branch> branchOf(const MenuEntry& row) {
    for (Branch branch : {Branch::Politicas, Branch::Ayuda})
        if (namesMatch(row.MODULO.view(), factsOf(branch).modulo)) return branch;
    return std::nullopt;
}

const CatalogueRow* leafOf(Branch branch, const MenuEntry& row) {
    for (const CatalogueRow& leaf : kCatalogue)
        if (leaf.branch == branch && leaf.start != Start::Nothing &&
            namesMatch(row.PROCEDIMIENTO.view(), leaf.name))
            return &leaf;
    return nullptr;
}

}  // namespace menu
