/*
 * Sets up a KOBLIB store through koblib-admin, loads the menu and the security calls over it, and
 * takes both down after the test. load() fills menu_ and security_, which openMenu() and ask()
 * dereference, so it must come before either. What happened is then read back from the journal
 * that load() opened.
 */
#include "MenuOverStore.h"

#include <dlfcn.h>

#include "AdminRun.h"
#include "kvor.h"
#include "runtime/Backend.h"
#include "runtime/Journal.h"
#include "runtime/Thread.h"
#include "testsupport/JournalReader.h"

std::ostream& operator<<(std::ostream& out, const Answers& a) {
    return out << "{ana " << a.ana << ", luis " << a.luis << ", KOB045 '" << a.kob045Defined
               << "', ?Button4 '" << a.button4 << "', ?Button3 '" << a.button3 << "'}";
}

std::size_t linesWith(const std::string& text, const std::string& words) {
    std::size_t count = 0;
    // A last line without a newline counts too, since min() turns npos into the text's size: for
    // "a\nb" the ends are 1 and 3, and start goes 0, 2, 4.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (text.substr(start, end - start).find(words) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}

void MenuOverStore::TearDown() {
    security_.reset();
    // Empty when the test ended before load() got that far; then there is no library to unload.
    if (menu_) {
        // Code that a thread still runs must not be unloaded under it.
        EXPECT_TRUE(rt::waitForThreads(std::chrono::seconds(30)));
        menu_->kill();
        EXPECT_TRUE(menu_->unload()) << "KOBLIB or the menu stayed loaded";
        menu_.reset();
        // KOBLIB loads its server backend for a server store only, and lets
        // it go, with its connections, when it is unloaded itself.
        void* server = dlopen(KOBLIB_SERVER_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(server, nullptr) << "KOBLIB's server backend stayed loaded";
        // RTLD_NOLOAD loads nothing, but a handle it does return holds a reference, which must be
        // given back.
        if (server) dlclose(server);
    }
    // backend_ dies with the fixture, so the runtime must stop pointing at it first.
    rt::setBackend(nullptr);
    rt::closeJournal();
    while (rt::takeNotification()) {
    }
}

void MenuOverStore::admin(const std::string& location, std::vector<std::string> command) const {
    // With the store's two words in front, command[2] is the subcommand, such as add-user, so a
    // command must not be empty.
    command.insert(command.begin(), {"--store", location});
    const auto result = koblib::testing::runAdmin(command);
    EXPECT_EQ(result.status, 0) << command[2] << ": " << result.err;
}

void MenuOverStore::makeStore(const std::string& location) const {
    // G is made before the user who joins it and the grants that name it. KOB045 gets a grant but
    // no "security on", so its stored answer stays "0".
    for (const std::vector<std::string>& command : {
             std::vector<std::string>{"create", "--parents"},
             {"add-group", "G", "Grupo G"},
             {"add-user", "ana", "G"},
             {"add-user", "luis"},
             {"grant", "group:G", kApplication, "Tezra:TreeApp", "add,change,delete"},
             {"grant", "group:G", kApplication, "KOB045", "change"},
             {"security", "on", kApplication, "Tezra:TreeApp"},
             {"control", "G", kApplication, "Tezra:TreeApp", "?Button4", "disabled"},
         })
        admin(location, command);
}

void MenuOverStore::load(const std::string& location) {
    if (!location.empty()) environment_.set("KOBLIB_STORE", location);
    environment_.set("KOBLIB_TIMEOUT", std::to_string(kBusyTimeoutMs));
    journalPath_ = (home_.path() / "journal.jsonl").string();
    ASSERT_TRUE(rt::openJournal(journalPath_));
    rt::setBackend(&backend_);
    ini_.Init((home_.path() / "host.ini").string());
    menu_.emplace();
    ASSERT_TRUE(menu_->loaded());
    security_.emplace();
    ASSERT_TRUE(security_->found());
    menu_->init(&hostErrors_, &ini_);
    menu_->setGlobal(KOB_APLICACION, kApplication);
    menu_->setGlobal(KOB_CNFOPCION, "1.0");
    while (rt::takeNotification()) {
    }
}

void MenuOverStore::openMenu(const std::string& user, const std::string& group) {
    menu_->setGlobal(KOB_USUARIO, user);
    menu_->setGlobal(KOB_GRUPO, group);
    menu_->treeApp();
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(30)));
}

Answers MenuOverStore::ask() const {
    // The order must be that of the fields of Answers: the last three are all strings, so a swap
    // would still compile.
    return {security_->verify("Tezra:TreeApp", kApplication, "ana"),
            security_->verify("Tezra:TreeApp", kApplication, "luis"),
            security_->procedureSecurity("KOB045", kApplication),
            security_->controlSecurity("G", "?Button4", "Tezra:TreeApp", kApplication),
            security_->controlSecurity("G", "?Button3", "Tezra:TreeApp", kApplication)};
}

std::vector<std::string> MenuOverStore::journalLines(const std::string& entry) const {
    return testsupport::JournalReader(journalPath_).linesOf(entry);
}

std::size_t MenuOverStore::problemsSaid(const std::string& words) const {
    std::size_t count = 0;
    for (const auto& line : journalLines("KOBLIB"))
        if (line.find(words) != std::string::npos) ++count;
    return count;
}
