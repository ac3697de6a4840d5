#pragma once

// How KOBLIB talks to a PostgreSQL store: its timeouts, the size of its
// pool of connections, the wait before a server that failed is tried
// again, and whether the store is watched for changes so that answers may be
// kept. Plain values, from KOBLIB's settings.

#include <chrono>
#include <optional>

namespace koblib {

struct ServerTimeouts {
    int connectMs = 3000;
    int statementMs = 5000;
};

struct ServerSettings {
    ServerTimeouts timeouts;
    int poolSize = 4;
    std::chrono::milliseconds backOff = std::chrono::seconds(1);
    // The watch's heartbeat (ChangeWatch.h); none, and nothing watches.
    std::optional<std::chrono::milliseconds> heartbeat;
};

}  // namespace koblib
