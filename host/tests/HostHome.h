#pragma once

// What the tests that run a host as a child process share: a home of the
// test's own with an offscreen display or none, the host run as a child with
// a timeout that fails, the administration tool, and the host's output read
// line by line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryHome.h"

namespace hosttest {

namespace fs = std::filesystem;

inline constexpr int kChildTimeoutMs = 90'000;

using Outcome = testsupport::ChildOutcome;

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
    fs::path path(const char* name) const { return home_.path() / name; }

    // Without `offscreen`, the child has no display at all.
    std::vector<std::string> environment(bool offscreen = true) const {
        std::vector<std::string> env = home_.childEnvironment();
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
        return start(argv, fileLimit, extraEnv, offscreen)->finish();
    }

    // The child of run() started; finish() waits for it.
    std::unique_ptr<testsupport::ChildProcess> start(const std::vector<std::string>& argv,
                                                     std::optional<rlim_t> fileLimit = std::nullopt,
                                                     const std::vector<std::string>& extraEnv = {},
                                                     bool offscreen = true) const {
        std::vector<std::string> env = environment(offscreen);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return std::make_unique<testsupport::ChildProcess>(
            argv, testsupport::ChildOptions{.environment = std::move(env),
                                            .fileSizeLimit = fileLimit,
                                            .timeout = std::chrono::milliseconds(kChildTimeoutMs)});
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

    testsupport::TemporaryHome home_;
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
