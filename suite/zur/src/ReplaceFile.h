#pragma once

// Writes a whole file or nothing: the contents go to a temporary file beside
// the target, are flushed to disk and then renamed over the target, so that a
// failure at any step leaves the old file (or none) and no partial one.
// Thread-safe; two writers of one target leave one of the two files whole.

#include <filesystem>
#include <string>
#include <string_view>

namespace zur {

// Empty on success, else why it failed (English, for the journal and the
// standard error). The target's folder must exist.
std::string replaceFile(const std::filesystem::path& target, std::string_view contents);

}  // namespace zur
