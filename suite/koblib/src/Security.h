#pragma once

// The answers behind KOBLIB's exported calls. It opens its store lazily on
// the first call and checks at every call that the file is still the one it
// opened; when the store cannot be opened, read or trusted it answers as if
// everything were refused (fail closed), says why once per reason on
// standard error and in the journal, and tries again on the next call. A
// store once opened is never created again, even the per-user default.
//
// Every call writes one journal line with the exported name, the arguments
// and the answer. All calls are thread-safe: one connection, one mutex.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Settings.h"
#include "Store.h"

namespace koblib {

class Security {
  public:
    explicit Security(Settings settings);
    ~Security();
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;

    // O_VERIFI: non-zero when the user may run the procedure. Sets the four
    // rights in KVOR from the grant, or clears them when it refuses.
    std::uint8_t verify(std::string_view procedure, std::string_view application,
                        std::string_view user);
    // LEERSPR: "1" when security is defined for the procedure, else "0".
    std::string procedureSecurity(std::string_view procedure, std::string_view application);
    // LEERSCC: the two stored characters, or "  " when none are stored.
    // `option` is journalled and changes nothing.
    std::string controlSecurity(std::string_view group, std::string_view control,
                                std::string_view procedure, std::string_view application,
                                int option);
    // O_TRAERTF.
    void record(std::string_view procedure, std::string_view module, std::string_view application,
                std::string_view underscoreName);
    // The user's group, 4 characters blank-padded; none when the store knows
    // no group for the user or fails.
    std::optional<std::string> userGroup(std::string_view user);
    // For KOB070: the companies the user may reach; none when the store fails.
    std::vector<Company> companies(std::string_view user);

  private:
    // Runs a query on the store; no value when the store failed (and then it
    // has said why). Called with mutex_ held.
    template <class T>
    std::optional<T> ask(const std::function<Outcome<T>(Store&)>& query);
    // The store, open and still the same file; null after saying why not.
    // Called with mutex_ held.
    Store* usableStore();
    // Drops the connection unless the failure passes, and says why once.
    void failed(const Failure& failure);
    void say(const std::string& reason);

    const Settings settings_;
    std::mutex mutex_;
    std::unique_ptr<Store> store_;
    bool openedOnce_ = false;
    bool settingsSaid_ = false;
    std::set<std::string> said_;
};

}  // namespace koblib
