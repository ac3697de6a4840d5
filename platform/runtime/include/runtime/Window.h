#pragma once

// A runtime window, built from a WindowLayout. It belongs to the thread that
// created it: every member below runs on that thread only, except id() and
// post(), which are thread-safe. Controls are named by their layout number.
//
// Events for the window arrive in its owner thread's queue. waitEvent()
// returns the next event for this window and leaves events for the thread's
// other windows queued in order, so a window opened later on the same thread
// (a nested procedure) blocks the earlier ones until it closes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Event.h"
#include "runtime/Layout.h"
#include "runtime/Queue.h"
#include "runtime/Snapshot.h"

namespace rt {

class Window {
  public:
    explicit Window(WindowLayout layout);
    ~Window();  // closes the window if it is open
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowId id() const { return id_; }
    ThreadNumber thread() const { return thread_; }
    const WindowLayout& layout() const { return layout_; }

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
    bool isOpen() const { return open_; }
    // Closes the window: events still queued for it are dropped and counted.
    void close();

    // Window properties.
    void setTitle(std::string_view title) { title_ = title; }
    const std::string& title() const { return title_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool hidden() const { return hidden_; }
    void setDockable(unsigned edges) { dockable_ = edges; }
    unsigned dockable() const { return dockable_; }
    void setDocked(DockPosition position) { docked_ = position; }
    DockPosition docked() const { return docked_; }
    void activate() { activations_++; }
    int activations() const { return activations_; }
    int height() const { return height_; }
    void setHeight(int height) { height_ = height; }
    // The runtime's own numeric properties (by code), kept for the toolkit.
    void setProperty(int code, int value) { properties_[code] = value; }
    int property(int code) const;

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
    int focus() const { return focus_; }

    // Alert keys: their presses become AlertKey events of the window.
    void registerAlertKey(int key);
    bool isAlertKey(int key) const;

    // Redisplay: controls show their bound variables again (an entry's
    // unconfirmed text is replaced by its variable).
    void display();
    // Copies what a person typed but did not confirm into the bound variables.
    void update();

    // Thread-safe.
    void post(Event event) const;
    // Presses a key into the window's input, as if typed.
    void pressKey(int key);

    // Blocks until the next event for this window and returns it, with its
    // data applied. A window closed meanwhile answers a CloseWindow event.
    Event waitEvent();
    // Publishes the window as it stands now.
    void publish();
    SnapshotPtr lastSnapshot() const { return last_; }

    // Keys pressed into the window, in order, for tests.
    const std::vector<int>& pressedKeysForTesting() const { return pressedKeys_; }

  private:
    struct ControlState;
    ControlState* state(int control);
    const ControlState* state(int control) const;
    // Applies a person's data; false when the event is consumed here.
    bool apply(Event& event);
    SnapshotPtr buildSnapshot();

    WindowId id_;
    ThreadNumber thread_;
    WindowLayout layout_;
    std::vector<ControlState> controls_;
    std::string title_;
    bool hidden_ = false;
    bool open_ = false;
    unsigned dockable_;
    DockPosition docked_;
    int activations_ = 0;
    int height_;
    int focus_ = 0;
    std::map<int, int> properties_;
    std::vector<int> alertKeys_;
    std::vector<int> pressedKeys_;
    std::uint64_t serial_ = 0;
    SnapshotPtr last_;
};

// The calling thread's top open window (the one opened last), or null.
Window* topWindow();

}  // namespace rt
