#pragma once

// A home of one test's own: a temporary folder with home/, config/, data/
// and runtime/ folders in it, for HOME and the XDG folders, so that KOBLIB's
// default store, its settings and ZUR's help documents land there and never
// in the home of whoever runs the tests.
//
// A child process gets it through childEnvironment(). This process gets it
// for the home's lifetime when it is made for it: make it before the
// libraries that read those settings load (KOBLIB reads them when it loads);
// that is not thread-safe, as it changes the environment. Either way none of
// the person's own suite settings (KOBLIB_*, ZUR_*) come along.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TemporaryFolder.h"

namespace testsupport {

enum class HomeFor { Children, ThisProcess };

class TemporaryHome {
  public:
    explicit TemporaryHome(HomeFor use = HomeFor::Children);

    const std::filesystem::path& path() const { return folder_.path(); }
    std::string operator/(std::string_view name) const { return folder_ / name; }
    std::filesystem::path home() const { return path() / "home"; }
    std::filesystem::path config() const { return path() / "config"; }
    std::filesystem::path data() const { return path() / "data"; }
    std::filesystem::path runtime() const { return path() / "runtime"; }

    // HOME=..., XDG_CONFIG_HOME=..., XDG_DATA_HOME=..., XDG_RUNTIME_DIR=...
    std::vector<std::string> variables() const;

    // This process's environment with the person's home, XDG folders, suite
    // settings and display (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM) taken
    // out and variables() put in. A child given it has no display at all.
    std::vector<std::string> childEnvironment() const;

  private:
    void enter();

    TemporaryFolder folder_;
    // Destroyed before the folder: the old settings come back first.
    std::optional<ScopedEnvironment> entered_;
};

}  // namespace testsupport
