#pragma once

// The answers a process was given by a server store, kept with the
// confirmation (StoreBackend.h) under which they were read: they answer
// again only while the server confirms that same counter on that same
// listening connection. Any other confirmation, or none, drops them all.
//
// An answer read while confirmation C held is kept only if C still holds
// when it comes back: the server confirmed C before the question went out,
// so the answer is of C or later, and anything later moves the counter,
// which drops it at the next confirmation.
//
// Not thread-safe: Security holds its mutex around every use.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "StoreBackend.h"
#include "StoreRows.h"

namespace koblib {

class KeptAnswers {
  public:
    // Answers of one call, by its arguments.
    template <class T>
    class Answers {
      public:
        const T* find(const std::string& key) const {
            const auto found = kept_.find(key);
            return found == kept_.end() ? nullptr : &found->second;
        }
        void keep(const std::string& key, const T& answer) { kept_.insert_or_assign(key, answer); }
        void clear() { kept_.clear(); }

      private:
        std::map<std::string, T, std::less<>> kept_;
    };

    // One key of a call's arguments, each told apart from the next whatever it holds.
    static std::string key(std::initializer_list<std::string_view> arguments);

    // Keeps what is kept if `now` is the confirmation it was read under;
    // else drops it and keeps from now on under `now`.
    void confirm(const Confirmation& now);
    // Drops everything, and keeps nothing until the next confirmation.
    void clear();
    // The confirmation what is kept was read under.
    const std::optional<Confirmation>& confirmedAt() const { return at_; }

    Answers<std::optional<Rights>> grants;
    Answers<bool> secured;
    Answers<std::optional<std::string>> controls;
    Answers<std::optional<std::string>> groups;

  private:
    std::optional<Confirmation> at_;
};

}  // namespace koblib
