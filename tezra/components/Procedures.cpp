/*
 * Maps exported names to function pointers, so that callers can start or call a procedure by text.
 * start() and call() look the name up in one constant table and go on only if the entry has a
 * pointer of the kind they need; otherwise start() gives 0 and call() does nothing. The table is
 * never written after its construction, so lookups need no lock.
 */
#include "components/Procedures.h"

#include <string>

#include "koblib.h"
#include "quvo.h"
#include "xotab.h"
#include "zafiron.h"
#include "zur.h"

namespace components {
namespace {

using QueueProcedure = void (*)(const char*, const char*, rt::QueueBase*);

// One of the neighbours' entry points under its exported name, which also
// goes to the journal with a start.
struct EntryPoint {
    // The type of the function pointer picks the constructor, so one of the three pointers is set
    // and the other two stay null.
    constexpr EntryPoint(std::string_view n, rt::Procedure p) : name(n), plain(p) {}
    constexpr EntryPoint(std::string_view n, rt::TextProcedure p) : name(n), withText(p) {}
    constexpr EntryPoint(std::string_view n, QueueProcedure p) : name(n), withQueue(p) {}

    std::string_view name;
    rt::Procedure plain = nullptr;
    rt::TextProcedure withText = nullptr;
    QueueProcedure withQueue = nullptr;
};

// Spells each entry point once: its name is the symbol's.
#define ENTRY_POINT(symbol) EntryPoint(#symbol, symbol)

const EntryPoint kEntryPoints[] = {
    ENTRY_POINT(TPOL_BRWPLT),       ENTRY_POINT(TPOL_CONFIG),
    ENTRY_POINT(TPOL_RPTSTRUC),     ENTRY_POINT(COMUN_GRBWAD),
    ENTRY_POINT(QUV_WINMNUCATLOGA), ENTRY_POINT(XOTAB_BRWVSV),
    ENTRY_POINT(XOTAB_BRWBAT),      ENTRY_POINT(KOB070),
    ENTRY_POINT(ZUR_BRWTHY),        ENTRY_POINT(ZUR_TREEAYUDA),
    ENTRY_POINT(ZUR_GENAYUDA),
};

#undef ENTRY_POINT

const EntryPoint* entryPoint(std::string_view name) {
    for (const EntryPoint& e : kEntryPoints)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

rt::ThreadNumber start(std::string_view procedure, std::size_t stackSize) {
    const EntryPoint* e = entryPoint(procedure);
    // The journal gets the table's name, a literal that outlives the thread, not the caller's
    // view. For ZUR_BRWTHY, which takes a text, plain is null and the result is 0.
    return e && e->plain ? rt::startThread(e->plain, stackSize, e->name) : 0;
}

rt::ThreadNumber start(std::string_view procedure, std::size_t stackSize,
                       std::string_view argument) {
    const EntryPoint* e = entryPoint(procedure);
    return e && e->withText ? rt::startThread(e->withText, stackSize, argument, e->name) : 0;
}

// The two temporary strings live until the full call expression ends, so their c_str() pointers
// hold for the whole of withQueue.
void call(std::string_view procedure, std::string_view first, std::string_view second,
          rt::QueueBase& entries) {
    // The neighbours take NUL-terminated texts.
    if (const EntryPoint* e = entryPoint(procedure); e && e->withQueue)
        e->withQueue(std::string(first).c_str(), std::string(second).c_str(), &entries);
}

}  // namespace components
