/*
 * Checks the reader against a small journal written afresh for each fixture test. Its lines set
 * the wanted name beside near misses: O_VERIFI with and without a further member, a longer name
 * that begins the same, and O_VERIFI as the value of another member.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/JournalReader.h"
#include "testsupport/TemporaryFolder.h"

namespace testsupport {
namespace {

using ::testing::ElementsAre;

class JournalReaderTest : public ::testing::Test {
  protected:
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before a test reads it. The reader holds only the path and may be made before the file
    // exists.
    void SetUp() override {
        std::ofstream(path_)
            << "{\"time\":\"t1\",\"thread\":1,\"entry\":\"O_VERIFI\",\"a\":1}\n"
               "{\"time\":\"t2\",\"thread\":2,\"entry\":\"O_VERIFIX\"}\n"
               "{\"time\":\"t3\",\"thread\":1,\"entry\":\"O_VERIFI\"}\n"
               "{\"time\":\"t4\",\"thread\":3,\"entry\":\"START\",\"n\":\"O_VERIFI\"}\n";
    }
    // Order matters: path_ is built from folder_, and journal_ from path_.
    TemporaryFolder folder_;
    const std::string path_ = folder_ / "journal.jsonl";
    const JournalReader journal_{path_};
};

TEST_F(JournalReaderTest, EntriesLeaveOutTheTimeTheThreadAndTheClosingBrace) {
    EXPECT_THAT(journal_.entries(),
                ElementsAre("\"entry\":\"O_VERIFI\",\"a\":1", "\"entry\":\"O_VERIFIX\"",
                            "\"entry\":\"O_VERIFI\"", "\"entry\":\"START\",\"n\":\"O_VERIFI\""));
}

// Neither a longer name that begins the same nor the name as a value is the entry.
TEST_F(JournalReaderTest, AnEntryPointsLinesAreThoseOfThatNameExactly) {
    // The first and third lines match.
    EXPECT_THAT(journal_.entriesOf("O_VERIFI"),
                ElementsAre("\"entry\":\"O_VERIFI\",\"a\":1", "\"entry\":\"O_VERIFI\""));
    EXPECT_THAT(journal_.linesOf("O_VERIFI"),
                ElementsAre("{\"time\":\"t1\",\"thread\":1,\"entry\":\"O_VERIFI\",\"a\":1}",
                            "{\"time\":\"t3\",\"thread\":1,\"entry\":\"O_VERIFI\"}"));
}

TEST(JournalReader, NoFileHasNoLines) {
    EXPECT_TRUE(JournalReader("/nonexistent/journal.jsonl").lines().empty());
}

}  // namespace
}  // namespace testsupport
