#pragma once

// Events of runtime windows. An event names its window by id; events for a
// control carry the control's number. Events that come from a person (through
// a backend) may carry data: the row chosen, the text typed, the box's state.
// The runtime applies that data on the owner thread before the window's
// manager sees the event.

#include <cstdint>
#include <string>

#include "runtime/Thread.h"

namespace rt {

using WindowId = std::uint64_t;

enum class EventKind : std::uint8_t {
    Accepted,      // a control was accepted (button pressed, row chosen, entry confirmed)
    NewSelection,  // a list's selection moved
    AlertKey,      // a registered alert key was pressed; `key` says which
    CloseWindow,   // the window is asked to close
    User,          // a numbered event such as 99999 or 1024
    // The ones below never reach a window manager: the runtime consumes them.
    ControlData,   // a control's content changed (text typed, not yet accepted)
    ExpandToggle,  // a person opened or closed one folder of a tree list
    KeyPress,      // a key reached the window's input
    Resized,       // a person resized a resizable window; `width` and `height` say to what
};

// Key codes: a virtual key in the low bits, modifiers above.
namespace keys {
inline constexpr int kAlt = 0x10000;
inline constexpr int kShift = 0x20000;
inline constexpr int kCtrl = 0x40000;
inline constexpr int kF11 = 0x7A;
inline constexpr int kF12 = 0x7B;
inline constexpr int kEnter = 0x0D;
inline constexpr int kMouseLeft2 = 0x1002;  // the left button's double click
inline constexpr int AltF11 = kAlt | kF11;
inline constexpr int AltF12 = kAlt | kF12;
}  // namespace keys

// The runtime's first user-defined event number.
inline constexpr int kFirstUserEvent = 1024;

struct Event {
    EventKind kind = EventKind::User;
    int control = 0;  // 0 for an event of the window itself
    int number = 0;   // the number of a User event
    int key = 0;      // AlertKey and KeyPress
    ThreadNumber sender = 0;

    // Data of a person's action; `row` 0, `hasText` false and `value` -1 mean none.
    int row = 0;
    bool hasText = false;
    std::string text;           // Windows-1252
    int value = -1;             // check box: 1 ticked, 0 not; ExpandToggle: 1 expanded, 0 collapsed
    int width = 0, height = 0;  // Resized: the window's size in layout units

    static Event of(EventKind kind, int control = 0) {
        Event e;
        e.kind = kind;
        e.control = control;
        return e;
    }
    static Event accepted(int control) { return of(EventKind::Accepted, control); }
    static Event newSelection(int control) { return of(EventKind::NewSelection, control); }
    static Event close() { return of(EventKind::CloseWindow); }
    static Event user(int number) {
        Event e = of(EventKind::User);
        e.number = number;
        return e;
    }
    static Event alertKey(int key) {
        Event e = of(EventKind::AlertKey);
        e.key = key;
        return e;
    }
};

// Thread-safe. Posting to a window that is closed (or never opened) drops the
// event and counts it. Events from one sender arrive in the order posted.
void post(WindowId window, Event event);
// Posts to the first window opened on that thread that is still open; false
// (and counted as dropped) when the thread has none.
bool postToThread(ThreadNumber thread, Event event);
// Events dropped because their window had closed, since the process started.
std::uint64_t droppedEvents();

}  // namespace rt
