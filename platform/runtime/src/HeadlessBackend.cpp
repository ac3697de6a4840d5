/*
 * Plays the part of a person for a program that runs without a screen. Each call to idle() takes
 * the next scripted step and runs it with a HeadlessUser, whose methods turn actions into events
 * posted to that window. Message boxes draw on a separate queue of prepared answers. What the
 * program opened, showed and asked is recorded under one mutex and handed out as copies, so no
 * caller holds a reference into the guarded lists.
 */
#include "runtime/HeadlessBackend.h"

namespace rt {
namespace {

// A person cannot act on a control they cannot see or use.
bool usable(const Window& window, int control) {
    // A hidden window makes its controls unusable too. The callers then return without posting, so
    // a step aimed at such a control has no effect and reports nothing.
    return !window.controlHidden(control) && !window.controlDisabled(control) && !window.hidden();
}

}  // namespace

const WindowSnapshot& HeadlessUser::seen() const {
    // Gives callers something to refer to when the window has no snapshot yet.
    static const WindowSnapshot none;
    auto snapshot = window_.lastSnapshot();
    return snapshot ? *snapshot : none;
}

void HeadlessUser::choose(int list, int row) {
    if (!usable(window_, list)) return;
    Event e = Event::newSelection(list);
    e.row = row;
    window_.post(e);
}

void HeadlessUser::acceptRow(int list, int row) {
    if (!usable(window_, list)) return;
    Event e = Event::accepted(list);
    e.row = row;
    window_.post(e);
}

void HeadlessUser::type(int entry, std::string_view text) {
    if (!usable(window_, entry)) return;
    Event e = Event::of(EventKind::ControlData, entry);
    e.hasText = true;
    e.text = text;
    window_.post(e);
}

// Carries the text as type() does, but in an accepted event instead of a ControlData one.
void HeadlessUser::confirm(int entry, std::string_view text) {
    if (!usable(window_, entry)) return;
    Event e = Event::accepted(entry);
    e.hasText = true;
    e.text = text;
    window_.post(e);
}

void HeadlessUser::tick(int checkBox, bool ticked) {
    if (!usable(window_, checkBox)) return;
    Event e = Event::accepted(checkBox);
    e.value = ticked ? 1 : 0;
    window_.post(e);
}

void HeadlessUser::press(int button) {
    if (!usable(window_, button)) return;
    window_.post(Event::accepted(button));
}

// A key names no control, so there is no usable() check and it is posted even to a hidden window;
// resize() and close() do the same.
void HeadlessUser::pressKey(int key) {
    Event e = Event::of(EventKind::KeyPress);
    e.key = key;
    window_.post(e);
}

void HeadlessUser::toggleExpand(int list, int row, bool expanded) {
    if (!usable(window_, list)) return;
    Event e = Event::of(EventKind::ExpandToggle, list);
    e.row = row;
    e.value = expanded ? 1 : 0;
    window_.post(e);
}

void HeadlessUser::resize(int width, int height) {
    Event e = Event::of(EventKind::Resized);
    e.width = width;
    e.height = height;
    window_.post(e);
}

void HeadlessUser::close() {
    window_.post(Event::close());
}

void HeadlessBackend::addStep(Step step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
}

// Wraps an action that returns nothing into a step that reports Acted whatever the action did.
void HeadlessBackend::then(std::function<void(HeadlessUser&)> action) {
    addStep([action = std::move(action)](HeadlessUser& user) {
        action(user);
        return IdleAction::Acted;
    });
}

// Steps not yet run and answers not yet given are dropped along with the records, so nothing
// carries over into the next script.
void HeadlessBackend::reset() {
    std::lock_guard lock(mutex_);
    steps_.clear();
    answers_.clear();
    boxes_.clear();
    snapshots_.clear();
    keys_.clear();
    opened_ = closed_ = 0;
    failBoxes_ = keepOpen_ = false;
}

void HeadlessBackend::answer(Button button) {
    std::lock_guard lock(mutex_);
    answers_.push_back(button);
}

std::vector<MessageBoxRequest> HeadlessBackend::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<SnapshotPtr> HeadlessBackend::snapshots() const {
    std::lock_guard lock(mutex_);
    return snapshots_;
}

// Searches from the newest back, so the first match is the window's latest; null when none has
// been recorded since the last reset.
SnapshotPtr HeadlessBackend::lastSnapshotOf(WindowId window) const {
    std::lock_guard lock(mutex_);
    for (auto it = snapshots_.rbegin(); it != snapshots_.rend(); ++it)
        if ((*it)->window == window) return *it;
    return nullptr;
}

std::vector<std::pair<WindowId, int>> HeadlessBackend::keysPressed() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

int HeadlessBackend::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

int HeadlessBackend::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void HeadlessBackend::windowOpened(const Window&) {
    std::lock_guard lock(mutex_);
    opened_++;
}

void HeadlessBackend::windowClosed(WindowId) {
    std::lock_guard lock(mutex_);
    closed_++;
}

void HeadlessBackend::snapshotPublished(const SnapshotPtr& snapshot) {
    std::lock_guard lock(mutex_);
    snapshots_.push_back(snapshot);
}

IdleAction HeadlessBackend::idle(Window& window) {
    Step step;
    {
        std::lock_guard lock(mutex_);
        if (steps_.empty()) {
            // With the script used up, the window is asked to close so that its event loop can
            // end; keepOpen_ makes it wait instead.
            if (keepOpen_) return IdleAction::Wait;
            window.post(Event::close());
            return IdleAction::Acted;
        }
        // Moved out here and run only after the lock is released, because a step may call
        // addStep(), boxes() or another method that locks mutex_ itself.
        step = std::move(steps_.front());
        steps_.pop_front();
    }
    HeadlessUser user(window);
    return step(user);
}

std::optional<Button> HeadlessBackend::messageBox(const MessageBoxRequest& request) {
    std::lock_guard lock(mutex_);
    // Recorded before an answer is looked for, so a box that goes unanswered still shows up in
    // boxes().
    boxes_.push_back(request);
    // A forced failure leaves the prepared answers in the queue for later boxes.
    if (failBoxes_ || answers_.empty()) return std::nullopt;
    const Button b = answers_.front();
    answers_.pop_front();
    return b;
}

void HeadlessBackend::keyPressed(WindowId window, int key) {
    std::lock_guard lock(mutex_);
    keys_.emplace_back(window, key);
}

}  // namespace rt
