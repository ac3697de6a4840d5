// A connection to a PostgreSQL store: statements prepared once, values kept
// as data whatever they hold, and clear failures that never show a password.
// Needs the server of tests/pg/start-server.sh, named by KOBLIB_TEST_PG_URI.

#include <gtest/gtest.h>

#include "PgServer.h"
#include "PgSession.h"
#include "Settings.h"
#include "runtime/Text.h"
#include "testsupport/ScopedEnvironment.h"

namespace koblib {
namespace {

using testing::serverUri;

std::unique_ptr<PgSession> connect(ServerTimeouts timeouts = {}) {
    auto opened = PgSession::open(serverUri(), timeouts);
    if (!opened.ok()) ADD_FAILURE() << opened.failure().reason;
    return opened.ok() ? std::move(opened.value()) : nullptr;
}

TEST(PgSessionTest, EachStatementIsPreparedOncePerConnection) {
    KOBLIB_NEED_SERVER();
    auto connection = connect();
    ASSERT_TRUE(connection);
    for (const char* value : {"a", "b", "c"}) {
        auto result = connection->run("SELECT $1::text", {value}, "echoing");
        ASSERT_TRUE(result.ok()) << result.failure().reason;
        EXPECT_EQ(result.value().text(0, 0), value);
    }
    EXPECT_EQ(connection->preparedCount(), 1u);
    auto listed = connection->run("SELECT count(*) FROM pg_prepared_statements", {}, "counting");
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    EXPECT_EQ(listed.value().text(0, 0), "2");  // the echo and this count
}

TEST(PgSessionTest, NamesStayDataWhateverBytesTheyHold) {
    KOBLIB_NEED_SERVER();
    auto connection = connect();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->execute("CREATE TEMP TABLE names (name TEXT)", "making a table").ok());
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::string names[] = {
        "O'Brien",
        "a'; DROP TABLE names; --",
        "100% \\_%",
        "$1",
        "\x81\x8D\x8F\x90\x9D",
        // Two literals, since "\xEDa" would be one hex escape.
        std::string("Compa\xF1\xED") + "a \x80\x9F",
        everyByte,
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(
            connection->run("INSERT INTO names VALUES ($1)", {rt::toUtf8(name)}, "adding").ok());
        auto read = connection->run("SELECT name FROM names WHERE name = $1", {rt::toUtf8(name)},
                                    "reading");
        ASSERT_TRUE(read.ok()) << read.failure().reason;
        ASSERT_EQ(read.value().rows(), 1);
        EXPECT_EQ(rt::fromUtf8(read.value().text(0, 0)), name);
    }
    auto count = connection->run("SELECT count(*) FROM names", {}, "counting");
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count.value().text(0, 0), std::to_string(std::size(names)));
}

TEST(PgSessionTest, ANullIsNullAndATextWithANulIsRefused) {
    KOBLIB_NEED_SERVER();
    auto connection = connect();
    ASSERT_TRUE(connection);
    auto null = connection->run("SELECT $1::text IS NULL", {std::nullopt}, "asking");
    ASSERT_TRUE(null.ok());
    EXPECT_EQ(null.value().text(0, 0), "t");
    auto nul = connection->run("SELECT $1::text", {std::string("a\0b", 3)}, "asking");
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.failure().kind, FailureKind::Refused);
}

TEST(PgSessionTest, AStatementPastItsTimeoutFailsAndTheConnectionGoesOn) {
    KOBLIB_NEED_SERVER();
    auto connection = connect({3000, 100});
    ASSERT_TRUE(connection);
    auto slow = connection->run("SELECT pg_sleep(10)", {}, "waiting");
    ASSERT_FALSE(slow.ok());
    EXPECT_EQ(slow.failure().kind, FailureKind::Unreachable);
    EXPECT_NE(slow.failure().reason.find("did not answer in time"), std::string::npos)
        << slow.failure().reason;
    EXPECT_TRUE(connection->run("SELECT 1", {}, "asking").ok());
}

