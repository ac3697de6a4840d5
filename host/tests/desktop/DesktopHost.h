#pragma once

// The fixture of the desktop tests: the real tezra-host, with the real
// libraries and Qt's X platform, on a VirtualDesktop of the case's own, in a
// home of its own, writing its journal there; a DesktopUser works it.
// Whatever the case does, the host, the window manager and the X server are
// stopped at its end.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DesktopUser.h"
#include "HostHome.h"
#include "VirtualDesktop.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TimedWait.h"

namespace desktoptest {

inline constexpr const char* kFrameTitle = "TEZRA - Suite";
inline constexpr const char* kMenuTitle = "Politicas";
inline constexpr std::chrono::milliseconds kWindowWait{20'000};

class DesktopHost : public hosttest::HostHome {
  protected:
    // Starts the desktop alone; a failure of the test when it does not come up.
    ::testing::AssertionResult startDesktop(WindowManager manager);
    // Starts the desktop and the host on it with `arguments` after
    // --journal, and waits for the frame; a failure of the test when either
    // does not come up.
    ::testing::AssertionResult startHost(WindowManager manager,
                                         const std::vector<std::string>& arguments = {},
                                         const std::vector<std::string>& extraEnv = {});
    // Waits for the host to end by itself.
    testsupport::ChildOutcome finishHost();

    std::string journalPath() const { return path("journal.jsonl").string(); }
    std::vector<std::string> journal() const;

    const DesktopUser& user() const { return *user_; }
    XWindow frame() const { return frame_; }

    // Declared in the order they start: they stop in the other.
    std::unique_ptr<VirtualDesktop> desktop_;
    std::unique_ptr<DesktopUser> user_;
    std::unique_ptr<testsupport::ChildProcess> host_;
    XWindow frame_ = 0;
};

}  // namespace desktoptest
