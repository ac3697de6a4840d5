#pragma once

// Decides, for one value a person can change on screen (a selection, a text,
// a tick, a folder's state), whether the value in a snapshot goes on screen.
//
// Snapshots and the person's actions cross on their way: a snapshot built
// before the owner thread saw the person's change still shows the old value,
// and the echo of a change can arrive after the person has changed it again.
// Putting either on screen would undo what the person just did. So a value
// the person set is kept until a snapshot shows it (the echo), or until the
// program sets a value of its own, which shows as a snapshot value that is
// new and is none of the person's. A snapshot that repeats the previous
// snapshot's value while a change of the person's is on its way is taken to
// be one built before that change. Not thread-safe; one per value, on the GUI
// thread.

#include <algorithm>
#include <optional>
#include <vector>

namespace rt {

template <class T>
class QtEcho {
  public:
    // The person changed the value on screen, and the change was posted.
    void personChanged(const T& value) { posted_.push_back(value); }

    // True when `fromSnapshot` is to be shown.
    bool take(const T& fromSnapshot) {
        const bool newValue = !seen_ || *seen_ != fromSnapshot;
        seen_ = fromSnapshot;
        if (posted_.empty()) return true;
        auto it = std::find(posted_.begin(), posted_.end(), fromSnapshot);
        if (it != posted_.end()) {
            posted_.erase(posted_.begin(), it + 1);
            return false;  // the screen shows this change or a later one
        }
        if (!newValue) return false;
        posted_.clear();
        return true;
    }

  private:
    std::optional<T> seen_;
    std::vector<T> posted_;
};

}  // namespace rt
