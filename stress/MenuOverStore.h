#pragma once

// The real menu (libtezra.so over the real neighbours, on the headless
// backend) over a real KOBLIB store that a test spoils while the menu is
// open. KOBLIB reads its settings when the library loads, so a test points
// it at its store with load(); each test loads the library afresh, so what
// KOBLIB has said before is forgotten. Not thread-safe: one test thread
// loads, runs the menu and unloads.
//
// Every store is made by koblib-admin with the same contents:
//   ana, of group G, may run the menu (add, change, delete) and KOB045;
//   luis, of no group, may run nothing;
//   the menu has control security, with ?Button4 disabled for G.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Environment.h"
#include "LoadedMenu.h"
#include "LoadedSecurity.h"
#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "runtime/HeadlessBackend.h"
#include "testsupport/TemporaryHome.h"

// What the security calls answer for the cases' questions.
struct Answers {
    int ana = 0;                // O_VERIFI of the menu for ana
    int luis = 0;               // the same for luis
    std::string kob045Defined;  // LEERSPR of KOB045, which never has security
    std::string button4;        // LEERSCC of ?Button4 for G
    std::string button3;        // LEERSCC of ?Button3 for G, never set

    bool operator==(const Answers&) const = default;
    // The store's own answers, and those of a store that cannot be used.
    static Answers stored() { return {1, 0, "0", "1D", "  "}; }
    static Answers closed() { return {0, 0, "1", "1 ", "1 "}; }
};

std::ostream& operator<<(std::ostream& out, const Answers& a);

class MenuOverStore : public ::testing::Test {
  protected:
    static constexpr int kBusyTimeoutMs = 300;
    static constexpr const char* kApplication = "TEZRA";

    void TearDown() override;

    // The store's path in the test's home.
    std::string storePath() const { return (home_.path() / "stores" / "koblib.sqlite").string(); }
    // Makes the cases' store at `location` (a path or a server's URI).
    void makeStore(const std::string& location) const;
    // Runs koblib-admin on the store at `location`; a test failure unless it succeeds.
    void admin(const std::string& location, std::vector<std::string> command) const;
    // The koblib-admin commands of another store, which gives luis the menu
    // and ana nothing.
    static std::vector<std::vector<std::string>> otherStore() {
        return {{"create", "--parents"},
                {"add-user", "luis"},
                {"add-user", "ana"},
                {"grant", "user:luis", kApplication, "Tezra:TreeApp", "view-only"}};
    }

    // Loads the menu with KOBLIB's store at `location` (empty: the per-user
    // default) and its busy timeout short, and opens the journal.
    void load(const std::string& location);
    // Opens the menu as the user of the group, running the backend's script;
    // returns once it has closed and every thread it started has ended.
    void openMenu(const std::string& user = "ana", const std::string& group = "G");

    // The cases' questions, asked of the loaded KOBLIB.
    Answers ask() const;

    // The journal's lines of one entry ("O_TRAERTF", "KOBLIB", ...).
    std::vector<std::string> journalLines(const std::string& entry) const;
    // How many of KOBLIB's journalled problems hold `words`.
    std::size_t problemsSaid(const std::string& words) const;

    koblib::testing::Environment environment_;  // before the home: both put settings back
    testsupport::TemporaryHome home_{testsupport::HomeFor::ThisProcess};
    rt::HeadlessBackend backend_;
    ErrorClass hostErrors_;
    INIClass ini_;
    std::optional<LoadedMenu> menu_;
    std::optional<LoadedSecurity> security_;
    std::string journalPath_;
};

// Lines of `text` holding `words`.
std::size_t linesWith(const std::string& text, const std::string& words);
