#pragma once

// The procedures of the sibling modules and of KOBLIB that the menu starts on
// threads of their own, and the help generator, which runs on the caller's.
// Thread-safe.

#include <cstddef>
#include <string_view>

#include "runtime/Thread.h"

namespace rt {
class QueueBase;
}

namespace components {

enum class Procedure {
    // Without an argument.
    TPOL_BRWPLT,
    TPOL_CONFIG,
    TPOL_RPTSTRUC,
    QUV_WINMNUCATLOGA,
    COMUN_GRBWAD,
    XOTAB_BRWVSV,
    XOTAB_BRWBAT,
    KOB070,
    // With the calling procedure's name.
    ZUR_BRWTHY,
    ZUR_TREEAYUDA,
};

// Starts the procedure on a new thread asking for `stackSize` bytes of stack
// and returns the thread's number, or 0 when it could not start. The first
// form is for a procedure without an argument, the second for one that takes
// a text; called the other way round it starts nothing and returns 0.
rt::ThreadNumber start(Procedure procedure, std::size_t stackSize);
rt::ThreadNumber start(Procedure procedure, std::size_t stackSize, std::string_view argument);

// ZUR_GENAYUDA: writes a help document of a menu from its entry queue, on the
// calling thread, and returns when the person has closed ZUR's window. The
// queue is only read, and only during the call.
void generateHelp(std::string_view title, std::string_view caller, rt::QueueBase& entries);

}  // namespace components
