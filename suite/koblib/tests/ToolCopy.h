#pragma once

// koblib-admin run as another user (the tests run as root, and an attack is
// tried as nobody).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "AdminRun.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryFolder.h"

namespace koblib::testing {

// The tool as another user runs it: a copy of the program and of the
// build's libraries, in a folder that user can reach, since the build may
// sit in a private folder (mktemp -d makes one).
class ToolCopy {
  public:
    explicit ToolCopy(uid_t user) : user_(user) {
        namespace fs = std::filesystem;
        EXPECT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
        fs::copy_file(KOBLIB_ADMIN_PATH, folder_ / fs::path(KOBLIB_ADMIN_PATH).filename().string());
        // Whichever of the build's libraries this build of the tool links.
        for (const auto& entry : fs::directory_iterator(BUILD_LIBRARY_FOLDER))
            if (entry.is_regular_file() && entry.path().extension() == ".so")
                fs::copy_file(entry.path(), folder_ / entry.path().filename().string());
    }
    AdminResult run(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{folder_ /
                                      std::filesystem::path(KOBLIB_ADMIN_PATH).filename().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Ahead of the program's own search path, which points into the build.
        std::vector<std::string> environment{"LD_LIBRARY_PATH=" + folder_.path().string()};
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 16) != "LD_LIBRARY_PATH=")
                environment.push_back(withReachableSuppressions(*e));
        auto outcome =
            testsupport::ChildProcess::run(argv, {.environment = environment, .asUser = user_});
        return {outcome.exit, std::move(outcome.out), std::move(outcome.err)};
    }

  private:
    // A sanitizer's options name their suppressions file inside the
    // checkout: the copy reads one of its own.
    std::string withReachableSuppressions(std::string variable) const {
        const std::string key = "suppressions=";
        const auto at = variable.find(key);
        if (at == std::string::npos || variable.find("_OPTIONS=") == std::string::npos)
            return variable;
        const auto from = at + key.size();
        const auto to = variable.find(':', from);
        const std::filesystem::path file = variable.substr(from, to - from);
        const std::string copy = folder_ / (variable.substr(0, variable.find('=')) + ".supp");
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        return variable.replace(from, file.string().size(), copy);
    }

    testsupport::TemporaryFolder folder_;
    uid_t user_;
};

}  // namespace koblib::testing
