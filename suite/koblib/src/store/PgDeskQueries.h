#pragma once

// The texts a desk of a server store runs in place of those on the tables
// (StoreOperations::tableTexts): calls of the store's functions
// (PgDeskAccess.h), which answer only for the desk's own suite user.

#include "StoreOperations.h"

namespace koblib {

const ReadTexts& deskTexts();

}  // namespace koblib
