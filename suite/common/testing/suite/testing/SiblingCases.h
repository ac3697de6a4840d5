#pragma once

// The checks every sibling module's tests share: each procedure shows its
// window with its title and arguments, ends by its button and by its close,
// and writes its journal line; INIT and KILL write theirs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "suite/testing/JournalFile.h"
#include "suite/testing/ScriptedProcedure.h"

class ErrorClass;
class INIClass;

namespace suite::testing {

struct ProcedureCase {
    std::function<void()> call;
    std::string title;
    std::string shown;
    std::string journalLine;  // from "entry" on, as JournalFile gives it
};

inline void checkProcedures(const std::vector<ProcedureCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        for (const Ending ending : {Ending::PressClose, Ending::CloseWindow}) {
            SCOPED_TRACE(ending == Ending::PressClose ? "button" : "close");
            JournalFile journal;
            ASSERT_TRUE(journal.opened());
            const ScriptedRun run = runScripted(c.call, ending);
            EXPECT_EQ(run.seen.title, c.title);
            EXPECT_EQ(shownText(run.seen, ProcedureWindow::kArguments), c.shown);
            EXPECT_EQ(shownText(run.seen, ProcedureWindow::kClose), "&Cerrar");
            EXPECT_FALSE(run.waitedAgain);
            EXPECT_EQ(run.closed, 1);
            EXPECT_EQ(journal.entries(), std::vector<std::string>{c.journalLine});
        }
    }
}

using EntryInit = void (*)(ErrorClass*, INIClass*);
using EntryKill = void (*)();

// INIT journals whether it was given each manager, KILL journals itself.
inline void checkEntryPair(const std::string& name, EntryInit init, EntryKill kill,
                           ErrorClass& errors, INIClass& ini) {
    JournalFile journal;
    ASSERT_TRUE(journal.opened());
    init(&errors, nullptr);
    init(nullptr, &ini);
    kill();
    const std::vector<std::string> expected = {
        "\"entry\":\"" + name + "_INIT\",\"errors\":true,\"ini\":false",
        "\"entry\":\"" + name + "_INIT\",\"errors\":false,\"ini\":true",
        "\"entry\":\"" + name + "_KILL\"",
    };
    EXPECT_EQ(journal.entries(), expected);
}

}  // namespace suite::testing
