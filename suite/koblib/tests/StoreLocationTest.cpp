// Which backend a store setting names, and how a location is shown.

#include <gtest/gtest.h>

#include "StoreLocation.h"

namespace koblib {
namespace {

TEST(StoreLocationTest, AServerIsNamedByItsUriSchemeOnly) {
    EXPECT_TRUE(namesServer("postgresql://db/koblib"));
    EXPECT_TRUE(namesServer("postgres://db/koblib"));
    EXPECT_FALSE(namesServer("/srv/koblib.sqlite"));
    EXPECT_FALSE(namesServer("postgresql.sqlite"));
    EXPECT_FALSE(namesServer("host=db dbname=koblib"));  // a key=value string is a file name here
}

TEST(StoreLocationTest, AShownUriKeepsHostPortDatabaseAndUserButNeverThePassword) {
    const struct {
        const char* location;
        const char* shown;
    } cases[] = {
        {"/srv/koblib.sqlite", "/srv/koblib.sqlite"},
        {"postgresql://desk:s3cret@db.office:5433/koblib",
         "postgresql://desk@db.office:5433/koblib"},
        {"postgres://desk:s3cret@db/koblib?password=other&sslmode=require",
         "postgresql://desk@db/koblib"},
        {"postgresql://db.office/koblib?user=desk&password=s3cret",
         "postgresql://desk@db.office/koblib"},
        // Percent-encoded parts are shown decoded, as libpq reads them.
        {"postgresql://d%65sk:s%33cret@db/k%6Fblib", "postgresql://desk@db/koblib"},
        {"postgresql://desk:s3cret@db/koblib?bogus=%zz", "postgresql://(a malformed URI)"},
        {"postgresql://desk:s3cret@[::1/koblib", "postgresql://(a malformed URI)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const std::string shown = describeStore(c.location);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(shown.find("s3cret"), std::string::npos);
    }
}

TEST(StoreLocationTest, AMalformedUriIsRefusedWithoutQuotingIt) {
    EXPECT_FALSE(uriProblem("postgresql://desk:s3cret@db:5432/koblib").has_value());
    const auto problem = uriProblem("postgresql://desk:s3cret@db/koblib?bogus=%zz");
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace koblib
