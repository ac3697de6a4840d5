/*
 * Journals a module's INIT, noting only whether each manager pointer was given; neither is
 * dereferenced.
 */
#include "suite/InitJournal.h"

#include "runtime/Journal.h"

namespace suite {

void journalInit(std::string_view entry, const ErrorClass* errors, const INIClass* ini) {
    rt::journal(entry, {{"errors", errors != nullptr}, {"ini", ini != nullptr}});
}

}  // namespace suite
