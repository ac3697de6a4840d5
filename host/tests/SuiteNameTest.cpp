// A name for the suite is held as it is or refused: never cut, never with a
// character replaced, and a refusal shows the name safely.

#include <gtest/gtest.h>

#include <string>

#include "SuiteName.h"

namespace {

// The width counts characters of the Windows-1252 form, not bytes of UTF-8: four letters of two
// bytes each are eight bytes given, yet fit a width of 4. The euro sign shrinks from three bytes
// to the single byte 80. In a refusal, bytes that are no valid UTF-8 are shown as escapes such as
// \xFF, while a valid letter that Windows-1252 lacks is shown as itself.
TEST(SuiteNameTest, ANameIsHeldAsItIsOrRefusedSayingWhy) {
    const struct {
        const char* name;
        std::string utf8;
        std::size_t width;
        std::optional<std::string> held;
        const char* says;  // a piece of the refusal
    } cases[] = {
        {"plain", "ana", 255, "ana", nullptr},
        {"Windows-1252 letters", "mu\xC3\xB1oz \xE2\x82\xAC", 255, "mu\xF1oz \x80", nullptr},
        {"exactly the field", std::string(255, 'u'), 255, std::string(255, 'u'), nullptr},
        {"one over", std::string(256, 'u'), 255, std::nullopt,
         "is 256 characters long; the suite holds 255 at most, and refuses a name rather than "
         "cut it"},
        {"ten thousand", std::string(10'000, 'u'), 255, std::nullopt,
         "\"uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu...\" from --user is 10000 characters long"},
        {"a letter of two bytes counts once", "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1", 4,
         "\xF1\xF1\xF1\xF1", nullptr},
        {"no Windows-1252 form", "\xCE\xA9mega", 255, std::nullopt,
         "the user \"\xCE\xA9mega\" from --user has characters that Windows-1252 cannot hold; "
         "the suite refuses a name rather than change it"},
        {"invalid UTF-8", "\xFFmega", 255, std::nullopt,
         "\"\\xFFmega\" from --user has characters"},
        {"a cut sequence", "mega\xC3", 255, std::nullopt, "\"mega\\xC3\""},
        {"control characters are shown escaped", "\x1B[2J\xCE\xA9", 255, std::nullopt,
         "\"\\x1B[2J\xCE\xA9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SuiteName name = suiteName("user", "--user", c.utf8, c.width);
        // A refused name has no value at all, so a caller cannot go on with a shortened one by
        // mistake.
        EXPECT_EQ(name.cp1252, c.held);
        if (c.says)
            EXPECT_NE(name.refusal.find(c.says), std::string::npos) << name.refusal;
        else
            EXPECT_EQ(name.refusal, "");
        // A raw escape character in a message would be obeyed by a terminal; ESC [2J, for one,
        // clears the screen. It is looked for in every case, not just in the one that contains it.
        EXPECT_EQ(name.refusal.find('\x1B'), std::string::npos);
    }
}

}  // namespace
