/*
 * Saves five environment variables, points three at a fresh folder and leaves two unset until the
 * destructor restores them all.
 */
#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

TemporaryHome::TemporaryHome() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps simultaneous runs of one test apart.
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("tezra-stress." + std::string(test ? test->name() : "run") + "." +
             std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "KOBLIB_STORE", "ZUR_HELP_DIR"}) {
        const char* value = std::getenv(name);
        // Copies the value before unsetenv can invalidate it; nullopt marks a variable that was
        // unset, not empty.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        ::setenv(name, path_.c_str(), 1);
}

TemporaryHome::~TemporaryHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
