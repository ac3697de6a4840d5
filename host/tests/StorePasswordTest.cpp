// Each password of a store URI is overwritten where it was given, and
// nothing else is touched.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StorePassword.h"
#include "testsupport/ScopedEnvironment.h"

namespace {

// Each character of a password becomes one asterisk, so the text keeps its length and can be
// changed in place: the six of `50%off` give six asterisks, though its percent sign starts no
// valid escape. A parameter's name is compared decoded: in `p%61ssword`, %61 is the letter a, so
// its value is hidden too, along with the other two passwords of that case. An empty password has
// nothing to overwrite and counts as nothing hidden.
TEST(StorePasswordTest, EachPasswordOfAUriIsOverwrittenAndTheRestKept) {
    const struct {
        const char* given;
        const char* left;  // null: as given, and nothing was hidden
    } cases[] = {
        {"postgresql://desk:secret@db:5432/kob1", "postgresql://desk:******@db:5432/kob1"},
        {"postgres://desk:50%off@db/kob1", "postgres://desk:******@db/kob1"},
        {"postgresql://desk:pa?x=y@db/kob1", "postgresql://desk:******@db/kob1"},
        {"postgresql://desk@db/kob1?password=secret&sslmode=require",
         "postgresql://desk@db/kob1?password=******&sslmode=require"},
        {"postgresql://:a@db/k?p%61ssword=b&password=cd",
         "postgresql://:*@db/k?p%61ssword=*&password=**"},
        {"postgresql://desk:@db/kob1", nullptr},
        {"postgresql://desk@127.0.0.1:55473/kob1", nullptr},
        {"postgresql://db/kob1?user=desk&passwordx=1&%zz=2", nullptr},
        {"postgresql://a:1/b@c", nullptr},  // libpq reads no user part here
        {"/srv/koblib:secret@x.sqlite", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // The call writes through the pointer it is given, and a string literal must not be
        // written, so each case works on a copy.
        std::string uri = c.given;
        const bool hidden = hidePasswords({uri.data(), uri.size()});
        EXPECT_EQ(hidden, c.left != nullptr);
        EXPECT_EQ(uri, c.left ? c.left : c.given);
    }
}

TEST(StorePasswordTest, TheStoreFlagsAndTheEnvironmentAreHiddenInPlace) {
    std::vector<std::string> arguments = {"tezra-host", "--store=postgresql://a:one@db/k",
                                          "--user",     "postgresql://b:two@db/k",
                                          "--store",    "postgresql://c:three@db/k"};
    // These pointers lead into the strings of `arguments`, so what is overwritten through argv
    // shows there. Adding to `arguments` after the loop could move the strings and leave the
    // pointers dangling.
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    testsupport::ScopedEnvironment environment;
    environment.set("KOBLIB_STORE", "postgresql://d:four@db/k");
    EXPECT_TRUE(hideStorePasswords(static_cast<int>(argv.size()), argv.data()));
    EXPECT_EQ(arguments[1], "--store=postgresql://a:***@db/k");
    EXPECT_EQ(arguments[3], "postgresql://b:two@db/k");  // not a store
    EXPECT_EQ(arguments[5], "postgresql://c:*****@db/k");
    EXPECT_STREQ(std::getenv("KOBLIB_STORE"), "postgresql://d:****@db/k");
}

}  // namespace
