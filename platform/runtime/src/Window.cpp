#include "runtime/Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "WindowRegistry.h"
#include "runtime/Backend.h"
#include "runtime/Text.h"

namespace rt {
namespace {

std::atomic<WindowId> nextWindowId{1};

enum class Binding : std::uint8_t { None, Text, Byte, Queue };

std::int32_t readInt(const std::byte* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

struct Window::ControlState {
    const ControlLayout* layout = nullptr;
    bool hidden = false;
    bool disabled = false;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    int selected = 0;
    int rowHeight = 0;

    Binding binding = Binding::None;
    char* textData = nullptr;
    std::size_t textWidth = 0;
    std::uint8_t* byte = nullptr;
    QueueBase* queue = nullptr;
    ListFormat format;

    bool pending = false;  // typed but not confirmed
    std::string pendingText;
};

Window::Window(WindowLayout layout)
    : id_(nextWindowId.fetch_add(1)),
      thread_(currentThread()),
      layout_(std::move(layout)),
      title_(layout_.title),
      hidden_(layout_.hidden),
      dockable_(layout_.dockable),
      docked_(layout_.docked),
      height_(layout_.height) {
    controls_.reserve(layout_.controls.size());
    for (const auto& c : layout_.controls) {
        ControlState s;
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

Window::~Window() {
    close();
}

Window::ControlState* Window::state(int control) {
    for (auto& c : controls_)
        if (c.layout->number == control) return &c;
    return nullptr;
}

const Window::ControlState* Window::state(int control) const {
    for (const auto& c : controls_)
        if (c.layout->number == control) return &c;
    return nullptr;
}

void Window::bindText(int control, char* data, std::size_t width) {
    if (auto* s = state(control)) {
        s->binding = Binding::Text;
        s->textData = data;
        s->textWidth = width;
    }
}

void Window::bindByte(int control, std::uint8_t* value) {
    if (auto* s = state(control)) {
        s->binding = Binding::Byte;
        s->byte = value;
    }
}

void Window::bindQueue(int control, QueueBase& queue, std::size_t textWidth) {
    if (auto* s = state(control)) {
        s->binding = Binding::Queue;
        s->queue = &queue;
        s->textWidth = textWidth;
    }
}

void Window::open(Window* owner) {
    (void)owner;  // modal to every earlier window of the thread: see the header
    if (open_) return;
    auto& me = detail::current();
    {
        std::lock_guard lock(me.mutex);
        me.windows.push_back(id_);
    }
    detail::registerWindow(id_, detail::find(me.number));
    open_ = true;
    // The windows below this one are blocked now: show them so.
    for (Window* below : me.windowObjects) below->publish();
    me.windowObjects.push_back(this);
    if (auto* b = backend()) b->windowOpened(*this);
}

void Window::close() {
    if (!open_) return;
    open_ = false;
    auto& me = detail::current();
    std::uint64_t purged = 0;
    detail::unregisterWindow(id_);
    {
        std::lock_guard lock(me.mutex);
        std::erase(me.windows, id_);
        std::erase(me.windowObjects, this);
        const auto before = me.events.size();
        std::erase_if(me.events, [&](const detail::Envelope& e) { return e.window == id_; });
        purged = before - me.events.size();
    }
    if (purged) detail::countDropped(purged);
    if (auto* b = backend()) b->windowClosed(id_);
}

int Window::property(int code) const {
    auto it = properties_.find(code);
    return it == properties_.end() ? 0 : it->second;
}

void Window::setControlHidden(int control, bool hidden) {
    if (auto* s = state(control)) s->hidden = hidden;
}
bool Window::controlHidden(int control) const {
    const auto* s = state(control);
    return s && s->hidden;
}
void Window::setControlDisabled(int control, bool disabled) {
    if (auto* s = state(control)) s->disabled = disabled;
}
bool Window::controlDisabled(int control) const {
    const auto* s = state(control);
    return s && s->disabled;
}
void Window::setControlText(int control, std::string_view text) {
    if (auto* s = state(control)) s->text = text;
}
std::string Window::controlText(int control) const {
    const auto* s = state(control);
    return s ? s->text : std::string{};
}
int Window::controlX(int control) const {
    const auto* s = state(control);
    return s ? s->x : 0;
}
int Window::controlY(int control) const {
    const auto* s = state(control);
    return s ? s->y : 0;
}
int Window::controlWidth(int control) const {
    const auto* s = state(control);
    return s ? s->width : 0;
}
int Window::controlHeight(int control) const {
    const auto* s = state(control);
    return s ? s->height : 0;
}
void Window::setControlHeight(int control, int height) {
    if (auto* s = state(control)) s->height = height;
}
void Window::setRowHeight(int list, int height) {
    if (auto* s = state(list)) s->rowHeight = height;
}
int Window::rowHeight(int list) const {
    const auto* s = state(list);
    return s ? s->rowHeight : 0;
}

void Window::select(int list, int row) {
    if (auto* s = state(list)) {
        s->selected = row;
        focus_ = list;
    }
}

int Window::selected(int list) const {
    const auto* s = state(list);
    return s ? s->selected : 0;
}

void Window::registerAlertKey(int key) {
    if (!isAlertKey(key)) alertKeys_.push_back(key);
}

bool Window::isAlertKey(int key) const {
    return std::find(alertKeys_.begin(), alertKeys_.end(), key) != alertKeys_.end();
}

void Window::display() {
    for (auto& c : controls_) c.pending = false;
}

namespace {

// Writes what was typed into the bound text: cut to the field, blank-padded.
void commit(char* data, std::size_t width, const std::string& typed) {
    const std::size_t n = std::min(typed.size(), width);
    std::memcpy(data, typed.data(), n);
    std::memset(data + n, ' ', width - n);
}

}  // namespace

void Window::update() {
    for (auto& c : controls_) {
        if (!c.pending || c.binding != Binding::Text) continue;
        commit(c.textData, c.textWidth, c.pendingText);
        c.pending = false;
    }
}

void Window::post(Event event) const {
    rt::post(id_, std::move(event));
}

void Window::pressKey(int key) {
    Event e = Event::of(EventKind::KeyPress);
    e.key = key;
    post(std::move(e));
}

bool Window::apply(Event& event) {
    ControlState* s = event.control ? state(event.control) : nullptr;
    switch (event.kind) {
        case EventKind::ControlData:
            if (s && event.hasText) {
                s->pending = true;
                s->pendingText = event.text;
            }
            return false;
        case EventKind::ExpandToggle:
            if (s && s->binding == Binding::Queue && s->format.tree && event.row >= 1 &&
                event.row <= s->queue->count()) {
                // The level follows the text and, when present, the four
                // colours and the icon.
                std::size_t offset =
                    s->textWidth + (s->format.colours ? 16 : 0) + (s->format.icon ? 4 : 0);
                std::byte* row = s->queue->rowBytesForUpdate(event.row);
                std::int32_t level = readInt(row + offset);
                const std::int32_t depth = level < 0 ? -level : level;
                level = event.value ? depth : -depth;
                std::memcpy(row + offset, &level, sizeof level);
            }
            return false;
        case EventKind::KeyPress:
            pressedKeys_.push_back(event.key);
            if (isAlertKey(event.key)) {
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
                focus_ = event.control;
            }
            if (event.hasText && s->binding == Binding::Text) {
                commit(s->textData, s->textWidth, event.text);
                s->pending = false;
            }
            if (event.value >= 0 && s->binding == Binding::Byte) *s->byte = event.value ? 1 : 0;
            return true;
        default:
            return true;
    }
}

Event Window::waitEvent() {
    auto& me = detail::current();
    for (;;) {
        if (!open_) return Event::close();
        std::optional<Event> next;
        {
            std::lock_guard lock(me.mutex);
            for (auto it = me.events.begin(); it != me.events.end(); ++it) {
                if (it->window == id_) {
                    next = std::move(it->event);
                    me.events.erase(it);
                    break;
                }
            }
        }
        if (next) {
            if (apply(*next)) return *next;
            continue;
        }
        publish();
        Backend* b = backend();
        if (b && b->idle(*this) == IdleAction::Acted) continue;
        auto ready = [&] {
            return std::any_of(me.events.begin(), me.events.end(),
                               [&](const detail::Envelope& e) { return e.window == id_; });
        };
        if (b && b->pumpsCurrentThread()) {
            b->pumpUntil([&] {
                std::lock_guard lock(me.mutex);
                return ready();
            });
        } else {
            std::unique_lock lock(me.mutex);
            me.wake.wait(lock, ready);
        }
    }
}

void Window::publish() {
    last_ = buildSnapshot();
    if (auto* b = backend()) b->snapshotPublished(last_);
}

SnapshotPtr Window::buildSnapshot() {
    auto snap = std::make_shared<WindowSnapshot>();
    snap->serial = ++serial_;
    snap->window = id_;
    snap->thread = thread_;
    snap->title = title_;
    snap->hidden = hidden_;
    snap->active = activations_ > 0;
    snap->activations = activations_;
    snap->dockable = dockable_;
    snap->docked = docked_;
    snap->width = layout_.width;
    snap->height = height_;
    snap->focus = focus_;
    snap->properties = properties_;
    {
        auto& me = detail::current();
        std::lock_guard lock(me.mutex);
        snap->blocked = !me.windows.empty() && me.windows.back() != id_ &&
                        std::find(me.windows.begin(), me.windows.end(), id_) != me.windows.end();
    }
    snap->controls.reserve(controls_.size());
    for (const auto& c : controls_) {
        ControlSnapshot cs;
        cs.number = c.layout->number;
        cs.kind = c.layout->kind;
        cs.hidden = c.hidden;
        cs.disabled = c.disabled;
        cs.x = c.x;
        cs.y = c.y;
        cs.width = c.width;
        cs.height = c.height;
        cs.text = c.text;
        cs.selected = c.selected;
        cs.rowHeight = c.rowHeight;
        if (c.binding == Binding::Text) {
            cs.text = c.pending ? c.pendingText
                                : std::string(rtrim(std::string_view(c.textData, c.textWidth)));
        } else if (c.binding == Binding::Byte) {
            cs.value = *c.byte ? 1 : 0;
        } else if (c.binding == Binding::Queue) {
            const int rows = c.queue->count();
            cs.rows.reserve(rows);
            for (int n = 1; n <= rows; ++n) {
                const std::byte* p = c.queue->rowBytes(n);
                RowSnapshot r;
                r.text = std::string(
                    rtrim(std::string_view(reinterpret_cast<const char*>(p), c.textWidth)));
                std::size_t offset = c.textWidth;
                if (c.format.colours) {
                    r.normalFg = readInt(p + offset);
                    r.normalBg = readInt(p + offset + 4);
                    r.selectedFg = readInt(p + offset + 8);
                    r.selectedBg = readInt(p + offset + 12);
                    offset += 16;
                }
                if (c.format.icon) {
                    r.icon = readInt(p + offset);
                    offset += 4;
                }
                if (c.format.tree) r.level = readInt(p + offset);
                cs.rows.push_back(std::move(r));
            }
        }
        snap->controls.push_back(std::move(cs));
    }
    return snap;
}

Window* topWindow() {
    auto& me = detail::current();
    return me.windowObjects.empty() ? nullptr : me.windowObjects.back();
}

}  // namespace rt
