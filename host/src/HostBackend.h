#pragma once

// The host's backend: another backend (the Qt one) with the host's
// bookkeeping around it. It knows which runtime windows are open, on which
// thread and in which order; it tells the host when a window first waits for
// an event, its first snapshot published; and once the host is closing it
// asks every window to close, the ones that open later too, and shows no
// more boxes, so that shutting down never waits for a person.
//
// Thread-safe: the Backend calls come from the windows' own threads, the
// others from any thread. The inner backend's own rules still hold.

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runtime/Backend.h"
#include "runtime/Thread.h"

class HostBackend : public rt::Backend {
  public:
    // Runs on the window's thread, once per window, when it first waits.
    using FirstWait = std::function<void(rt::WindowId, rt::ThreadNumber)>;

    HostBackend(rt::Backend& inner, FirstWait firstWait);

    struct OpenWindow {
        rt::WindowId id;
        rt::ThreadNumber thread;
        std::string title;  // as last published (Windows-1252), empty before
    };
    // In the order they opened.
    std::vector<OpenWindow> openWindows() const;

    // Posts a close event to every open window, the newest first, so that a
    // nested window closes before the one it blocks; every window that opens
    // from now on gets one too, and boxes are answered as not shown (the
    // runtime then picks the button that does least).
    void closeAll();
    bool closing() const;

    void windowOpened(const rt::Window& window) override;
    void windowClosed(rt::WindowId window) override;
    void snapshotPublished(const rt::SnapshotPtr& snapshot) override;
    rt::IdleAction idle(rt::Window& window) override;
    std::optional<rt::Button> messageBox(const rt::MessageBoxRequest& request) override;
    void keyPressed(rt::WindowId window, int key) override;
    bool pumpsCurrentThread() override;
    void pumpUntil(const std::function<bool()>& ready) override;
    void wake() override;

  private:
    rt::Backend& inner_;
    FirstWait firstWait_;
    mutable std::mutex mutex_;
    std::vector<OpenWindow> open_;
    std::set<rt::WindowId> waited_;  // open windows that have waited once
    bool closing_ = false;
};
