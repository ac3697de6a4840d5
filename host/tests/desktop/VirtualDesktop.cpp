/*
 * Runs an X server and, when asked for, a window manager as child processes, and runs X tools
 * against them. The constructor does all the starting, server first, because the display number
 * the server reports goes into the environment of the manager and of the tools. The destructor
 * stops both in the reverse order.
 */
#include "VirtualDesktop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include "testsupport/TimedWait.h"

namespace desktoptest {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartWait = 20s;
constexpr auto kStopWait = 5s;
constexpr auto kToolTimeout = 20s;

// Asked politely first, so that the server takes its lock and socket away;
// the child's own end kills what is still there.
void stop(testsupport::ChildProcess* child) {
    // There is no manager child when none was asked for or when the server did not come up.
    if (!child || !child->started()) return;
    ::kill(child->pid(), SIGTERM);
    // Returns as soon as the child ends, or after 5000 ms at the latest.
    pollfd ended{child->ended(), POLLIN, 0};
    ::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kStopWait).count()));
}

}  // namespace

VirtualDesktop::VirtualDesktop(WindowManager manager, std::vector<std::string> base)
    : base_(std::move(base)) {
    // The manager is not tried without a server, as it would have no display to connect to.
    ready_ = startServer() && (manager == WindowManager::None || startManager());
}

VirtualDesktop::~VirtualDesktop() {
    // The manager goes first, while the display it is connected to still exists.
    stop(manager_.get());
    stop(server_.get());
}

std::vector<std::string> VirtualDesktop::environment() const {
    std::vector<std::string> env = base_;
    env.push_back("DISPLAY=" + display_);
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

bool VirtualDesktop::startServer() {
    // The server picks a free display and says its number on standard output.
    server_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                                 std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24",
                                 "-nolisten", "tcp", "-noreset"},
        testsupport::ChildOptions{.environment = base_, .timeout = 10min});
    std::string said;
    // The closing newline shows that the number is complete: "12\n" becomes ":12", while a "1"
    // read early would name another display.
    const bool up = testsupport::pollFor(kStartWait, "Xvfb to say its display number", [&] {
        said = server_->outputSoFar();
        return !said.empty() && said.back() == '\n';
    });
    if (!up) return false;
    display_ = ":" + said.substr(0, said.size() - 1);
    return true;
}

bool VirtualDesktop::startManager() {
    manager_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
        testsupport::ChildOptions{.environment = environment(), .timeout = 10min});
    // A manager that has taken the screen names itself on the root window.
    return testsupport::pollFor(kStartWait, "openbox to manage the screen", [&] {
        // While the manager starts, a failing xprop is an answer and not a test failure, hence
        // tryTool.
        const auto check = tryTool({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        return check && check->find("window id") != std::string::npos;
    });
}

std::optional<std::string> VirtualDesktop::tryTool(const std::vector<std::string>& argv) const {
    const testsupport::ChildOutcome o = testsupport::ChildProcess::run(
        argv, {.environment = environment(), .timeout = kToolTimeout});
    if (o.exit != 0) return std::nullopt;
    return o.out;
}

std::string VirtualDesktop::tool(const std::vector<std::string>& argv) const {
    const testsupport::ChildOutcome o = testsupport::ChildProcess::run(
        argv, {.environment = environment(), .timeout = kToolTimeout});
    // The failure is recorded without ending the test, and the caller still gets whatever was
    // printed.
    if (o.exit != 0) {
        std::string command;
        for (const auto& a : argv) command += " " + a;
        ADD_FAILURE() << "on " << display_ << ":" << command << " exited with " << o.exit << ": "
                      << o.err;
    }
    return o.out;
}

}  // namespace desktoptest
