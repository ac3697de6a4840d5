#pragma once

// The per-user default store is made once, on the first run, as a demo in
// which everyone may do everything, and says so. A marker in KOBLIB's
// settings folder remembers that it was made, so that a default store that
// goes missing later (removed, or XDG_DATA_HOME pointed elsewhere) is
// refused instead of coming back open to everyone. This guards against
// making one silently, not against the person who owns the files: that
// person may always make a store of their own.

#include <optional>
#include <string>

#include "Outcome.h"
#include "Settings.h"

namespace koblib {

// Makes the demo store at the default path when no store is there and no
// demo store was made before. What to tell the person when one was made;
// none when nothing was to be made; or why it could not be made.
Outcome<std::optional<std::string>> makeDemoStoreOnce(const Settings& settings);

// Why a missing default store is not made again, and how to make one.
std::string demoStoreNotMadeAgain(const Settings& settings);

}  // namespace koblib
