// KVOR_INIT and KVOR_KILL: what they keep and the journal lines they write.

#include <gtest/gtest.h>

#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "kvor.h"
#include "suite/testing/JournalFile.h"

namespace {

using suite::testing::JournalFile;

TEST(KvorEntryTest, InitKeepsTheManagersGivenAndKillForgetsThem) {
    JournalFile journal;
    ASSERT_TRUE(journal.opened());
    ErrorClass errors;
    INIClass ini;

    KVOR_INIT(&errors, &ini);
    EXPECT_EQ(KVOR_Errors(), &errors);
    EXPECT_EQ(KVOR_INI(), &ini);

    // A second INIT replaces both pointers, so the null must overwrite the earlier error manager
    // instead of being skipped.
    KVOR_INIT(nullptr, &ini);
    EXPECT_EQ(KVOR_Errors(), nullptr);
    EXPECT_EQ(KVOR_INI(), &ini);

    KVOR_KILL();
    EXPECT_EQ(KVOR_Errors(), nullptr);
    EXPECT_EQ(KVOR_INI(), nullptr);
    // Both pointers are null by now, yet the call still writes its own journal line.
    KVOR_KILL();

    // One entry per call, in call order; the managers show only as given or null.
    const std::vector<std::string> expected = {
        R"("entry":"KVOR_INIT","errors":true,"ini":true)",
        R"("entry":"KVOR_INIT","errors":false,"ini":true)",
        R"("entry":"KVOR_KILL")",
        R"("entry":"KVOR_KILL")",
    };
    EXPECT_EQ(journal.entries(), expected);
}

}  // namespace
