#include "runtime/ReplaceFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "runtime/FileSizeLimit.h"

namespace rt {
namespace {

std::string failed(std::string_view step, const std::string& path, int error) {
    // strerror's buffer is shared between threads; the category's text is not.
    std::string why =
        std::string(step) + " " + path + ": " + std::generic_category().message(error);
    if (error == EFBIG) why += fileSizeLimitNote();
    return why;
}

// Twelve letters and digits from the kernel's random source, so that no one
// can know the name before the file is there.
bool addRandomSuffix(std::string& name) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
    for (const unsigned char b : bytes) name += kAlphabet[b % kAlphabet.size()];
    return true;
}

// A new file beside the target; its path is left in `temporary`. O_EXCL
// makes it ours alone and, like O_NOFOLLOW, refuses any link in its place.
int createBeside(const std::filesystem::path& target, FileMode mode, std::string& temporary) {
    // Cut so that the temporary name still fits where the target's name does.
    const std::string prefix =
        (target.parent_path() / ("." + target.filename().string().substr(0, 200) + ".")).string();
    const mode_t permissions = mode == FileMode::Private ? 0600 : 0666;
    // A name taken already is someone else's file: try another.
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = prefix;
        if (!addRandomSuffix(temporary)) return -1;
        const int fd = ::open(temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Why an existing target must not be replaced, if it must not.
std::string refusal(const std::string& target) {
    struct stat there {};
    if (::lstat(target.c_str(), &there) != 0 || S_ISREG(there.st_mode) || S_ISLNK(there.st_mode))
        return {};
    return "cannot replace " + target + ": it is " +
           (S_ISDIR(there.st_mode) ? "a folder" : "not a regular file");
}

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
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

std::string replaceFile(const std::string& target, std::string_view contents, FileMode mode) {
    if (std::string refused = refusal(target); !refused.empty()) return refused;
    const std::filesystem::path where(target);
    std::string temporary;
    const int fd = createBeside(where, mode, temporary);
    if (fd < 0) {
        const std::string folder = where.parent_path().empty() ? "." : where.parent_path().string();
        return failed("cannot create a file in", folder, errno);
    }

    std::string failure;
    // The umask may have taken even the owner's bits away.
    if (mode == FileMode::Private && ::fchmod(fd, 0600) != 0)
        failure = failed("cannot set the mode of", temporary, errno);
    else if (!writeAll(fd, contents))
        failure = failed("cannot write", temporary, errno);
    else if (::fsync(fd) != 0)
        failure = failed("cannot flush", temporary, errno);
    if (::close(fd) != 0 && failure.empty()) failure = failed("cannot close", temporary, errno);
    if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = failed("cannot replace", target, errno);

    if (!failure.empty()) ::unlink(temporary.c_str());
    return failure;
}

}  // namespace rt
