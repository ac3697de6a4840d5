/*
 * Exercises a queue of packed records through its one-row buffer. Rows are filled in the buffer
 * and appended, and load or loadByKey brings one back and sets the position that writeBack then
 * uses. Positions count from 1, and 0 means no row is loaded.
 */
#include <gtest/gtest.h>

#include "runtime/Queue.h"
#include "runtime/Text.h"

namespace {

#pragma pack(push, 1)
struct Row {
    rt::FixedText<8> key;
    std::int32_t value;
};
#pragma pack(pop)

class QueueTest : public ::testing::Test {
  protected:
    void add(std::string_view key, int value) {
        q.buffer().key.set(key);
        q.buffer().value = value;
        q.append();
    }
    rt::Queue<Row> q;
};

TEST_F(QueueTest, AppendLoadWriteBack) {
    add("uno", 1);
    add("dos", 2);
    add("tres", 3);
    ASSERT_EQ(q.count(), 3);
    ASSERT_TRUE(q.load(2));
    EXPECT_EQ(q.buffer().key, "dos");
    EXPECT_EQ(q.position(), 2);
    q.buffer().value = 20;
    ASSERT_TRUE(q.writeBack());
    // The unary plus passes a copy of the value: the record is packed, and a reference must not
    // bind to a field that may be misaligned.
    EXPECT_EQ(+q.row(2).value, 20);
    EXPECT_EQ(+q.row(1).value, 1);
    EXPECT_EQ(+q.row(3).value, 3);
}

TEST_F(QueueTest, LoadingAMissingRowFailsAndKeepsTheBuffer) {
    add("uno", 1);
    add("dos", 2);
    ASSERT_TRUE(q.load(1));
    // With two rows, 0, 3 and -1 are all out of range; row 1 must stay loaded after each.
    for (int n : {0, 3, -1}) {
        EXPECT_FALSE(q.load(n)) << n;
        EXPECT_TRUE(q.failed());
        EXPECT_EQ(q.buffer().key, "uno");
        EXPECT_EQ(q.position(), 1);
    }
}

TEST_F(QueueTest, LoadByKeyFindsTheFirstWholeFieldMatch) {
    add("A", 1);
    add("B", 2);
    add("B", 3);
    q.buffer().key.set("B");
    ASSERT_TRUE(q.loadByKey(&Row::key));
    EXPECT_EQ(q.position(), 2);
    EXPECT_EQ(+q.buffer().value, 2);

    q.buffer().key.set("b");  // case counts
    EXPECT_FALSE(q.loadByKey(&Row::key));
    EXPECT_EQ(q.position(), 2);
    EXPECT_EQ(q.count(), 3);
}

TEST_F(QueueTest, EmptyRemovesRowsAndWriteBackThenFails) {
    add("A", 1);
    ASSERT_TRUE(q.load(1));
    q.empty();
    EXPECT_EQ(q.count(), 0);
    EXPECT_EQ(q.position(), 0);
    EXPECT_FALSE(q.writeBack());
    EXPECT_EQ(q.buffer().key, "A");  // the buffer is not part of the rows
}

}  // namespace
