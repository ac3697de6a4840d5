// What KVOR keeps per thread (request, response, VCR request, file managers)
// and what it shares, read and written from real threads.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "classlib/ErrorClass.h"
#include "classlib/FileManager.h"
#include "kvor.h"

namespace {

// Pairs a label with its exported function, so tests can walk all file managers and name the one
// that fails.
struct Access {
    const char* label;
    FileManager* (*get)();
};

// Built from the same label list that defines the ACCESS_ functions, so a new label joins these
// tests by itself.
constexpr Access kAccess[] = {
#define KVOR_TEST_ACCESS(label) {#label, ACCESS_##label},
    KVOR_FILE_LABELS(KVOR_TEST_ACCESS)
#undef KVOR_TEST_ACCESS
};

// Managers are made for the thread that calls this, in label order, so two results can be compared
// index by index.
std::vector<FileManager*> allFileManagers() {
    std::vector<FileManager*> out;
    for (const auto& a : kAccess) out.push_back(a.get());
    return out;
}

// Runs `body` on a new thread and waits for it to end.
template <typename Body>
void onOtherThread(Body body) {
    // Joining before the return keeps the caller's locals alive for bodies that capture by
    // reference, and makes the thread's writes visible to the checks that follow.
    std::thread t(body);
    t.join();
}

TEST(KvorThreadTest, RequestResponseAndVcrAreOncePerThread) {
    KVOR_SetByte(GlobalRequest, 7);
    KVOR_SetByte(GlobalResponse, 8);
    std::uint8_t* vcr = KVOR_VCRRequest();
    ASSERT_NE(vcr, nullptr);
    *vcr = 9;

    // A new thread must start from zeros, not from the 7, 8 and 9 set outside. A failing ASSERT in
    // here leaves only the lambda, so the outer checks still run.
    onOtherThread([&] {
        EXPECT_EQ(KVOR_GetByte(GlobalRequest), 0);
        EXPECT_EQ(KVOR_GetByte(GlobalResponse), 0);
        std::uint8_t* mine = KVOR_VCRRequest();
        ASSERT_NE(mine, nullptr);
        EXPECT_NE(mine, vcr);
        EXPECT_EQ(*mine, 0);
        KVOR_SetByte(GlobalRequest, 1);
        KVOR_SetByte(GlobalResponse, 2);
        *mine = 3;
        EXPECT_EQ(KVOR_GetByte(GlobalRequest), 1);
        EXPECT_EQ(KVOR_GetByte(GlobalResponse), 2);
        EXPECT_EQ(KVOR_VCRRequest(), mine);
    });

    // The other thread wrote 1, 2 and 3 to its own copy, so the first values and the address must
    // be unchanged.
    EXPECT_EQ(KVOR_GetByte(GlobalRequest), 7);
    EXPECT_EQ(KVOR_GetByte(GlobalResponse), 8);
    EXPECT_EQ(KVOR_VCRRequest(), vcr);
    EXPECT_EQ(*vcr, 9);
}

TEST(KvorThreadTest, ProcessGlobalsAreSharedByAllThreads) {
    onOtherThread([] {
        KVOR_SetByte(KOB_A_MOD, 1);
        KVOR_SetText(KOB_PROCESO, "Tezra:TreeApp", 13);
        KVOR_SetQvariaWindowRequest(42);
    });
    EXPECT_EQ(KVOR_GetByte(KOB_A_MOD), 1);
    char proceso[25];
    // The 13 characters given are padded with 12 blanks to the width of 25. The buffer has no room
    // for a NUL and gets none, hence the explicit length below.
    ASSERT_EQ(KVOR_GetText(KOB_PROCESO, proceso, sizeof proceso), 25u);
    EXPECT_EQ(std::string(proceso, 25), "Tezra:TreeApp            ");
    EXPECT_EQ(KVOR_QvariaWindowRequest(), 42);
}

TEST(KvorThreadTest, FileManagersAreOnePerLabelAndStableWithinAThread) {
    // The set drops duplicates, so 350 distinct pointers mean that no two labels share a manager.
    ASSERT_EQ(std::size(kAccess), 350u);
    const auto first = allFileManagers();
    EXPECT_EQ(std::set<FileManager*>(first.begin(), first.end()).size(), 350u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_NE(first[i], nullptr) << kAccess[i].label;
        EXPECT_EQ(first[i]->Label(), kAccess[i].label);
    }
    // A second pass must return the same pointers: managers are made once per thread and then
    // reused.
    EXPECT_EQ(allFileManagers(), first);
}

TEST(KvorThreadTest, FileManagersAreDistinctPerThreadAndBoundSeparately) {
    ErrorClass mainErrors, otherErrors;
    ACCESS_ACC()->SetErrors(&mainErrors);
    const auto mine = allFileManagers();
    std::vector<FileManager*> theirs;
    onOtherThread([&] {
        // The binding made on the main thread's ACC must not show here, since this thread has a
        // manager of its own.
        EXPECT_EQ(ACCESS_ACC()->Errors(), nullptr);
        ACCESS_ACC()->SetErrors(&otherErrors);
        theirs = allFileManagers();
        for (std::size_t i = 0; i < theirs.size(); ++i)
            EXPECT_EQ(theirs[i]->Label(), kAccess[i].label);
    });
    std::set<FileManager*> both(mine.begin(), mine.end());
    both.insert(theirs.begin(), theirs.end());
    // Both sets of managers existed at the same time, so 2 times 350 different addresses are
    // expected. The other thread has ended, so its pointers may be compared but no longer
    // followed.
    EXPECT_EQ(both.size(), 700u);
    EXPECT_EQ(ACCESS_ACC()->Errors(), &mainErrors);
    // The main thread's manager outlives this test while mainErrors does not, so the binding must
    // be undone.
    ACCESS_ACC()->SetErrors(nullptr);
}

// Several writers and readers at once, a bounded number of times each: every
// read must be exactly one of the values written, never a mix.
TEST(KvorThreadTest, ConcurrentReadsNeverSeeATornValue) {
    constexpr int kRounds = 20000;
    // Both values are exactly 40 characters, as a read returns them, so they compare without
    // trimming. The user texts differ in length, 200 against 2, so a length paired with the wrong
    // bytes would show.
    const std::string botonA(40, 'A');
    const std::string botonB = "B" + std::string(39, ' ');
    const std::string userA(200, 'a');
    const std::string userB = "bb";
    std::atomic<int> torn{0};
    auto setAll = [&](bool a, std::array<unsigned char, kQvariaSize>& record) {
        const std::string& boton = a ? botonA : botonB;
        const std::string& user = a ? userA : userB;
        KVOR_SetText(GLO_BOTON, boton.data(), boton.size());
        KVOR_SetText(KOB_USUARIO, user.data(), user.size());
        record.fill(a ? 0x11 : 0x22);
        KVOR_SetQvaria(record.data(), record.size());
    };
    std::array<unsigned char, kQvariaSize> start;
    // Sets known values before any thread starts; otherwise a reader could meet what an earlier
    // test left and count it as torn.
    setAll(true, start);

    auto writer = [&](int parity) {
        std::array<unsigned char, kQvariaSize> record;
        // The parity staggers the writers: 0 and 2 begin with the A values, 1 with the B values,
        // and each then alternates.
        for (int i = 0; i < kRounds; ++i) setAll((i + parity) % 2 == 0, record);
    };
    auto reader = [&] {
        // One byte more than the longest text, so the terminator never cuts it.
        char text[kKvorNulTextCapacity + 1];
        std::array<unsigned char, kQvariaSize> record;
        for (int i = 0; i < kRounds; ++i) {
            const std::string boton(text, KVOR_GetText(GLO_BOTON, text, sizeof text));
            if (boton != botonA && boton != botonB) ++torn;
            const std::string user(text, KVOR_GetText(KOB_USUARIO, text, sizeof text));
            if (user != userA && user != userB) ++torn;
            KVOR_GetQvaria(record.data(), record.size());
            for (const unsigned char b : record)
                if (b != record[0]) {
                    ++torn;
                    break;
                }
            // This is a separate call, so another write may come between it and the record read.
            // It is therefore checked against the two possible values, four bytes of 0x11 or of
            // 0x22, and not against the record.
            const std::int32_t request = KVOR_QvariaWindowRequest();
            if (request != 0x11111111 && request != 0x22222222) ++torn;
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) threads.emplace_back(writer, i);
    for (int i = 0; i < 3; ++i) threads.emplace_back(reader);
    for (auto& t : threads) t.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(KvorThreadTest, ManyThreadsKeepTheirOwnCopiesAtOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int n = 1; n <= kThreads; ++n) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([&, n] {
            const auto mark = static_cast<std::uint8_t>(n);
            for (int i = 0; i < 2000; ++i) {
                KVOR_SetByte(GlobalRequest, mark);
                *KVOR_VCRRequest() = mark;
                // Every thread writes a different mark, 1 to 8, so storage shared between threads
                // would show another thread's mark here.
                if (KVOR_GetByte(GlobalRequest) != mark || *KVOR_VCRRequest() != mark) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
