#pragma once

// How KOBLIB talks to a PostgreSQL store: its timeouts, the size of its
// pool of connections and the wait before a server that failed is tried
// again. Plain values, from KOBLIB's settings.

#include <chrono>

namespace koblib {

struct ServerTimeouts {
    int connectMs = 3000;
    int statementMs = 5000;
};

struct ServerSettings {
    ServerTimeouts timeouts;
    int poolSize = 4;
    std::chrono::milliseconds backOff = std::chrono::seconds(1);
};

}  // namespace koblib
