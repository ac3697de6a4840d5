/*
 * Holds the state of a window and its controls for the thread that constructed it, and runs that
 * window's event loop. Setters change memory alone; the backend sees the result when publish()
 * builds a snapshot. After open(), waitEvent() takes queued events, lets apply() update the state
 * and decide whether the program gets them, and publishes once the queue is empty. post(),
 * pressKey() and lastSnapshot() have no owner check; the other public operations here do.
 */
#include "runtime/Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "ControlState.h"
#include "OwnerCheck.h"
#include "SnapshotBuilder.h"
#include "WindowRegistry.h"
#include "runtime/Backend.h"

namespace rt {
namespace {

// Atomic because windows are constructed on several threads, yet ids must be unique in the
// process.
std::atomic<WindowId> nextWindowId{1};

}  // namespace

using detail::Binding;
using detail::ControlState;

// The constructing thread becomes the owner. The parameter has been moved from, so the later
// initialisers read layout_ instead.
Window::Window(WindowLayout layout)
    : id_(nextWindowId.fetch_add(1)),
      thread_(currentThread()),
      layout_(std::move(layout)),
      title_(layout_.title),
      hidden_(layout_.hidden),
      dockable_(layout_.dockable),
      docked_(layout_.docked),
      width_(layout_.width),
      height_(layout_.height) {
    controls_.reserve(layout_.controls.size());
    for (const auto& c : layout_.controls) {
        ControlState s;
        // Points into layout_.controls, so that vector must not grow or shrink while the window
        // lives.
        s.layout = &c;
        s.hidden = c.hidden;
        s.disabled = c.disabled;
        s.text = c.text;
        s.x = c.x;
        s.y = c.y;
        s.width = c.width;
        s.height = c.height;
        s.format = parseListFormat(c.format);
        controls_.push_back(std::move(s));
    }
}

// Closing checks the owner first, so even a window already closed must be destroyed on its own
// thread.
Window::~Window() {
    close();
}

void Window::checkOwner(const char* operation) const {
    detail::checkOwner(operation, id_, thread_);
}

// Returns null for an unknown number; setters then do nothing and getters return zero, false or
// empty text.
ControlState* Window::state(int control) {
    for (auto& c : controls_)
        if (c.layout->number == control) return &c;
    return nullptr;
}

const ControlState* Window::state(int control) const {
    for (const auto& c : controls_)
        if (c.layout->number == control) return &c;
    return nullptr;
}

// Keeps the pointer, not a copy: the field must stay valid as long as the control is bound to it.
// The width counts bytes, and no terminator is expected.
void Window::bindText(int control, char* data, std::size_t width) {
    checkOwner("Window::bindText");
    if (auto* s = state(control)) {
        s->binding = Binding::Text;
        s->textData = data;
        s->textWidth = width;
    }
}

void Window::bindByte(int control, std::uint8_t* value) {
    checkOwner("Window::bindByte");
    if (auto* s = state(control)) {
        s->binding = Binding::Byte;
        s->byte = value;
    }
}

void Window::bindQueue(int control, QueueBase& queue, std::size_t textWidth) {
    checkOwner("Window::bindQueue");
    if (auto* s = state(control)) {
        s->binding = Binding::Queue;
        // The queue is referred to, not copied, so it must outlive the binding. Snapshots read its
        // rows afresh.
        s->queue = &queue;
        s->textWidth = textWidth;
    }
}

void Window::open(Window* owner) {
    checkOwner("Window::open");
    (void)owner;  // modal to every earlier window of the thread: see the header
    if (open_) return;
    auto& me = detail::current();
    // The queue must know the new window before the publish() calls below, which ask it whether
    // each lower window is blocked.
    me.events.addWindow(id_);
    detail::registerWindow(id_, detail::find(me.number));
    open_ = true;
    // The windows below this one are blocked now: show them so.
    for (Window* below : me.windowObjects) below->publish();
    me.windowObjects.push_back(this);
    if (auto* b = backend()) b->windowOpened(*this);
}

void Window::close() {
    checkOwner("Window::close");
    if (!open_) return;
    // Makes a second close() return early, such as the destructor's after an explicit one.
    open_ = false;
    auto& me = detail::current();
    detail::unregisterWindow(id_);
    std::erase(me.windowObjects, this);
    // Events still waiting for this window will not be delivered, so they are counted as dropped.
    if (const auto purged = me.events.removeWindow(id_)) detail::countDropped(purged);
    if (auto* b = backend()) b->windowClosed(id_);
}

bool Window::isOpen() const {
    checkOwner("Window::isOpen");
    return open_;
}

void Window::setTitle(std::string_view title) {
    checkOwner("Window::setTitle");
    title_ = title;
}
const std::string& Window::title() const {
    checkOwner("Window::title");
    return title_;
}
void Window::setHidden(bool hidden) {
    checkOwner("Window::setHidden");
    hidden_ = hidden;
}
bool Window::hidden() const {
    checkOwner("Window::hidden");
    return hidden_;
}
void Window::setDockable(unsigned edges) {
    checkOwner("Window::setDockable");
    dockable_ = edges;
}
unsigned Window::dockable() const {
    checkOwner("Window::dockable");
    return dockable_;
}
void Window::setDocked(DockPosition position) {
    checkOwner("Window::setDocked");
    docked_ = position;
}
DockPosition Window::docked() const {
    checkOwner("Window::docked");
    return docked_;
}
void Window::activate() {
    checkOwner("Window::activate");
    // A count rather than a flag, so that a repeated request can be told from the one before it.
    activations_++;
}
int Window::activations() const {
    checkOwner("Window::activations");
    return activations_;
}
int Window::width() const {
    checkOwner("Window::width");
    return width_;
}
int Window::height() const {
    checkOwner("Window::height");
    return height_;
}
void Window::setHeight(int height) {
    checkOwner("Window::setHeight");
    height_ = height;
}
void Window::setProperty(int code, int value) {
    checkOwner("Window::setProperty");
    properties_[code] = value;
}
const std::map<int, int>& Window::properties() const {
    checkOwner("Window::properties");
    return properties_;
}

int Window::property(int code) const {
    checkOwner("Window::property");
    auto it = properties_.find(code);
    // A property that was not set reads as 0, just like one set to 0.
    return it == properties_.end() ? 0 : it->second;
}

void Window::setControlHidden(int control, bool hidden) {
    checkOwner("Window::setControlHidden");
    if (auto* s = state(control)) s->hidden = hidden;
}
bool Window::controlHidden(int control) const {
    checkOwner("Window::controlHidden");
    const auto* s = state(control);
    return s && s->hidden;
}
void Window::setControlDisabled(int control, bool disabled) {
    checkOwner("Window::setControlDisabled");
    if (auto* s = state(control)) s->disabled = disabled;
}
bool Window::controlDisabled(int control) const {
    checkOwner("Window::controlDisabled");
    const auto* s = state(control);
    return s && s->disabled;
}
void Window::setControlText(int control, std::string_view text) {
    checkOwner("Window::setControlText");
    if (auto* s = state(control)) s->text = text;
}
std::string Window::controlText(int control) const {
    checkOwner("Window::controlText");
    const auto* s = state(control);
    // The control's own text, not the content of a bound field nor text typed but not yet
    // committed.
    return s ? s->text : std::string{};
}
int Window::controlX(int control) const {
    checkOwner("Window::controlX");
    const auto* s = state(control);
    return s ? s->x : 0;
}
int Window::controlY(int control) const {
    checkOwner("Window::controlY");
    const auto* s = state(control);
    return s ? s->y : 0;
}
int Window::controlWidth(int control) const {
    checkOwner("Window::controlWidth");
    const auto* s = state(control);
    return s ? s->width : 0;
}
int Window::controlHeight(int control) const {
    checkOwner("Window::controlHeight");
    const auto* s = state(control);
    return s ? s->height : 0;
}
void Window::setControlHeight(int control, int height) {
    checkOwner("Window::setControlHeight");
    if (auto* s = state(control)) s->height = height;
}
void Window::setRowHeight(int list, int height) {
    checkOwner("Window::setRowHeight");
    if (auto* s = state(list)) s->rowHeight = height;
}
int Window::rowHeight(int list) const {
    checkOwner("Window::rowHeight");
    const auto* s = state(list);
    return s ? s->rowHeight : 0;
}

// The row is stored without a check against the queue. The request count rises even when the row
// and list are unchanged, so selecting the same row again still shows in the snapshot.
void Window::select(int list, int row) {
    checkOwner("Window::select");
    if (auto* s = state(list)) {
        s->selected = row;
        focus_ = list;
        focusRequests_++;
    }
}

int Window::focus() const {
    checkOwner("Window::focus");
    return focus_;
}

int Window::focusRequests() const {
    checkOwner("Window::focusRequests");
    return focusRequests_;
}

int Window::selected(int list) const {
    checkOwner("Window::selected");
    const auto* s = state(list);
    return s ? s->selected : 0;
}

void Window::registerAlertKey(int key) {
    checkOwner("Window::registerAlertKey");
    if (!isAlertKey(key)) alertKeys_.push_back(key);
}

bool Window::isAlertKey(int key) const {
    checkOwner("Window::isAlertKey");
    return std::find(alertKeys_.begin(), alertKeys_.end(), key) != alertKeys_.end();
}

void Window::display() {
    checkOwner("Window::display");
    // Drops typed text that update() has not committed, so the next snapshot shows the bound
    // fields again.
    for (auto& c : controls_) c.pending = false;
}

namespace {

// Writes what was typed into the bound text: cut to the field, blank-padded.
void commit(char* data, std::size_t width, const std::string& typed) {
    // With a width of 5, "AB" is stored with three blanks after it and "ABCDEFG" is stored as
    // "ABCDE".
    const std::size_t n = std::min(typed.size(), width);
    std::copy_n(typed.data(), n, data);
    std::fill_n(data + n, width - n, ' ');
}

}  // namespace

void Window::update() {
    checkOwner("Window::update");
    for (auto& c : controls_) {
        // Controls without a text binding have no field to write to, so their pending mark stays.
        if (!c.pending || c.binding != Binding::Text) continue;
        commit(c.textData, c.textWidth, c.pendingText);
        c.pending = false;
    }
}

void Window::post(Event event) const {
    // The rt:: is needed: the bare name would find this member instead of the free function.
    rt::post(id_, std::move(event));
}

void Window::pressKey(int key) const {
    Event e = Event::of(EventKind::KeyPress);
    e.key = key;
    post(std::move(e));
}

// Returns true when the program should receive the event and false when it is dealt with here. A
// control number of 0 means no control.
bool Window::apply(Event& event) {
    ControlState* s = event.control ? state(event.control) : nullptr;
    switch (event.kind) {
        case EventKind::ControlData:
            if (s && event.hasText) {
                // Held apart from the bound field until update() writes it or display() drops it,
                // so the program's variable does not change while the user types.
                s->pending = true;
                s->pendingText = event.text;
            }
            return false;
        case EventKind::ExpandToggle:
            if (s && s->binding == Binding::Queue && s->format.tree && event.row >= 1 &&
                event.row <= s->queue->count()) {
                const std::size_t offset = detail::rowFieldOffsets(*s).level;
                std::byte* row = s->queue->rowBytesForUpdate(event.row);
                std::int32_t level = detail::readInt(row + offset);
                const std::int32_t depth = level < 0 ? -level : level;
                // The sign holds the open or closed state and the magnitude the depth: for depth
                // 3, a nonzero value stores 3 and zero stores -3. A level of 0 has no sign and
                // cannot change.
                level = event.value ? depth : -depth;
                std::memcpy(row + offset, &level, sizeof level);
            }
            return false;
        case EventKind::Resized:
            resize(event.width, event.height);
            return false;
        case EventKind::KeyPress:
            pressedKeys_.push_back(event.key);
            if (isAlertKey(event.key)) {
                // Changes the caller's event, so that the program receives an alert key instead of
                // a plain press. Other keys go to the backend and do not end the wait.
                event.kind = EventKind::AlertKey;
                return true;
            }
            if (auto* b = backend()) b->keyPressed(id_, event.key);
            return false;
        case EventKind::NewSelection:
        case EventKind::Accepted:
            if (!s) return true;
            if (event.row > 0 && s->binding == Binding::Queue) {
                s->selected = event.row;
                // Unlike select(), this leaves focusRequests_ alone, since the program made no
                // request.
                focus_ = event.control;
            }
            if (event.hasText && s->binding == Binding::Text) {
                // Text that comes with a selection goes straight to the field without waiting for
                // update(), and replaces whatever was pending.
                commit(s->textData, s->textWidth, event.text);
                s->pending = false;
            }
            // A negative value leaves the bound byte as it is.
            if (event.value >= 0 && s->binding == Binding::Byte) *s->byte = event.value ? 1 : 0;
            return true;
        default:
            return true;
    }
}

void Window::resize(int width, int height) {
    if (!layout_.resizable) return;
    // The layout's size is the minimum. From 200 by 100, both current and in the layout, a resize
    // to 250 by 90 gives 250 by 100, so growing controls gain 50 in width and nothing in height.
    width = std::max(width, layout_.width);
    height = std::max(height, layout_.height);
    const int wider = width - width_, taller = height - height_;
    width_ = width;
    height_ = height;
    for (auto& c : controls_) {
        if (!c.layout->growsWithWindow) continue;
        // Adding the difference to the current size keeps changes made by setControlHeight(). Such
        // a control may be smaller than the window's later shrinkage, hence the floor of 0.
        c.width = std::max(c.width + wider, 0);
        c.height = std::max(c.height + taller, 0);
    }
}

Event Window::waitEvent() {
    // The dereference relies on kNoDeadline not being reached, because the timed version returns
    // an empty result at its deadline.
    return *waitEvent(detail::EventQueue::kNoDeadline);
}

std::optional<Event> Window::waitEvent(std::chrono::steady_clock::time_point deadline) {
    checkOwner("Window::waitEvent");
    auto& queue = detail::current().events;
    for (;;) {
        // Tested on each pass, because the window may be closed while the backend runs; a closed
        // window gives a close event instead of waiting.
        if (!open_) return Event::close();
        if (auto next = queue.take(id_)) {
            if (apply(*next)) return next;
            continue;
        }
        // Reached when no event is left to take, so a run of events handled by apply() alone leads
        // to one snapshot with all their changes.
        publish();
        Backend* b = backend();
        // The backend did something that may have queued events or changed state, so look again
        // before sleeping.
        if (b && b->idle(*this) == IdleAction::Acted) continue;
        if (b && b->pumpsCurrentThread()) {
            b->pumpUntil([&] {
                return queue.hasEventFor(id_) || std::chrono::steady_clock::now() >= deadline;
            });
            // Asks the queue again, so that an event arriving just at the deadline is delivered
            // rather than reported as a timeout. If the pump returns early, the loop starts over.
            if (!queue.hasEventFor(id_) && std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
        } else if (!queue.waitFor(id_, deadline)) {
            return std::nullopt;
        }
    }
}

void Window::publish() {
    checkOwner("Window::publish");
    auto snapshot =
        detail::buildSnapshot(*this, controls_, ++serial_, detail::current().events.blocked(id_));
    {
        // The lock covers just the pointer change; building the snapshot and calling the backend
        // stay outside it, so readers are not held up.
        std::lock_guard lock(lastMutex_);
        last_ = snapshot;
    }
    if (auto* b = backend()) b->snapshotPublished(snapshot);
}

// The lock, in place of an owner check, lets other threads call this. The shared pointer keeps the
// snapshot alive after a newer one replaces it.
SnapshotPtr Window::lastSnapshot() const {
    std::lock_guard lock(lastMutex_);
    return last_;
}

const std::vector<int>& Window::pressedKeysForTesting() const {
    checkOwner("Window::pressedKeysForTesting");
    return pressedKeys_;
}

// The calling thread's most recently opened window that is still open, or null.
Window* topWindow() {
    auto& me = detail::current();
    return me.windowObjects.empty() ? nullptr : me.windowObjects.back();
}

}  // namespace rt
