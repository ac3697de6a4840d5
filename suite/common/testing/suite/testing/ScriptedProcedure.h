#pragma once

// Runs a sibling procedure on the calling thread in front of a scripted
// headless user, who looks at the window at its first wait and then ends it
// by its button or by closing it. A second step notes whether the window
// waited again after that, which it must not.

#include <functional>

#include "runtime/HeadlessBackend.h"
#include "suite/ProcedureWindow.h"

namespace suite::testing {

enum class Ending { PressClose, CloseWindow };

struct ScriptedRun {
    rt::WindowSnapshot seen;
    bool waitedAgain = false;
    int opened = 0;
    int closed = 0;
};

inline ScriptedRun runScripted(const std::function<void()>& procedure, Ending ending) {
    ScriptedRun run;
    rt::HeadlessBackend backend;
    backend.then([&](rt::HeadlessUser& user) {
        run.seen = user.seen();
        if (ending == Ending::PressClose)
            user.press(ProcedureWindow::kClose);
        else
            user.close();
    });
    backend.then([&](rt::HeadlessUser& user) {
        run.waitedAgain = true;
        user.close();
    });
    rt::setBackend(&backend);
    procedure();
    rt::setBackend(nullptr);
    run.opened = backend.opened();
    run.closed = backend.closed();
    return run;
}

// The text of a control as the person saw it; empty when it is not there.
inline std::string shownText(const rt::WindowSnapshot& seen, int control) {
    const auto* c = seen.control(control);
    return c ? c->text : std::string();
}

}  // namespace suite::testing
