/*
 * Keeps the audit line of one command in step with its change: beforeCommit() writes it once and
 * remembers the answer, notDone() adds the line that takes it back.
 */
#include "AdminJournal.h"

#include "runtime/Journal.h"
#include "runtime/Text.h"

namespace koblib {

// Any answer but Failed counts as written.
bool AdminJournal::line(bool done, const std::string& problem) {
    return rt::tryJournal("koblib-admin", {{"command", command_},
                                           {"arguments", arguments_},
                                           {"store", store_},
                                           {"done", done},
                                           {"problem", rt::fromUtf8(problem)}}) !=
           rt::JournalWrite::Failed;
}

Outcome<Done> AdminJournal::beforeCommit() {
    if (!asked_) {
        asked_ = true;
        written_ = line(true, "");
        stopped_ = !written_;
    }
    if (stopped_)
        return Failure{FailureKind::Refused,
                       "koblib-admin: the journal " + journalPath_ + " cannot be written"};
    return Done{};
}

void AdminJournal::notDone(const std::string& problem) {
    // A journal that refused the change's line is not asked again.
    if (!stopped_) line(false, problem);
}

}  // namespace koblib
