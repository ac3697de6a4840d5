#pragma once

// The data of one call of the tree menu. Every routine and handler of the
// window works on the data of its own call; nothing here is shared between
// calls or threads.

#include <cstdint>

#include "MenuEntry.h"
#include "classlib/ToolbarClass.h"
#include "runtime/Queue.h"
#include "runtime/Text.h"
#include "runtime/Window.h"

// The record of the queue of guarded control names, as the security
// definition reads it.
struct ControlNameRecord {
    rt::FixedText<41> NOMBRECONTROL;
};
// The record of the queue of field and file names (always empty here).
struct FieldNameRecord {
    rt::FixedText<41> NOMBRECAMPO;
    rt::FixedText<41> ARCHIVO;
};
static_assert(sizeof(ControlNameRecord) == 41 && sizeof(FieldNameRecord) == 82);

struct ProcedureData {
    rt::FixedText<255> loc_find;  // the search text, bound to the search entry
    std::uint8_t loc_exact = 0;   // 1 while "Exactamente" is ticked
    MenuQueue QPRC;               // the rows of the tree
    std::int32_t currentRow = 0;  // the row last loaded for the user
    std::int32_t chosenRow = 0;   // the tree list's row at its last accepted event
    std::int32_t startedThread = 0;
    rt::FixedText<1> hideTree;           // "1": hide the window after a launch
    rt::FixedText<1> procedureSecurity;  // "1": help rows are put to the security library
    rt::FixedText<1> controlSecurity;    // "1": guarded controls follow their settings
    rt::FixedText<2> SCC;                // SCCNOEJEC then SCCVER, for one control
    std::uint8_t accessSum = 0;
    rt::FixedText<25> rememberedProcedure;  // KOB:PROCESO when Init began
    rt::Queue<ControlNameRecord> KOBQUEUECTL;
    rt::Queue<FieldNameRecord> KOBQUEUECMP;
    rt::FixedText<255> underscoreName;
    // Set by a Yes to the search's question: the search it posts starts at row 1.
    bool searchFromFirstRow = false;
    rt::Window* window = nullptr;  // the tree window, owned by the call
    ToolbarClass toolbar;
};
