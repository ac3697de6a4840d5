// Which backend a store setting names, how a location is shown, and what of
// it no text may carry.

#include <gtest/gtest.h>

#include "StoreLocation.h"

namespace koblib {
namespace {

constexpr const char* kMalformed = "postgresql://(a malformed URI)";

TEST(StoreLocationTest, AServerIsNamedByItsUriSchemeOnly) {
    EXPECT_TRUE(namesServer("postgresql://db/koblib"));
    EXPECT_TRUE(namesServer("postgres://db/koblib"));
    EXPECT_FALSE(namesServer("/srv/koblib.sqlite"));
    EXPECT_FALSE(namesServer("postgresql.sqlite"));
    EXPECT_FALSE(namesServer("host=db dbname=koblib"));  // a key=value string is a file name here
}

TEST(StoreLocationTest, AShownUriKeepsHostsPortsDatabaseAndUserButNeverThePassword) {
    const struct {
        const char* location;
        const char* shown;
    } cases[] = {
        {"/srv/koblib.sqlite", "/srv/koblib.sqlite"},
        {"postgresql://desk@127.0.0.1:55473/kob1", "postgresql://desk@127.0.0.1:55473/kob1"},
        {"postgresql://desk:s3cret@db.office:5433/koblib",
         "postgresql://desk@db.office:5433/koblib"},
        {"postgresql://db.office/koblib", "postgresql://db.office/koblib"},
        {"postgresql:///koblib", "postgresql:///koblib"},
        {"postgresql://", "postgresql://"},
        {"postgres://desk:s3cret@db/koblib?password=other&sslmode=require",
         "postgresql://desk@db/koblib"},
        {"postgresql://db.office/koblib?user=desk&password=s3cret",
         "postgresql://desk@db.office/koblib"},
        {"postgresql://desk:s3cret@[::1]:5432/koblib", "postgresql://desk@[::1]:5432/koblib"},
        {"postgresql://[fe80::1%25eth0]/koblib", "postgresql://[fe80::1%25eth0]/koblib"},
        // Several hosts, each with its port, or one port for all.
        {"postgresql://a:5432,b:5433/db?target_session_attrs=read-write",
         "postgresql://a:5432,b:5433/db"},
        {"postgresql://desk:s3cret@a,[::1]:5433,c/db", "postgresql://desk@a,[::1]:5433,c/db"},
        {"postgresql:///db?host=a,b&port=5433", "postgresql://a:5433,b:5433/db"},
        {"postgresql://x/db?host=a,b&port=1,2&dbname=main", "postgresql://a:1,b:2/main"},
        {"postgresql:///?service=office", "postgresql://?service=office"},
        // Percent-encoded parts are shown as they must be written to read the same.
        {"postgresql://d%65sk:s%33cret@db/k%6Fblib", "postgresql://desk@db/koblib"},
        {"postgresql://a%40b@%2Fvar%2Frun/k%20b", "postgresql://a%40b@%2Fvar%2Frun/k%20b"},
        {"postgresql://desk:s3cret@db/s3cret", "postgresql://desk@db/********"},
        {"postgresql://db/k?user=%1B%5B2J", "postgresql://%1B%5B2J@db/k"},
        // What libpq would read otherwise, or not at all.
        {"postgresql://desk:s3cret@db/koblib?bogus=%zz", kMalformed},
        {"postgresql://desk:s3cret@[::1/koblib", kMalformed},
        {"postgresql://desk:50%off@db/koblib", kMalformed},
        {"postgresql://desk@db/koblib?password=50%off", kMalformed},
        {"postgresql://desk:p@ss@db/koblib", kMalformed},
        {"postgresql://desk:1234/5678@db/koblib", kMalformed},
        {"postgresql://desk:s3cret/x@db/koblib", kMalformed},
        {"postgresql://db:port/koblib", kMalformed},
        {"postgresql://a,b/db?port=1,2,3", kMalformed},
        {"postgresql://db/k%00", kMalformed},
        {"postgresql://db/koblib?sslmode", kMalformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const std::string shown = describeStore(c.location);
        EXPECT_EQ(shown, c.shown);
        for (const char* secret : {"s3cret", "%off", "ss@", "5678", "other"})
            EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
        EXPECT_EQ(uriProblem(c.location).has_value(), shown == kMalformed);
        // What is shown reads back as itself.
        if (shown != kMalformed) {
            EXPECT_EQ(describeStore(shown), shown);
        }
    }
}

TEST(StoreLocationTest, AMalformedUriIsRefusedWithoutQuotingIt) {
    const auto problem = uriProblem("postgresql://desk:s3cret@db/koblib?bogus=%zz");
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->find("s3cret"), std::string::npos);
}

TEST(StoreLocationTest, EveryPasswordOfAUriIsTakenOutOfATextAboutIt) {
    const struct {
        const char* location;
        const char* said;
        const char* left;
    } cases[] = {
        {"postgresql://desk:50%off@db/k", "invalid percent-encoded token: \"50%off\"",
         "invalid percent-encoded token: \"********\""},
        {"postgresql://desk:s%33cret@db/k", "bad s3cret and s%33cret", "bad ******** and ********"},
        {"postgresql://db/k?password=a%26b&user=desk", "x a&b y", "x ******** y"},
        {"postgresql://desk:pw@db/k", "cannot read postgresql://desk:pw@db/k",
         "cannot read ********"},
        // A secret that holds another is taken out whole.
        {"postgresql://desk:ab@db/k?password=xabx", "xabx ab", "******** ********"},
        {"postgresql://desk@db/k", "nothing secret in desk@db", "nothing secret in desk@db"},
        {"/srv/koblib.sqlite", "cannot open /srv/koblib.sqlite", "cannot open /srv/koblib.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(withoutSecrets(c.said, secretsOf(c.location)), c.left);
    }
}

}  // namespace
}  // namespace koblib
