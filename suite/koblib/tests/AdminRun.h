#pragma once

// Runs koblib-admin as a program, as a person or a script would, and gives
// back its exit status and what it wrote.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace koblib::testing {

struct AdminResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the tool with the arguments; when `asUser` is not 0, as the user and
// group of that number (the caller must be allowed to switch to them).
// Thread-safe.
inline AdminResult runAdmin(const std::vector<std::string>& arguments, uid_t asUser = 0) {
    static std::atomic<int> runs{0};
    const std::string base = ::testing::TempDir() + "koblib-admin." + std::to_string(::getpid()) +
                             "." + std::to_string(runs++);
    const std::string outPath = base + ".out", errPath = base + ".err";
    std::vector<char*> argv;
    std::string program = KOBLIB_ADMIN_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    AdminResult result;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        if (asUser != 0 && (::setgid(asUser) != 0 || ::setuid(asUser) != 0)) ::_exit(125);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    result.out = read(outPath);
    result.err = read(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace koblib::testing
