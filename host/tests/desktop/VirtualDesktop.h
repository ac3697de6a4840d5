#pragma once

// A display of one test's own: an X server in memory (Xvfb) on a display
// number it picks itself, so that cases run side by side, and with or
// without a real window manager (openbox) on it. Everything it starts is
// stopped when it goes, whatever the test did.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/ChildProcess.h"

namespace desktoptest {

enum class WindowManager { Openbox, None };

class VirtualDesktop {
  public:
    static constexpr int kWidth = 1280, kHeight = 1024;

    // `base` is the environment of everything it starts (a test home's
    // environment, where the manager keeps its settings), without a display.
    VirtualDesktop(WindowManager manager, std::vector<std::string> base);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Whether the server, and the manager when one was asked for, are up;
    // why not is a test failure already.
    bool ready() const { return ready_; }
    // ":N".
    const std::string& display() const { return display_; }
    // The base environment with DISPLAY and Qt's X platform, for a child.
    std::vector<std::string> environment() const;

    // Runs an X tool (xdotool, xprop, import, ...) on this display and
    // answers its standard output; a failure of the test when it fails.
    std::string tool(const std::vector<std::string>& argv) const;
    // The same, for a tool whose failure is an answer (a search that finds
    // nothing): nullopt then.
    std::optional<std::string> tryTool(const std::vector<std::string>& argv) const;

  private:
    bool startServer();
    bool startManager();

    std::vector<std::string> base_;
    std::string display_;
    std::unique_ptr<testsupport::ChildProcess> server_;
    std::unique_ptr<testsupport::ChildProcess> manager_;
    bool ready_ = false;
};

}  // namespace desktoptest
