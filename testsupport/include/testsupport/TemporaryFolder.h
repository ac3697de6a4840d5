#pragma once

// A new empty folder for one test, named after the test so that a folder
// left by a crash says whose it was, and removed with everything in it
// afterwards. It sits in GoogleTest's temporary folder (TEST_TMPDIR, or
// /tmp), which other users can reach: tests that run a program as another
// user open this one up for it.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(std::string_view name) const;

  private:
    std::filesystem::path path_;
};

}  // namespace testsupport
