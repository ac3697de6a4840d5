#pragma once

// A backend without a screen, for tests. A scripted user acts whenever a
// window waits: each step of the script runs, on the waiting window's thread,
// once that window has no event left. Message boxes are answered from a list
// of answers and every box asked is recorded.
//
// When the script is used up, a waiting window is closed (unless
// keepWindowsOpen is set), so a test never hangs on a forgotten step.
// Thread-safe.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Backend.h"
#include "runtime/Window.h"

namespace rt {

// What a scripted person can do to the window that waits. Each action posts
// the event a real backend would post, with its data.
class HeadlessUser {
  public:
    explicit HeadlessUser(Window& window) : window_(window) {}
    Window& window() { return window_; }
    // The window as the person sees it: its last snapshot.
    const WindowSnapshot& seen() const;

    void choose(int list, int row);                  // click a row: new selection
    void acceptRow(int list, int row);               // double-click or Enter on a row
    void type(int entry, std::string_view text);     // typed, not confirmed
    void confirm(int entry, std::string_view text);  // typed and Enter
    void tick(int checkBox, bool ticked);
    void press(int button);
    void pressKey(int key);
    void toggleExpand(int list, int row, bool expanded);
    void resize(int width, int height);  // the window, in layout units
    void close();

  private:
    Window& window_;
};

class HeadlessBackend : public Backend {
  public:
    using Step = std::function<IdleAction(HeadlessUser&)>;

    // Adds a step that acts and returns Acted, or returns Wait to block the
    // window until another thread posts to it (the step is then used up).
    void addStep(Step step);
    // Shorthand for a step that acts.
    void then(std::function<void(HeadlessUser&)> action);
    void answer(Button button);
    void failBoxesForTesting(bool fail) { failBoxes_ = fail; }
    void keepWindowsOpen(bool keep) { keepOpen_ = keep; }
    // Forgets the script, the answers and everything recorded.
    void reset();

    std::vector<MessageBoxRequest> boxes() const;
    std::vector<SnapshotPtr> snapshots() const;
    SnapshotPtr lastSnapshotOf(WindowId window) const;
    std::vector<std::pair<WindowId, int>> keysPressed() const;
    int opened() const;
    int closed() const;

    void windowOpened(const Window& window) override;
    void windowClosed(WindowId window) override;
    void snapshotPublished(const SnapshotPtr& snapshot) override;
    IdleAction idle(Window& window) override;
    std::optional<Button> messageBox(const MessageBoxRequest& request) override;
    void keyPressed(WindowId window, int key) override;

  private:
    mutable std::mutex mutex_;
    std::deque<Step> steps_;
    std::deque<Button> answers_;
    std::vector<MessageBoxRequest> boxes_;
    std::vector<SnapshotPtr> snapshots_;
    std::vector<std::pair<WindowId, int>> keys_;
    int opened_ = 0;
    int closed_ = 0;
    bool failBoxes_ = false;
    bool keepOpen_ = false;
};

}  // namespace rt