TEST(PgSessionTest, AServerThatIsNotThereFailsNamingItWithoutItsPassword) {
    // Needs no server: nothing listens on the port.
    const std::string uri =
        "postgresql://desk:s3cret@127.0.0.1:" + std::to_string(testing::freePort()) + "/koblib";
    auto opened = PgSession::open(uri, {1000, 1000});
    ASSERT_FALSE(opened.ok());
    const auto& failure = opened.failure();
    EXPECT_EQ(failure.kind, FailureKind::Unreachable);
    EXPECT_NE(failure.reason.find("postgresql://desk@127.0.0.1:"), std::string::npos)
        << failure.reason;
    EXPECT_EQ(failure.reason.find("s3cret"), std::string::npos) << failure.reason;
    EXPECT_EQ(failure.reason.find('\n'), std::string::npos);

    // The longest timeouts the settings take are worked with in an int (the
    // sanitizers' builds say when not); a refused connection ends at once.
    auto longest = PgSession::open(uri, {kMostTimeoutMs, kMostTimeoutMs});
    ASSERT_FALSE(longest.ok());
    EXPECT_EQ(longest.failure().kind, FailureKind::Unreachable);
}

// The server of start-server.sh asks the role desk for its password.
std::string asDesk(const std::string& password) {
    const std::string uri = serverUri();
    const std::string at = uri.substr(uri.find('@'));
    return "postgresql://desk" + (password.empty() ? "" : ":" + password) + at;
}

TEST(PgSessionTest, APasswordComesFromTheUriOrTheEnvironmentAndIsNeverShown) {
    KOBLIB_NEED_SERVER();
    auto wrong = PgSession::open(asDesk("not-the-secret"), {});
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.failure().kind, FailureKind::Unreachable);
    EXPECT_NE(wrong.failure().reason.find("password authentication failed"), std::string::npos)
        << wrong.failure().reason;
    EXPECT_EQ(wrong.failure().reason.find("not-the-secret"), std::string::npos);
    EXPECT_TRUE(PgSession::open(asDesk("desk-secret"), {}).ok());

    testsupport::ScopedEnvironment environment;
    environment.set("PGPASSWORD", "desk-secret");
    EXPECT_TRUE(PgSession::open(asDesk(""), {}).ok());
}

// The server and libpq quote what they were given: a password that is also
// a database's name or a statement's text, or one with a broken escape, must
// not come back in any form.
TEST(PgSessionTest, NoFailureCarriesAPasswordWhateverTheServerOrLibpqSays) {
    KOBLIB_NEED_SERVER();
    const std::string uri = serverUri();
    // The role koblib may log in without one: the password is sent, not needed.
    const std::string server = uri.substr(uri.find('@') + 1, uri.rfind('/') - uri.find('@'));
    const struct {
        const char* password;
        const char* database;
    } cases[] = {
        {"50%off", "postgres"},
        {"sesame", "sesame"},
        {"ses%61me", "sesame"},
        {"sesame", "ses%61me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        auto opened = PgSession::open(
            "postgresql://koblib:" + std::string(c.password) + "@" + server + c.database, {});
        ASSERT_FALSE(opened.ok());
        const std::string& reason = opened.failure().reason;
        for (const char* secret : {"%off", "sesame", "ses%61me"})
            EXPECT_EQ(reason.find(secret), std::string::npos) << reason;
    }
    testsupport::ScopedEnvironment environment;
    environment.set("PGPASSWORD", "desk-secret");
    auto connection = PgSession::open(asDesk(""), {});
    ASSERT_TRUE(connection.ok()) << connection.failure().reason;
    auto echoed = connection.value()->run("SELECT 'desk-secret'::int", {}, "asking");
    ASSERT_FALSE(echoed.ok());
    EXPECT_NE(echoed.failure().reason.find("invalid input syntax"), std::string::npos)
        << echoed.failure().reason;
    EXPECT_EQ(echoed.failure().reason.find("desk-secret"), std::string::npos)
        << echoed.failure().reason;
}

TEST(PgSessionTest, AMalformedUriFailsWithoutQuotingIt) {
    auto opened = PgSession::open("postgresql://desk:s3cret@db/koblib?bogus=%zz", {});
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure().reason.find("s3cret"), std::string::npos) << opened.failure().reason;
}

TEST(PgSessionTest, ALostConnectionIsUnusableAndSaysSo) {
    KOBLIB_NEED_SERVER();
    auto connection = connect();
    auto killer = connect();
    ASSERT_TRUE(connection && killer);
    auto pid = connection->run("SELECT pg_backend_pid()", {}, "asking");
    ASSERT_TRUE(pid.ok());
    ASSERT_TRUE(killer
                    ->run("SELECT pg_terminate_backend($1::int)", {pid.value().text(0, 0)},
                          "ending a connection")
                    .ok());
    // The server may end it between the two calls; either way the call fails.
    auto after = connection->run("SELECT 1", {}, "asking");
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.failure().kind, FailureKind::Unreachable) << after.failure().reason;
    EXPECT_FALSE(connection->usable());
}

}  // namespace
}  // namespace koblib
