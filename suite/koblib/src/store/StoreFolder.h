#pragma once

// What a file store asks of the folder it sits in and of SQLite's files
// beside it (path-journal, -wal, -shm). SQLite rolls a journal it finds
// beside a store into the store when its owner next opens it, so a user who
// may add a file there could write into the store without being allowed to
// write it. A store is trusted only when nobody but its owner and root may
// write it, its folder or those files.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace koblib {

// Why the store at `path`, found as `store`, could be written by someone
// other than its owner or root; none when it could not.
std::optional<std::string> writableByOthers(const std::string& path, const struct stat& store);

// The folder `path` is in.
std::string folderOf(const std::string& path);

// Makes the missing folders above `path`, private to this user. An errno
// value when one cannot be made.
int makeParentFolders(const std::string& path);

}  // namespace koblib
