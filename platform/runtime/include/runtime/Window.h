#pragma once

// A runtime window, built from a WindowLayout. Controls are named by their
// layout number.
//
// Threads. A window belongs to the thread that created it, its owner. Any
// thread may call id(), thread(), layout(), post(), pressKey() and
// lastSnapshot(): that is how other threads reach a window, to post to it
// (the host's close of every window at shutdown is a post of CloseWindow to
// each), and how a backend reads what the owner published. Every other
// member is for the owner thread only, the destructor too. In debug and
// sanitizer builds an owner-only call from another thread stops the process
// with a message naming the call and both threads.
//
// Events for the window arrive in its owner thread's queue. waitEvent()
// returns the next event for this window and leaves events for the thread's
// other windows queued in order, so a window opened later on the same thread
// (a nested procedure) blocks the earlier ones until it closes.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Event.h"
#include "runtime/Layout.h"
#include "runtime/Queue.h"
#include "runtime/Snapshot.h"

namespace rt {

namespace detail {
struct ControlState;
}

class Window {
  public:
    explicit Window(WindowLayout layout);
    ~Window();  // closes the window if it is open
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Any thread.
    WindowId id() const { return id_; }
    ThreadNumber thread() const { return thread_; }
    const WindowLayout& layout() const { return layout_; }

    // The rest up to post() is for the owner thread.

    // Bindings. A text entry edits `width` bytes of Windows-1252, blank
    // padded; a check box stores 1 or 0 in a byte; a list shows a queue whose
    // records begin with a text field of `textWidth` bytes (see ListFormat).
    void bindText(int control, char* data, std::size_t width);
    void bindByte(int control, std::uint8_t* value);
    void bindQueue(int control, QueueBase& queue, std::size_t textWidth);

    // Shows the window and makes it the top window of its thread; the windows
    // opened before it on the thread are blocked until it closes, whatever
    // `owner` says (it names the window this one belongs to). Nothing is
    // drawn before the first snapshot, so changes made after open() and
    // before the first wait are in the first frame.
    void open(Window* owner = nullptr);
    bool isOpen() const;
    // Closes the window: events still queued for it are dropped and counted.
    void close();

    // Window properties.
    void setTitle(std::string_view title);
    const std::string& title() const;
    void setHidden(bool hidden);
    bool hidden() const;
    void setDockable(unsigned edges);
    unsigned dockable() const;
    void setDocked(DockPosition position);
    DockPosition docked() const;
    void activate();
    int activations() const;
    int width() const;
    int height() const;
    void setHeight(int height);
    // The runtime's own numeric properties (by code), kept for the toolkit.
    void setProperty(int code, int value);
    int property(int code) const;
    const std::map<int, int>& properties() const;

    // Control properties. Unknown numbers are ignored (getters answer 0).
    void setControlHidden(int control, bool hidden);
    bool controlHidden(int control) const;
    void setControlDisabled(int control, bool disabled);
    bool controlDisabled(int control) const;
    void setControlText(int control, std::string_view text);
    std::string controlText(int control) const;
    int controlX(int control) const;
    int controlY(int control) const;
    int controlWidth(int control) const;
    int controlHeight(int control) const;
    void setControlHeight(int control, int height);
    void setRowHeight(int list, int height);
    int rowHeight(int list) const;

    // Lists: select row n (which also gives the list the focus); the
    // selected row, 0 when none.
    void select(int list, int row);
    int selected(int list) const;
    int focus() const;
    // How often the program gave a control the focus so far.
    int focusRequests() const;

    // Alert keys: their presses become AlertKey events of the window.
    void registerAlertKey(int key);
    bool isAlertKey(int key) const;

    // Redisplay: controls show their bound variables again (an entry's
    // unconfirmed text is replaced by its variable).
    void display();
    // Copies what a person typed but did not confirm into the bound variables.
    void update();

    // Any thread.
    void post(Event event) const;
    // Presses a key into the window's input, as if typed.
    void pressKey(int key) const;

    // Owner thread. Blocks until the next event for this window and returns
    // it, with its data applied. A window closed meanwhile answers a
    // CloseWindow event.
    Event waitEvent();
    // The same, giving up at the deadline: nullopt when no event came. A
    // backend that pumps the thread's GUI loop looks at the deadline only
    // when the loop wakes.
    std::optional<Event> waitEvent(std::chrono::steady_clock::time_point deadline);
    // Owner thread. Publishes the window as it stands now.
    void publish();
    // Any thread: the snapshot published last, or null before the first.
    SnapshotPtr lastSnapshot() const;

    // Owner thread. Keys pressed into the window, in order, for tests.
    const std::vector<int>& pressedKeysForTesting() const;

  private:
    void checkOwner(const char* operation) const;
    detail::ControlState* state(int control);
    const detail::ControlState* state(int control) const;
    // Applies a person's data; false when the event is consumed here.
    bool apply(Event& event);
    void resize(int width, int height);

    WindowId id_;
    ThreadNumber thread_;
    WindowLayout layout_;
    std::vector<detail::ControlState> controls_;
    std::string title_;
    bool hidden_ = false;
    bool open_ = false;
    unsigned dockable_;
    DockPosition docked_;
    int activations_ = 0;
    int width_;
    int height_;
    int focus_ = 0;
    int focusRequests_ = 0;
    std::map<int, int> properties_;
    std::vector<int> alertKeys_;
    std::vector<int> pressedKeys_;
    std::uint64_t serial_ = 0;
    mutable std::mutex lastMutex_;
    SnapshotPtr last_;
};

// The calling thread's top open window (the one opened last), or null.
Window* topWindow();

// True where owner-only calls from another thread stop the process (debug
// and sanitizer builds).
bool ownerChecksEnabled();

}  // namespace rt
