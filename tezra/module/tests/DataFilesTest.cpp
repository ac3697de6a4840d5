// The binding of the 350 data files at TEZRA_INIT, over the recording fakes.

#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "ModuleFixture.h"
#include "classlib/FileManager.h"
#include "testsupport/TimedWait.h"
#include "tezra.h"

namespace {

// The labels bound, in order, each with the error manager it was given.
std::vector<std::string> bindings() {
    std::vector<std::string> out;
    // The leading dot and trailing space pick out lines such as "EXLS.SetErrors hostErrors" and
    // leave out the chain's, such as "XOTAB_INIT null null".
    for (const auto& line : fakes::calls().lines())
        if (line.find(".SetErrors ") != std::string::npos) out.push_back(line);
    return out;
}

std::string labelOf(const std::string& binding) {
    // "EXLS.SetErrors hostErrors" gives "EXLS"; a line without a dot would come back whole.
    return binding.substr(0, binding.find('.'));
}

TEST_F(ModuleTest, EveryFileIsBoundOnceInOrderToTheManagerInUse) {
    TEZRA_INIT(&hostErrors, nullptr);
    const auto bound = bindings();
    ASSERT_EQ(bound.size(), 350u);
    EXPECT_EQ(bound[0], "EXLS.SetErrors hostErrors");
    EXPECT_EQ(bound[2], "ACC.SetErrors hostErrors");
    EXPECT_EQ(bound[349], "EBB.SetErrors hostErrors");
    const auto labels = fileLabels();
    for (std::size_t i = 0; i < bound.size(); ++i) {
        EXPECT_EQ(labelOf(bound[i]), labels[i]) << "at " << i + 1;
        EXPECT_EQ(fakes::fileManager(labels[i])->Errors(), &hostErrors) << labels[i];
    }
    // With 350 lines matched one to one against 350 distinct labels, no file can have been bound
    // twice.
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), 350u);
}

TEST_F(ModuleTest, SecondInitBindsNothingAgain) {
    TEZRA_INIT(nullptr, nullptr);
    fakes::calls().clear();
    TEZRA_INIT(&hostErrors, &hostIni);
    EXPECT_THAT(bindings(), ::testing::IsEmpty());
    // The first call brought no error manager, so the module's own stays bound; hostErrors from
    // the refused call does not reach the file.
    EXPECT_EQ(fakes::fileManager("ACC")->Errors(), module::ModuleErrors());
}

TEST_F(ModuleTest, AFileWithoutAManagerIsSkippedAndTheRestBound) {
    fakes::failFileManager("ACC");
    TEZRA_INIT(nullptr, nullptr);
    const auto bound = bindings();
    ASSERT_EQ(bound.size(), 349u);
    // ACC normally sits at index 2; without it ADMA moves up from index 3, and DFR before it keeps
    // index 1.
    EXPECT_EQ(bound[1], "DFR.SetErrors ModuleErrors");
    EXPECT_EQ(bound[2], "ADMA.SetErrors ModuleErrors");
    EXPECT_EQ(calls().back(), "XOTAB_INIT null null") << "the chain still runs";
}

// Only the calling thread's copies are bound; another thread's, made before
// the call and still alive during it, keep no error manager.
TEST_F(ModuleTest, OtherThreadsCopiesAreLeftUnbound) {
    std::mutex mutex;
    std::condition_variable changed;
    bool made = false, initialised = false;
    std::vector<std::string> boundElsewhere;
    std::thread other([&] {
        // Asking for each manager makes this thread's own copy, and the thread stays alive until
        // the binding is over.
        for (const auto& label : fileLabels()) fakes::fileManager(label);
        std::unique_lock lock(mutex);
        made = true;
        changed.notify_all();
        EXPECT_TRUE(testsupport::waitFor(changed, lock, std::chrono::seconds(10),
                                         "TEZRA_INIT on the test's thread",
                                         [&] { return initialised; }));
        for (const auto& label : fileLabels())
            if (fakes::fileManager(label)->Errors() != nullptr) boundElsewhere.push_back(label);
    });
    ::testing::AssertionResult otherMade = ::testing::AssertionFailure();
    {
        std::unique_lock lock(mutex);
        otherMade = testsupport::waitFor(changed, lock, std::chrono::seconds(10),
                                         "the other thread's copies", [&] { return made; });
    }
    EXPECT_TRUE(otherMade);
    // Skipped if the copies were not made in time, but the flag below is set either way, so the
    // other thread does not sit out its own wait before join() returns.
    if (otherMade) TEZRA_INIT(&hostErrors, nullptr);
    {
        std::lock_guard lock(mutex);
        initialised = true;
    }
    changed.notify_all();
    other.join();
    // Written by the other thread alone and read only after join(), so it needs no lock.
    EXPECT_THAT(boundElsewhere, ::testing::IsEmpty());
    EXPECT_EQ(bindings().size(), 350u);
}

}  // namespace
