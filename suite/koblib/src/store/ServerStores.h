#pragma once

// Opening a store on a PostgreSQL server. What reaches a server (libpq and
// the many libraries it pulls in) lives in a library of its own,
// libkoblib_pg.so, so that a process whose store is a file never loads it:
// libkoblib.so loads it beside itself for its first server store, while the
// administration tool and the tests have it linked in.
//
// Thread-safe.

#include <memory>
#include <string>

#include "Outcome.h"
#include "ServerSettings.h"
#include "StoreBackend.h"

namespace koblib {

// Checks the store at `uri`, bringing an older schema up to date.
Outcome<std::unique_ptr<StoreBackend>> openServerStore(const std::string& uri,
                                                       const ServerSettings& settings);

// Lets go of the library that reaches servers, once every store it opened
// is gone; as KOBLIB unloads.
void releaseServerStores();

}  // namespace koblib
