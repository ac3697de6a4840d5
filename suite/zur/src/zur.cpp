// ZUR's entry points: its entry pair and the help procedures the menu starts.

#include "zur.h"

#include <mutex>
#include <string>

#include "GenerateHelp.h"
#include "classlib/INIClass.h"
#include "runtime/Journal.h"
#include "suite/InitJournal.h"
#include "suite/ProcedureWindow.h"

using suite::ProcedureWindow;
using suite::SuiteProcedure;

namespace {

// A null caller is shown and journalled as an empty name.
void showCaller(SuiteProcedure procedure, const char* caller) {
    ProcedureWindow(procedure,
                    ProcedureWindow::Argument{"caller", "Llamado desde", caller ? caller : ""})
        .run();
}

// The [zur] help_dir setting, read once at ZUR_INIT: the host's INI manager
// is not thread-safe, and the help generator runs on the menu's thread.
std::mutex settingMutex;
std::string iniHelpFolder;

void keepHelpFolder(std::string folder) {
    const std::lock_guard lock(settingMutex);
    iniHelpFolder = std::move(folder);
}

std::string keptHelpFolder() {
    const std::lock_guard lock(settingMutex);
    return iniHelpFolder;
}

}  // namespace

extern "C" {

void ZUR_INIT(ErrorClass* errors, INIClass* ini) {
    keepHelpFolder(ini ? ini->Fetch("zur", "help_dir") : std::string());
    suite::journalInit("ZUR_INIT", errors, ini);
}

void ZUR_KILL() {
    keepHelpFolder({});
    rt::journal("ZUR_KILL");
}

void ZUR_BRWTHY(const char* caller) {
    showCaller(SuiteProcedure::ZurBrwThy, caller);
}
void ZUR_TREEAYUDA(const char* caller) {
    showCaller(SuiteProcedure::ZurTreeAyuda, caller);
}

void ZUR_GENAYUDA(const char* title, const char* caller, rt::QueueBase* entries) {
    zur::generateHelp(title ? title : "", caller ? caller : "", entries, keptHelpFolder());
}

}  // extern "C"
