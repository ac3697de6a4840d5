/*
 * Forks a child, lets it write into two memory files and collects its status and output once it
 * has ended. Both constructors pass start() a callable that runs in the child after prepareChild()
 * and leaves through execve or _exit. The parent keeps the pid and a pidfd: finish() polls the
 * pidfd up to the deadline, reaps the pid and then reads the files. A positive pid_ means a child
 * not yet reaped; finish() and the destructor both go by it.
 */
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace testsupport {

namespace {

// pread takes its own offset and leaves the file position alone. Parent and child share that
// position after the fork, so a plain read here would move the place where a running child writes
// next.
std::string readFromStart(int fd) {
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

// The result points into `words`, which must outlive it and stay unchanged. execve needs the null
// at the end.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (auto& w : words) out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, ChildOptions options)
    : name_(argv.empty() ? "a child" : argv.front()), options_(std::move(options)) {
    // Copied and laid out before the fork, because allocating memory between fork and exec is not
    // async-signal-safe.
    std::vector<std::string> words = argv;
    std::vector<std::string> env = options_.environment.value_or(std::vector<std::string>{});
    const auto argp = pointers(words);
    const auto envp = pointers(env);
    char* const* environment = options_.environment ? envp.data() : environ;
    start([&] {
        ::execve(argp[0], argp.data(), environment);
        ::_exit(127);
    });
}

ChildProcess::ChildProcess(const std::function<int()>& body, std::string name, ChildOptions options)
    : name_(std::move(name)), options_(std::move(options)) {
    start([&] { ::_exit(body()); });
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    close();
}

void ChildProcess::start(const std::function<void()>& inChild) {
    deadline_ = std::chrono::steady_clock::now() + options_.timeout;
    out_ = ::memfd_create("stdout", MFD_CLOEXEC);
    err_ = ::memfd_create("stderr", MFD_CLOEXEC);
    if (out_ < 0 || err_ < 0) {
        ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
        return;
    }
    // Or what this process has buffered would be written twice.
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork for " << name_ << ": " << std::strerror(errno);
        return;
    }
    if (pid_ == 0) {
        prepareChild();
        inChild();
        ::_exit(127);
    }
    ended_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (ended_ < 0) ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
}

void ChildProcess::prepareChild() const {
    // dup2 clears close-on-exec on the copies.
    if (::dup2(out_, 1) < 0 || ::dup2(err_, 2) < 0) ::_exit(126);
    struct sigaction standard {};
    // A signal that the parent ignores stays ignored across execve, so the default has to be put
    // back here.
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    if (options_.fileSizeLimit) {
        const rlimit limit{*options_.fileSizeLimit, *options_.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        ::sigaction(SIGXFSZ, &standard, nullptr);
    }
    // The group is changed first: once setuid has given up the privilege, setgid would be refused.
    if (options_.asUser != 0 && (::setgid(options_.asUser) != 0 || ::setuid(options_.asUser) != 0))
        ::_exit(126);
}

std::string ChildProcess::outputSoFar() const {
    return out_ >= 0 ? readFromStart(out_) : std::string{};
}

ChildOutcome ChildProcess::finish() {
    ChildOutcome outcome;
    if (pid_ <= 0) return outcome;
    if (ended_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        pollfd ended{ended_, POLLIN, 0};
        int ready;
        // A deadline already past leaves a negative count, which poll would take as "wait for
        // ever"; it becomes 0, so that poll only looks whether the child has ended.
        do ready = ::poll(&ended, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        while (ready < 0 && errno == EINTR);
        if (ready != 1) {
            outcome.timedOut = true;
            ::kill(pid_, SIGKILL);
            ADD_FAILURE() << name_ << " did not end within " << options_.timeout.count()
                          << " ms, and was killed";
        }
    }
    int status = 0;
    // A child that calls exit 3 gives 3; one ended by SIGTERM (15) gives 128 + 15 = 143.
    if (::waitpid(pid_, &status, 0) == pid_)
        outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Once reaped, the number may be given to another process, so the destructor must not signal
    // it.
    pid_ = -1;
    outcome.out = readFromStart(out_);
    outcome.err = readFromStart(err_);
    close();
    return outcome;
}

void ChildProcess::close() {
    for (int* fd : {&ended_, &out_, &err_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

}  // namespace testsupport
