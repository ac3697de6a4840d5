// The real tezra-host at a desk of an office on the test server: the suite
// user is the one the server maps the desk's role to, whatever --user says,
// and a role mapped to no one gets no right and is told what to do.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostHome.h"
#include "testsupport/JournalReader.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Outcome;

std::string environmentValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// One field of a journal line, as written: `"suiteUser":"ana"`.
std::string field(const char* name, const std::string& value) {
    return "\"" + std::string(name) + "\":\"" + value + "\"";
}

// An office set up as the README tells one to, with psql and koblib-admin:
// an owner and the database it owns, the store with its roles, ana and bea,
// bea granted more than ana, and desk roles made on demand.
class ServerUser : public hosttest::HostHome {
  protected:
    void SetUp() override {
        server_ = environmentValue("KOBLIB_TEST_PG_URI");
        if (server_.empty())
            GTEST_SKIP() << "KOBLIB_TEST_PG_URI is not set: run the tests under "
                            "suite/koblib/tests/pg/start-server.sh to include PostgreSQL";
        // Each case runs in a process of its own, so the pid keeps cases
        // that run at once apart.
        name_ = "host_office_" + std::to_string(::getpid());
        made_ = true;
        superuser("CREATE ROLE " + owner() + " LOGIN CREATEROLE");
        superuser("CREATE DATABASE " + name_ + " OWNER " + owner());
        const std::string store = uriAs(owner());
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"create"},
              {"server-setup"},
              {"add-user", "ana"},
              {"add-user", "bea"},
              {"grant", "user:ana", "TEZRA", "Tezra:TreeApp", "run"},
              {"grant", "user:bea", "*", "*", "add,change,delete"}})
            admin(store, command);
    }

    void TearDown() override {
        if (!made_) return;
        superuser("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        for (int n = 1; n <= desks_; ++n) superuser("DROP ROLE IF EXISTS " + desk(n));
        for (const std::string& role : {name_ + "_koblib_admins", name_ + "_koblib_desks", owner()})
            superuser("DROP ROLE IF EXISTS " + role);
    }

    std::string owner() const { return name_ + "_owner"; }
    std::string desk(int n) const { return name_ + "_desk" + std::to_string(n); }

    // The server's URI with another role, on the office's database.
    std::string uriAs(const std::string& role) const {
        const auto scheme = server_.find("://") + 3;
        const auto at = server_.find('@', scheme);
        const auto host = at == std::string::npos ? scheme : at + 1;
        const auto slash = server_.rfind('/');
        return server_.substr(0, scheme) + role + "@" + server_.substr(host, slash - host) + "/" +
               name_;
    }

    // A new login role, mapped to `user` unless empty; its URI.
    std::string newDesk(const std::string& user) {
        const std::string role = desk(++desks_);
        superuser("CREATE ROLE " + role + " LOGIN");
        if (!user.empty()) admin(uriAs(owner()), {"map-role", role, user});
        return uriAs(role);
    }

    Outcome runHost(const std::string& store, const std::string& user) const {
        return run({TEZRA_HOST_PROGRAM, "--store", store, "--user", user, "--journal",
                    journal_.string(), "--screenshot", path("menu.png").string()});
    }

    std::vector<std::string> journal(const char* entry) const {
        return testsupport::JournalReader(journal_).linesOf(entry);
    }

    fs::path journal_ = path("journal.jsonl");

  private:
    void superuser(const std::string& sql) const {
        const std::string psql = environmentValue("KOBLIB_TEST_PSQL");
        const Outcome o = run({psql.empty() ? "psql" : psql, server_, "-X", "-q", "-v",
                               "ON_ERROR_STOP=1", "-c", sql});
        EXPECT_EQ(o.exit, 0) << sql << ": " << o.err;
    }

    std::string server_;
    std::string name_;
    bool made_ = false;
    int desks_ = 0;
};

TEST_F(ServerUser, TheSuiteUserIsTheOneTheServerMapsTheDesksRoleTo) {
    const Outcome o = runHost(newDesk("ana"), "bea");
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.err.find("tezra-host: the security server knows this desk as \"ana\", not \"bea\"; "
                         "the suite runs as \"ana\""),
              std::string::npos)
        << o.err;

    ASSERT_EQ(journal("KOBLIB_ServerUser").size(), 1u);
    EXPECT_NE(journal("KOBLIB_ServerUser")[0].find(field("answer", "ana")), std::string::npos);
    // Once the server has said who the user is, every line carries ana;
    // none carries bea.
    bool known = false;
    int carried = 0;
    for (const auto& line : testsupport::JournalReader(journal_).lines()) {
        EXPECT_EQ(line.find("bea"), std::string::npos) << line;
        if (known) {
            EXPECT_NE(line.find(field("suiteUser", "ana")), std::string::npos) << line;
            ++carried;
        }
        known = known || line.find("\"entry\":\"KOBLIB_ServerUser\"") != std::string::npos;
    }
    EXPECT_GT(carried, 1);

    // The menu is asked for ana and gets her bare grant, not bea's rights.
    const auto verified = journal("O_VERIFI");
    ASSERT_FALSE(verified.empty());
    for (const auto& line : verified) {
        EXPECT_NE(line.find(field("user", "ana")), std::string::npos) << line;
        EXPECT_NE(line.find("\"failClosed\":false"), std::string::npos) << line;
    }
    const std::string& menu = verified.front();
    EXPECT_NE(menu.find(field("procedure", "Tezra:TreeApp")), std::string::npos) << menu;
    for (const char* right : {"\"answer\":1", "\"add\":false", "\"change\":false",
                              "\"delete\":false", "\"viewOnly\":false"})
        EXPECT_NE(menu.find(right), std::string::npos) << right << " in " << menu;
}

TEST_F(ServerUser, ARoleMappedToNoOneGetsNoRightAndIsToldWhatTheAdministratorMustDo) {
    const Outcome o = runHost(newDesk(""), "bea");
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_NE(o.err.find("the menu did not open"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("an administrator maps the role to its suite user with koblib-admin "
                         "map-role " +
                         desk(1) + " USER"),
              std::string::npos)
        << o.err;
    // No server user to warn about: the host keeps the one it was given,
    // who gets nothing here.
    EXPECT_EQ(o.err.find("knows this desk as"), std::string::npos) << o.err;
    ASSERT_EQ(journal("KOBLIB_ServerUser").size(), 1u);
    EXPECT_NE(journal("KOBLIB_ServerUser")[0].find("\"known\":false"), std::string::npos);
    const auto verified = journal("O_VERIFI");
    ASSERT_FALSE(verified.empty());
    for (const auto& line : verified)
        EXPECT_NE(line.find("\"answer\":0"), std::string::npos) << line;
}

}  // namespace
