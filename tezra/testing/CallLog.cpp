/*
 * Keeps the calls as lines in order, with one-shot actions and object names beside them, all under
 * one mutex. record() takes the text up to the first space as the function, so "KVOR_INIT errors
 * ini" sets off the action stored for KVOR_INIT. Readers get copies.
 */
#include "testing/CallLog.h"

namespace fakes {

void CallLog::record(std::string line) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        const std::string function = line.substr(0, line.find(' '));
        if (auto it = actions_.find(function); it != actions_.end()) {
            // Removed before it runs, so an action that calls the same function again doesn't set
            // itself off.
            action = std::move(it->second);
            actions_.erase(it);
        }
        lines_.push_back(std::move(line));
    }
    // The mutex isn't recursive, so an action that leads to another record() would deadlock under
    // the lock.
    if (action) action();
}

std::vector<std::string> CallLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    actions_.clear();
    names_.clear();
}

void CallLog::onNextCall(std::string function, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_[std::move(function)] = std::move(action);
}

void CallLog::name(const void* object, std::string name) {
    std::lock_guard lock(mutex_);
    names_[object] = std::move(name);
}

std::string CallLog::nameOf(const void* object) const {
    if (!object) return "null";
    std::lock_guard lock(mutex_);
    auto it = names_.find(object);
    return it == names_.end() ? "?" : it->second;
}

}  // namespace fakes
