#pragma once

// The file size limit of this process (RLIMIT_FSIZE, set by ulimit -f), for
// a message about a write that failed: with SIGXFSZ ignored, a write past it
// fails as a full disk would, and the person should learn which it was.

#include <string>

namespace rt {

// "; this process may write no file past N bytes (the file size limit,
// ulimit -f)", or empty when there is no limit. Thread-safe.
std::string fileSizeLimitNote();

}  // namespace rt
