// Starting the siblings' and KOBLIB's procedures on threads of their own.

#include <gmock/gmock.h>

#include <chrono>
#include <string>

#include "components/Procedures.h"
#include "runtime/Queue.h"
#include "runtime/Thread.h"
#include "testing/Fakes.h"

namespace {

constexpr std::size_t kStack = 25000;

class ProceduresTest : public ::testing::Test {
  protected:
    void SetUp() override { fakes::reset(); }
    void TearDown() override {
        // Started threads have to end before the reset, or a late one could record its call in the
        // next test's log.
        EXPECT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
        fakes::reset();
    }
};

TEST_F(ProceduresTest, EachProcedureRunsOnTheThreadItsStartReturned) {
    struct Case {
        const char* procedure;
        const char* argument;  // null: started without one
        const char* called;
    };
    // ZUR_GENAYUDA is not among the cases because it takes a queue and runs through call().
    const Case cases[] = {
        {"TPOL_BRWPLT", nullptr, "TPOL_BRWPLT"},
        {"TPOL_CONFIG", nullptr, "TPOL_CONFIG"},
        {"TPOL_RPTSTRUC", nullptr, "TPOL_RPTSTRUC"},
        {"QUV_WINMNUCATLOGA", nullptr, "QUV_WINMNUCATLOGA"},
        {"COMUN_GRBWAD", nullptr, "COMUN_GRBWAD"},
        {"XOTAB_BRWVSV", nullptr, "XOTAB_BRWVSV"},
        {"XOTAB_BRWBAT", nullptr, "XOTAB_BRWBAT"},
        {"KOB070", nullptr, "KOB070"},
        {"ZUR_BRWTHY", "Tezra:TreeApp", "ZUR_BRWTHY 'Tezra:TreeApp'"},
        {"ZUR_TREEAYUDA", "Tezra:TreeApp", "ZUR_TREEAYUDA 'Tezra:TreeApp'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.called);
        fakes::calls().clear();
        // A null argument must choose the two-parameter form, since a string_view cannot be built
        // from a null pointer.
        const rt::ThreadNumber thread = c.argument
                                            ? components::start(c.procedure, kStack, c.argument)
                                            : components::start(c.procedure, kStack);
        ASSERT_NE(thread, 0);
        EXPECT_NE(thread, rt::currentThread());
        // The log is complete only once the thread has ended, so this wait comes before the lines
        // are read.
        ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
        // If ZUR_BRWTHY was started as thread 5, the single line must be ZUR_BRWTHY
        // 'Tezra:TreeApp' thread 5, which ties the call to the returned number.
        EXPECT_THAT(
            fakes::calls().lines(),
            ::testing::ElementsAre(std::string(c.called) + " thread " + std::to_string(thread)));
    }
}

// Covers a text given to a plain procedure, a text and a queue procedure started without
// arguments, an unknown name and a name in the wrong case.
TEST_F(ProceduresTest, StartedTheWrongWayItStartsNothing) {
    EXPECT_EQ(components::start("TPOL_CONFIG", kStack, "Tezra:TreeApp"), 0);
    EXPECT_EQ(components::start("ZUR_BRWTHY", kStack), 0);
    EXPECT_EQ(components::start("ZUR_GENAYUDA", kStack), 0);
    EXPECT_EQ(components::start("TPOL_NOSUCH", kStack), 0);
    EXPECT_EQ(components::start("tpol_config", kStack), 0);  // the exported name exactly
    // Without this wait, a wrongly started thread might log its call only after the check.
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
    EXPECT_THAT(fakes::calls().lines(), ::testing::IsEmpty());
}

TEST_F(ProceduresTest, AThreadThatCannotStartGivesZero) {
    rt::failThreadStartsForTesting(1);
    // TPOL_CONFIG is a valid plain entry, so the 0 comes from the failed thread start and not from
    // the lookup.
    EXPECT_EQ(components::start("TPOL_CONFIG", kStack), 0);
    ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(10)));
    EXPECT_THAT(fakes::calls().lines(), ::testing::IsEmpty());
}

TEST_F(ProceduresTest, HelpIsGeneratedOnTheCallersThreadFromItsQueue) {
    struct Entry {
        char text[4];
    };
    rt::Queue<Entry> entries;
    // Gives the queue a readable name, by which the expected line shows that this very object was
    // passed.
    fakes::calls().name(&entries, "QPRC");
    // The literal is split after \xF3 because a hex escape takes every hex digit that follows, and
    // the d of dulo is one.
    components::call("ZUR_GENAYUDA",
                     "M\xF3"
                     "dulo de Politicas",
                     "Tezra:TreeApp", entries);
    components::call("ZUR_BRWTHY", "a", "b", entries);  // not one that takes a queue
    EXPECT_THAT(fakes::calls().lines(),
                ::testing::ElementsAre("ZUR_GENAYUDA 'M\xF3"
                                       "dulo de Politicas' 'Tezra:TreeApp' QPRC thread " +
                                       std::to_string(rt::currentThread())));
}

}  // namespace
