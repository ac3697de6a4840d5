#pragma once

// Writes a whole file or nothing, safely in a folder that others may write
// too. The contents go to a new file beside the target, made exclusively
// under an unpredictable name (so a link planted there is never followed),
// flushed to disk and then renamed over the target, which replaces a link
// standing at the target instead of writing through it. A failure at any step
// leaves the old file (or none) and no temporary one.
//
// Every whole file the suite writes (exports, help documents, settings,
// pictures) goes through here. Thread-safe; two writers of one target leave
// one of the two files whole.

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

enum class FileMode : std::uint8_t {
    Private,   // 0600 whatever the umask: anything listing rights or settings
    Ordinary,  // 0666 less the umask, as any new file: help documents, pictures
};

// Empty on success, else why it failed, naming the file (English, for
// messages and the journal). The target's folder must exist; a target that
// is there already must be a file or a link, never a folder or a device.
// A write cut short by the file size limit (with SIGXFSZ ignored) says so.
std::string replaceFile(const std::string& target, std::string_view contents, FileMode mode);

}  // namespace rt
