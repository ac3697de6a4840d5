/*
 * Brings up the desktop, then the user who works it, then the host, and stops at the first step
 * that fails, with the reason in the result. The environment is handed down the same way: the
 * home's goes to the desktop, and the desktop's, with the case's additions, to the host.
 */
#include "DesktopHost.h"

#include "testsupport/JournalReader.h"

namespace desktoptest {

namespace {

// The host's share of a case: a few seconds, or a minute under sanitizers.
constexpr std::chrono::milliseconds kHostTimeout{90'000};

}  // namespace

::testing::AssertionResult DesktopHost::startDesktop(WindowManager manager) {
    desktop_ = std::make_unique<VirtualDesktop>(manager, home_.childEnvironment());
    if (!desktop_->ready()) return ::testing::AssertionFailure() << "the desktop did not start";
    // The user keeps a reference to the desktop, not a copy, so it is made only once the desktop
    // is ready and must not outlive it.
    user_ = std::make_unique<DesktopUser>(*desktop_);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DesktopHost::startHost(WindowManager manager,
                                                  const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& extraEnv) {
    if (auto up = startDesktop(manager); !up) return up;
    std::vector<std::string> argv{TEZRA_HOST_PROGRAM, "--journal", journalPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = desktop_->environment();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    host_ = std::make_unique<testsupport::ChildProcess>(
        argv, testsupport::ChildOptions{.environment = std::move(env), .timeout = kHostTimeout});
    auto up = user_->waitForWindow(kFrameTitle, frame_, kWindowWait);
    if (!up) {
        // The host is finished before its output is quoted, so that the message can include what
        // it wrote on its way out.
        host_->finish();
        return up << " (the host's messages: " << host_->outputSoFar() << ")";
    }
    return up;
}

testsupport::ChildOutcome DesktopHost::finishHost() {
    return host_->finish();
}

// Reads the file anew at each call, so a case can ask repeatedly while the host is still writing.
std::vector<std::string> DesktopHost::journal() const {
    return testsupport::JournalReader(journalPath()).lines();
}

}  // namespace desktoptest
