#pragma once

// The interface between the runtime and whatever shows windows to a person
// (Qt) or plays one (the headless backend of tests). Calls marked "owner
// thread" run on the thread that owns the window; the others may come from
// any thread, and a backend must be ready for that.

#include <functional>
#include <optional>

#include "runtime/MessageBox.h"
#include "runtime/Snapshot.h"

namespace rt {

class Window;

enum class IdleAction : std::uint8_t {
    Wait,   // nothing to do: block until an event arrives
    Acted,  // the backend posted something: look at the queue again
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Owner thread. The window is open but nothing of it is to be shown until
    // its first snapshot arrives.
    virtual void windowOpened(const Window& window) { (void)window; }
    // Owner thread. After this no snapshot of the window follows.
    virtual void windowClosed(WindowId window) { (void)window; }
    // Owner thread.
    virtual void snapshotPublished(const SnapshotPtr& snapshot) { (void)snapshot; }
    // Owner thread, with no event waiting for the window, right before it
    // would block.
    virtual IdleAction idle(Window& window) {
        (void)window;
        return IdleAction::Wait;
    }
    // Calling thread; blocks until answered. nullopt when the box could not be
    // shown: the runtime then picks the answer.
    virtual std::optional<Button> messageBox(const MessageBoxRequest& request) = 0;
    // Owner thread: a key pressed into the window's input that is not an
    // alert key of the window.
    virtual void keyPressed(WindowId window, int key) {
        (void)window;
        (void)key;
    }

    // For a host that runs a window on its own GUI thread: when this answers
    // true for the calling thread, waiting for an event calls pumpUntil
    // instead of blocking. pumpUntil returns once `ready` answers true;
    // wake() may come from any thread when an event was posted.
    virtual bool pumpsCurrentThread() { return false; }
    virtual void pumpUntil(const std::function<bool()>& ready) { (void)ready; }
    virtual void wake() {}
};

// The backend in use; a process has one. Set it before the first window
// opens. Without one, boxes answer as if the backend had failed and windows
// wait for events posted by other threads.
void setBackend(Backend* backend);
Backend* backend();

}  // namespace rt
