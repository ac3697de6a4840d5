/*
 * Runs an X tool for each question or action and reads the answers out of the text it prints, as
 * window numbers or as the integer after a label. No answer is kept between calls, so each tells
 * the state at that moment, and waiting is done by asking again until the number of titled windows
 * is right.
 */
#include "DesktopUser.h"

#include <ostream>
#include <regex>
#include <sstream>

#include "testsupport/TimedWait.h"

namespace desktoptest {

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kXprop = "/usr/bin/xprop";

// The window numbers of an xprop WINDOW property ("... window id # 0x1a, 0x2b"),
// or of xdotool's lines of decimals.
std::vector<XWindow> windowNumbers(const std::string& text) {
    // The hexadecimal form is tried first, so 0x1a is taken whole. Base 0 then lets stoul go by
    // the prefix: 0x1a becomes 26, and 42 stays 42.
    static const std::regex number("0x[0-9a-fA-F]+|\\b[0-9]+\\b");
    std::vector<XWindow> windows;
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        windows.push_back(std::stoul(it->str(), nullptr, 0));
    return windows;
}

// The numbers after the property's "window id #", if it has any.
std::vector<XWindow> propertyWindows(const std::string& text) {
    // The text before the sign names the property and is skipped. When the property is not set,
    // xprop prints a line without the sign, which gives an empty list.
    const auto at = text.find('#');
    return at == std::string::npos ? std::vector<XWindow>{} : windowNumbers(text.substr(at + 1));
}

// xdotool takes the name as a regular expression that may match anywhere in a title, so the
// characters with a meaning are escaped and both ends anchored: `a.b (1)` becomes `^a\.b \(1\)$`.
// Otherwise a longer title containing this one would be found too.
std::string exactly(const std::string& title) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return "^" + std::regex_replace(title, special, "\\$&") + "$";
}

// stoi skips the blanks after the label and stops at the first character that is no digit. A
// missing label gives -1, which a window partly off the screen can also have as a true coordinate;
// a label with no number behind it throws.
int field(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size()));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ") " << r.width << "x" << r.height;
}

std::vector<XWindow> DesktopUser::windowsTitled(const std::string& title) const {
    const auto found =
        desktop_.tryTool({kXdotool, "search", "--onlyvisible", "--name", exactly(title)});
    // xdotool's search fails when no window matches, so a failed run is read as no windows, and a
    // waiting caller can ask again.
    return found ? windowNumbers(*found) : std::vector<XWindow>{};
}

::testing::AssertionResult DesktopUser::waitForWindows(const std::string& title, std::size_t count,
                                                       std::vector<XWindow>& found,
                                                       std::chrono::milliseconds within) const {
    return testsupport::pollFor(within, std::to_string(count) + " window(s) titled " + title, [&] {
        found = windowsTitled(title);
        // The count must be exact: with one window too many the wait goes on as well. `found` is
        // refilled at each try, so after a timeout it holds the last windows seen.
        return found.size() == count;
    });
}

::testing::AssertionResult DesktopUser::waitForWindow(const std::string& title, XWindow& found,
                                                      std::chrono::milliseconds within) const {
    std::vector<XWindow> windows;
    auto result = waitForWindows(title, 1, windows, within);
    // Set only on success; after a timeout the caller's variable keeps its value.
    if (result) found = windows.front();
    return result;
}

Rect DesktopUser::geometry(XWindow window) const {
    const std::string info = desktop_.tool({"/usr/bin/xwininfo", "-id", std::to_string(window)});
    return {field(info, "Absolute upper-left X:"), field(info, "Absolute upper-left Y:"),
            field(info, "Width:"), field(info, "Height:")};
}

std::optional<XWindow> DesktopUser::transientFor(XWindow window) const {
    const auto windows =
        propertyWindows(desktop_.tool({kXprop, "-id", std::to_string(window), "WM_TRANSIENT_FOR"}));
    if (windows.empty()) return std::nullopt;
    return windows.front();
}

std::optional<XWindow> DesktopUser::activeWindow() const {
    const auto active = propertyWindows(desktop_.tool({kXprop, "-root", "_NET_ACTIVE_WINDOW"}));
    // A manager reports window 0 when none is active. That is an answer, so it gives nullopt and
    // does not fall through to the input focus, which is asked only when the property has no
    // number at all.
    if (!active.empty()) return active.front() ? std::optional(active.front()) : std::nullopt;
    const auto focus = windowNumbers(desktop_.tool({kXdotool, "getwindowfocus", "-f"}));
    if (focus.empty()) return std::nullopt;
    return focus.front();
}

std::vector<XWindow> DesktopUser::stacking() const {
    return propertyWindows(desktop_.tool({kXprop, "-root", "_NET_CLIENT_LIST_STACKING"}));
}

void DesktopUser::click(XWindow window, int x, int y) const {
    // Without --sync, which waits for the pointer to move, forever when
    // it is there already; the server takes the move before the click anyway.
    desktop_.tool({kXdotool, "mousemove", "--window", std::to_string(window), std::to_string(x),
                   std::to_string(y), "click", "1"});
}

void DesktopUser::key(const std::string& keys) const {
    // Modifiers that are held down are released while the keys are sent, so they cannot turn one
    // shortcut into another.
    desktop_.tool({kXdotool, "key", "--clearmodifiers", keys});
}

void DesktopUser::type(const std::string& text) const {
    // The delay is in milliseconds for each keystroke, so a text of 19 characters takes about 0.4
    // seconds.
    desktop_.tool({kXdotool, "type", "--delay", "20", text});
}

void DesktopUser::screenshot(const std::string& path) const {
    desktop_.tool({"/usr/bin/import", "-window", "root", path});
}

}  // namespace desktoptest
