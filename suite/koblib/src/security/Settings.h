#pragma once

// Where KOBLIB keeps its store and how long it waits for a locked one. Read
// once, when the library loads; not thread-safe (it reads the environment).
//
// The store is the one a host handed over as "KOBLIB_STORE" (rt::handOver),
// else KOBLIB_STORE when set and not empty; else the key "store" of
// section [koblib] in $XDG_CONFIG_HOME/tezra/koblib.ini (~/.config when
// unset), a relative path there being taken from the INI file's folder; else
// the per-user default $XDG_DATA_HOME/tezra/koblib.sqlite (~/.local/share
// when unset). A store setting may instead be a postgresql:// URI, taken as
// it is (StoreLocation.h). The wait is KOBLIB_TIMEOUT or the key "timeout",
// in milliseconds.
//
// For a server store: KOBLIB_POOL_SIZE or "pool_size" connections at most,
// KOBLIB_CONNECT_TIMEOUT or "connect_timeout" and KOBLIB_STATEMENT_TIMEOUT
// or "statement_timeout" in milliseconds; KOBLIB_CACHE or "cache", 1 (the
// default) to keep the answers the server confirms (KeptAnswers.h) or 0 to
// ask it every time, and KOBLIB_HEARTBEAT or "heartbeat", how many
// milliseconds apart the counter is read when no change is heard of. A
// value that is not a number, or is out of its range (timeouts up to an
// hour, pools up to 1000 connections, heartbeats from 50 ms to a minute),
// keeps the default and says so in `problem`, a line for each.

#include <cstdint>
#include <string>

namespace koblib {

enum class StoreOrigin : std::uint8_t {
    Named,    // a setting names it: it must exist
    Default,  // the per-user default: created on first use
};

inline constexpr int kDefaultBusyTimeoutMs = 2000;
inline constexpr int kDefaultPoolSize = 4;
inline constexpr int kDefaultConnectTimeoutMs = 3000;
inline constexpr int kDefaultStatementTimeoutMs = 5000;
inline constexpr int kMostTimeoutMs = 3'600'000;
inline constexpr int kMostPoolSize = 1000;
inline constexpr int kDefaultHeartbeatMs = 1000;
inline constexpr int kLeastHeartbeatMs = 50;
inline constexpr int kMostHeartbeatMs = 60'000;

struct Settings {
    std::string storePath;  // empty when no place could be worked out
    StoreOrigin origin = StoreOrigin::Named;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    int poolSize = kDefaultPoolSize;
    int connectTimeoutMs = kDefaultConnectTimeoutMs;
    int statementTimeoutMs = kDefaultStatementTimeoutMs;
    int keepAnswers = 1;  // 1 or 0
    int heartbeatMs = kDefaultHeartbeatMs;
    std::string problem;  // why the path is empty, or what was wrong in a setting
    // Beside koblib.ini: remembers that the demo store was made (DemoStore.h);
    // empty when there is no settings folder.
    std::string demoMarker;
};

Settings readSettings();

}  // namespace koblib
