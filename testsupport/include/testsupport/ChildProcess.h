#pragma once

// A child process with a deadline: a program, or a function run in a forked
// copy of this process. Its standard output and error are kept in memory
// files, so a child that writes much never blocks on a full pipe. One that
// has not ended by its deadline is killed, and finish() fails the test
// saying which child it was.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ChildOptions {
    // NAME=value for a program; this process's own environment when absent.
    std::optional<std::vector<std::string>> environment = std::nullopt;
    // No file may grow past this many bytes, and SIGXFSZ is at its default,
    // which ends the child.
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
    // Not 0: the user and group of that number (the caller must be allowed
    // to switch to them).
    uid_t asUser = 0;
    // From the start.
    std::chrono::milliseconds timeout{90'000};
};

struct ChildOutcome {
    int exit = -1;  // the exit status, or 128 + the signal that ended it
    bool timedOut = false;
    std::string out, err;
};

class ChildProcess {
  public:
    // Runs the program argv[0] with the arguments that follow. A child that
    // cannot run it exits with 127; one that cannot be set up, with 126.
    ChildProcess(const std::vector<std::string>& argv, ChildOptions options = {});
    // Runs `body` in a copy of this process, which exits with what it
    // returns. Only what is safe after fork may be done in it: this
    // process's other threads are not there.
    ChildProcess(const std::function<int()>& body, std::string name, ChildOptions options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Readable once the child has ended, for a poll beside other descriptors.
    int ended() const { return ended_; }

    // What the child has written to its standard output so far, while it
    // runs: for a program that says something once it is ready.
    std::string outputSoFar() const;

    // Waits for the end, killing the child at its deadline.
    ChildOutcome finish();

    static ChildOutcome run(const std::vector<std::string>& argv, ChildOptions options = {}) {
        return ChildProcess(argv, std::move(options)).finish();
    }

  private:
    void start(const std::function<void()>& inChild);
    // Only async-signal-safe calls: it runs between fork and exec.
    void prepareChild() const;
    void close();

    std::string name_;
    ChildOptions options_;
    std::chrono::steady_clock::time_point deadline_;
    pid_t pid_ = -1;
    int ended_ = -1;  // a pidfd, readable once the child has ended
    int out_ = -1, err_ = -1;
};

}  // namespace testsupport
