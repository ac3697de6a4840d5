/*
 * Builds the new file under a temporary name, then swaps it in with one rename. The first failure
 * is kept as text, the writing steps after it are skipped, and the temporary file is removed.
 */
#include "ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zur {
namespace {

std::string failed(const char* step, const std::filesystem::path& path, int error) {
    return std::string(step) + " " + path.string() + ": " + std::strerror(error);
}

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        // An interrupted write sent nothing and is retried; a short write drops what was sent and
        // goes round again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string replaceFile(const std::filesystem::path& target, std::string_view contents) {
    // Same folder as the target, because rename cannot cross file systems. mkstemp overwrites the
    // X characters in place, so the string must be modifiable.
    std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return failed("cannot create a file in", target.parent_path(), errno);

    // mkstemp makes the file private; a help document is for anyone to read.
    std::string failure;
    if (::fchmod(fd, 0644) != 0)
        failure = failed("cannot set the mode of", temporary, errno);
    else if (!writeAll(fd, contents))
        failure = failed("cannot write", temporary, errno);
    else if (::fsync(fd) != 0)
        failure = failed("cannot flush", temporary, errno);
    // Closed even after a failure, but an earlier reason is not overwritten.
    if (::close(fd) != 0 && failure.empty()) failure = failed("cannot close", temporary, errno);
    if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = failed("cannot replace", target, errno);

    if (!failure.empty()) ::unlink(temporary.c_str());
    return failure;
}

}  // namespace zur
