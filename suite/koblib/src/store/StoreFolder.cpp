/*
 * Judges whether someone other than a store's owner or root could change it, and makes the folders
 * above a new store. The check follows links to the real file, then looks at the store, its folder
 * and SQLite's files beside it, and stops at the first reason found. Each reason is worded to
 * follow the store's name in a message.
 */
#include "StoreFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace koblib {
namespace {

// What could let another user write the file or folder `what`.
std::optional<std::string> othersMayWrite(const struct stat& what, uid_t owner,
                                          const std::string& named) {
    // Root passes as an owner everywhere, since file modes do not hold it back.
    if (what.st_uid != owner && what.st_uid != 0)
        return named + " belongs to another user (" + std::to_string(what.st_uid) + ")";
    // A group's write bit also shows an ACL that lets anyone else write.
    if ((what.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return named + " may be written by its group or by everyone";
    return std::nullopt;
}

}  // namespace

std::string folderOf(const std::string& path) {
    // "s.db" gives ".", "/s.db" gives "/" and "/a/s.db" gives "/a".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> writableByOthers(const std::string& path, const struct stat& store) {
    // SQLite keeps its files beside the file a link points to.
    char real[PATH_MAX];
    // When the path cannot be resolved, it is checked as given.
    const std::string file = ::realpath(path.c_str(), real) ? std::string(real) : path;
    if (auto unsafe = othersMayWrite(store, store.st_uid, "the store"))
        return "is not safe to use: " + *unsafe;
    const std::string folder = folderOf(file);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return "is not safe to use: its folder " + folder + " cannot be checked";
    if (auto unsafe = othersMayWrite(info, store.st_uid, "its folder " + folder))
        return "is not safe to use: " + *unsafe +
               ", so a file put beside the store could change it";
    for (const char* own : {"-journal", "-wal", "-shm"}) {
        const std::string side = file + own;
        // lstat does not follow a link, so a link put in one of these places fails the regular
        // file test below.
        if (::lstat(side.c_str(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode)) return "is not safe to use: " + side + " is not a regular file";
        if (auto unsafe = othersMayWrite(info, store.st_uid, side))
            return "is not safe to use: " + *unsafe +
                   ", and SQLite would take it into the store; remove it once no program has the "
                   "store open";
    }
    return std::nullopt;
}

int makeParentFolders(const std::string& path) {
    // Starting at 1 skips the root's slash: "/a/b/s.db" makes "/a", then "/a/b".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

}  // namespace koblib
