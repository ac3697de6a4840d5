#pragma once

// What the tests that run a host as a child process share: a home of the
// test's own (home, configuration, data and runtime folders), the
// environment without the person's display, files or suite settings, a
// child process run with a timeout that fails, the administration tool, and
// the journal's lines.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace hosttest {

namespace fs = std::filesystem;

inline constexpr int kChildTimeoutMs = 90'000;

struct Outcome {
    int exit = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string selfProgram() {
    return fs::read_symlink("/proc/self/exe").string();
}

class HostHome : public ::testing::Test {
  protected:
    HostHome() {
        std::string pattern = (fs::temp_directory_path() / "tezra-host-test-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        for (const char* d : {"home", "config", "data", "runtime"}) fs::create_directory(root_ / d);
        fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~HostHome() override { fs::remove_all(root_); }

    fs::path path(const char* name) const { return root_ / name; }

    // Without `offscreen`, the child has no display at all.
    std::vector<std::string> environment(bool offscreen = true) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            const std::string name = v.substr(0, v.find('='));
            if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
                name == "HOME" || name.starts_with("XDG_") || name.starts_with("KOBLIB_") ||
                name.starts_with("ZUR_"))
                continue;
            env.push_back(v);
        }
        env.push_back("HOME=" + (root_ / "home").string());
        env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
        env.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
        env.push_back("XDG_RUNTIME_DIR=" + (root_ / "runtime").string());
        if (offscreen) env.push_back("QT_QPA_PLATFORM=offscreen");
        return env;
    }

    // Runs the program and waits for it to end, killing it after the timeout.
    // With `fileLimit`, the child may write no file past that many bytes,
    // and finds SIGXFSZ at its default (which ends a process). `extraEnv`
    // (NAME=value) comes on top of environment().
    Outcome run(const std::vector<std::string>& argv,
                std::optional<rlim_t> fileLimit = std::nullopt,
                const std::vector<std::string>& extraEnv = {}, bool offscreen = true) const {
        return finish(start(argv, fileLimit, extraEnv, offscreen), argv[0]);
    }

    // The child of run() started, with its descriptor to wait on; a pid of
    // -1 when it could not be.
    struct Child {
        pid_t pid = -1;
        int ended = -1;  // readable once it has ended
    };
    Child start(const std::vector<std::string>& argv,
                std::optional<rlim_t> fileLimit = std::nullopt,
                const std::vector<std::string>& extraEnv = {}, bool offscreen = true) const {
        std::vector<std::string> env = environment(offscreen);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argp, envp;
        for (const auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        argp.push_back(nullptr);
        envp.push_back(nullptr);
        const std::string out = (root_ / "stdout.txt").string();
        const std::string err = (root_ / "stderr.txt").string();

        Child c;
        c.pid = fork();
        if (c.pid < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return c;
        }
        if (c.pid == 0) {
            // Only calls that are safe between fork and exec.
            const int o1 = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int o2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o1 < 0 || o2 < 0 || dup2(o1, 1) < 0 || dup2(o2, 2) < 0) _exit(126);
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            sigaction(SIGPIPE, &standard, nullptr);
            if (fileLimit) {
                const rlimit limit{*fileLimit, *fileLimit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
                sigaction(SIGXFSZ, &standard, nullptr);
            }
            execve(argp[0], argp.data(), envp.data());
            _exit(127);
        }
        c.ended = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
        if (c.ended < 0) ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
        return c;
    }

    // Waits for the child to end, killing it after the timeout.
    Outcome finish(Child c, const std::string& name) const {
        Outcome o;
        if (c.pid < 0) return o;
        if (c.ended >= 0) {
            pollfd ended{c.ended, POLLIN, 0};
            if (poll(&ended, 1, kChildTimeoutMs) != 1) {
                ADD_FAILURE() << name << " did not end within " << kChildTimeoutMs << " ms";
                kill(c.pid, SIGKILL);
            }
            close(c.ended);
        }
        int status = 0;
        waitpid(c.pid, &status, 0);
        o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.out = readAll(root_ / "stdout.txt");
        o.err = readAll(root_ / "stderr.txt");
        return o;
    }

    // koblib-admin on the store; a test failure when it does not succeed.
    void admin(const std::string& store, const std::vector<std::string>& command) const {
        std::vector<std::string> argv{KOBLIB_ADMIN_PROGRAM, "--store", store};
        argv.insert(argv.end(), command.begin(), command.end());
        const Outcome o = run(argv);
        EXPECT_EQ(o.exit, 0) << "koblib-admin " << command.front() << ": " << o.err;
    }

    // The store of these tests: ana in group 0007 may run the menu, its
    // help folder, two of its three help procedures and the security
    // definition, by grants to her, her group and everyone; the menu has
    // procedure security, and hides "&Definidos Por Usuario" from 0007.
    void fillStore(const std::string& store) const {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"create"},
              {"add-group", "0007", "Pruebas"},
              {"add-user", "ana", "0007"},
              {"grant", "user:ana", "TEZRA", "Tezra:TreeApp", "add,change,delete"},
              {"grant", "everyone", "TEZRA", "AYUDASDELSISTEMA", "run"},
              {"grant", "user:ana", "TEZRA", "ZUR:BRWTHY", "run"},
              {"grant", "group:0007", "TEZRA", "ZUR:GENAYUDA", "view-only"},
              {"grant", "user:ana", "TEZRA", "KOB045", "change"},
              {"security", "on", "TEZRA", "Tezra:TreeApp"},
              {"control", "0007", "TEZRA", "Tezra:TreeApp", "?Button4", "hidden"}})
            admin(store, command);
    }

    fs::path root_;
};

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of a "key: value" line the driven host printed, or nullopt.
inline std::optional<std::string> said(const std::string& out, const std::string& key) {
    for (const auto& line : linesOf(out))
        if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
    return std::nullopt;
}

}  // namespace hosttest
