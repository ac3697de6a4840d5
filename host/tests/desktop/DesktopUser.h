#pragma once

// A person in front of a VirtualDesktop, through the X tools: what the
// screen shows (the windows by their titles, where each one is, which one
// it is transient for, which one is active, their stacking) and what a
// person does (click, press keys, type). The input goes through the X
// server's test extension, so the program sees it as real input.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "VirtualDesktop.h"

namespace desktoptest {

using XWindow = unsigned long;

// In screen pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(const Rect& r) const {
        return r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom();
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& r);

class DesktopUser {
  public:
    explicit DesktopUser(const VirtualDesktop& desktop) : desktop_(desktop) {}

    // The mapped windows with exactly this title, oldest first.
    std::vector<XWindow> windowsTitled(const std::string& title) const;
    // Waits until `count` windows have the title; answers them.
    ::testing::AssertionResult waitForWindows(const std::string& title, std::size_t count,
                                              std::vector<XWindow>& found,
                                              std::chrono::milliseconds within) const;
    ::testing::AssertionResult waitForWindow(const std::string& title, XWindow& found,
                                             std::chrono::milliseconds within) const;

    // The window's client area (without the manager's frame) on the screen.
    Rect geometry(XWindow window) const;
    // The window it is transient for (WM_TRANSIENT_FOR), if any.
    std::optional<XWindow> transientFor(XWindow window) const;
    // The manager's active window, or without a manager the input focus.
    std::optional<XWindow> activeWindow() const;
    // The managed windows from bottom to top (a manager's
    // _NET_CLIENT_LIST_STACKING); empty without a manager.
    std::vector<XWindow> stacking() const;

    // A left click at (x, y) of the window's client area.
    void click(XWindow window, int x, int y) const;
    // Keys as xdotool names them ("ctrl+q", "Return"), to the focused window.
    void key(const std::string& keys) const;
    void type(const std::string& text) const;

    // The whole screen as a PNG file.
    void screenshot(const std::string& path) const;

  private:
    const VirtualDesktop& desktop_;
};

}  // namespace desktoptest
