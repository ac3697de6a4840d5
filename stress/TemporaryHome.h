#pragma once

// A home of its own for one test: HOME and the XDG folders point into a new
// temporary folder, so that KOBLIB's default store and ZUR's help documents
// land there and not in the home of whoever runs the tests. Set it before
// libtezra.so is loaded: KOBLIB reads its settings when it loads. The old
// environment comes back and the folder goes when it is destroyed. Not
// thread-safe: it changes the environment.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TemporaryHome {
  public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
