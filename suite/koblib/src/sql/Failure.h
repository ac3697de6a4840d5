#pragma once

// Why the store could not answer or change. A failure is either of the store
// as a whole (it cannot be trusted: drop the connection and open it again on
// a later call) or passing (the store is fine but busy, read-only, out of
// room for a change, or the change asked for was refused).

#include <cstdint>
#include <string>

namespace koblib {

enum class FailureKind : std::uint8_t {
    NoLocation,    // no place for the store could be worked out
    Missing,       // the file does not exist
    Empty,         // the file has no bytes
    NotADatabase,  // not an SQLite file at all
    NotAStore,     // an SQLite file, but not one of ours
    Newer,         // written by a newer KOBLIB; its meaning is unknown here
    Corrupt,       // an SQLite file of ours that fails its checks
    Replaced,      // removed or replaced since it was opened
    Busy,          // locked by another program for longer than the timeout
    ReadOnly,      // can only be read: changes are refused
    Full,          // no room to write the change (the disk or a size limit is full)
    Refused,       // the change asked for cannot be made (a name too long, none such)
    Unreachable,   // a server that is down, refuses the login or does not answer in time
    Other,         // any other error of the file or the database
};

struct Failure {
    FailureKind kind = FailureKind::Other;
    std::string reason;  // one line for a person, naming the file

    // Passing failures leave the connection open.
    bool passing() const {
        return kind == FailureKind::Busy || kind == FailureKind::ReadOnly ||
               kind == FailureKind::Full || kind == FailureKind::Refused;
    }
};

}  // namespace koblib
