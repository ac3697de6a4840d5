#pragma once

// KOBLIB's environment for one test: its settings and the home it finds its
// default store in start unset, and the old ones come back after.

#include "testsupport/ScopedEnvironment.h"

namespace koblib::testing {

class Environment : public testsupport::ScopedEnvironment {
  public:
    Environment()
        : ScopedEnvironment({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "KOBLIB_STORE",
                             "KOBLIB_TIMEOUT", "KOBLIB_POOL_SIZE", "KOBLIB_CONNECT_TIMEOUT",
                             "KOBLIB_STATEMENT_TIMEOUT"}) {}
};

}  // namespace koblib::testing
