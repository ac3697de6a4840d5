#pragma once

// The rights the grants that apply to a user give, whichever store they come
// from: of each grantee's grants (the user's, the group's, everyone's) only
// the most specific counts, and the rights are the union of those. Not
// thread-safe: one per question.

#include <optional>

#include "StoreRows.h"

namespace koblib {

class GrantUnion {
  public:
    // `grantee` 0 is the user, 1 the group, 2 everyone; others are ignored.
    // A grant naming the procedure beats one for every procedure, then one
    // naming the application beats one for every application.
    void add(int grantee, bool everyProcedure, bool everyApplication, Rights rights);
    // No value when no grant applied.
    std::optional<Rights> rights() const;

  private:
    static constexpr int kNone = 4;
    int kept_[3] = {kNone, kNone, kNone};  // the specificity kept, lower counting first
    Rights rights_[3];
};

}  // namespace koblib
