/*
 * Reduces a user's grants to at most one per grantee and joins the flags of those kept with OR.
 */
#include "GrantUnion.h"

namespace koblib {

void GrantUnion::add(int grantee, bool everyProcedure, bool everyApplication, Rights rights) {
    if (grantee < 0 || grantee >= 3) return;
    // Both named gives 0, the procedure alone 1, the application alone 2, neither 3; kNone, 4,
    // lets the first grant in.
    const int specificity = int{everyProcedure} * 2 + int{everyApplication};
    if (specificity >= kept_[grantee]) return;
    kept_[grantee] = specificity;
    rights_[grantee] = rights;
}

std::optional<Rights> GrantUnion::rights() const {
    std::optional<Rights> all;
    for (int g = 0; g < 3; ++g) {
        if (kept_[g] == kNone) continue;
        if (!all) all = Rights{};
        all->add = all->add || rights_[g].add;
        all->change = all->change || rights_[g].change;
        all->remove = all->remove || rights_[g].remove;
        all->viewOnly = all->viewOnly || rights_[g].viewOnly;
    }
    return all;
}

}  // namespace koblib
