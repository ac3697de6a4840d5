#pragma once

// TEZRA, the policies menu of the suite: the entry points a host calls.
//
// The host calls TEZRA_INIT once after loading the library and TEZRA_KILL
// once before unloading it, both from one thread and never at the same time;
// each runs at most once per load, and a later call returns at once.

#include <cstddef>
#include <cstdint>

class ErrorClass;
class INIClass;

// A text of the module's, Windows-1252, valid only during the call that gives it.
struct TezraText {
    const char* data;
    std::size_t size;
};

// One row of the user's menu, as TEZRA_MENUROWS gives it.
struct TezraMenuRow {
    TezraText caption;
    TezraText key;             // PROCEDIMIENTO without its padding, upper case: "TPOL:CONFIG"
    TezraText procedure;       // the entry point a leaf starts ("TPOL_CONFIG"); empty for a folder
    std::int32_t depth;        // 1 for the outermost folder
    const TezraText* folders;  // the captions of the folders above it, outermost first
    std::size_t folderCount;
    std::uint8_t starts;  // 1 when accepting the row in the tree starts a procedure
};

using TezraRowSink = void (*)(const TezraMenuRow& row, void* context);

extern "C" {

// Adopts the host's error and INI managers (a null keeps the module's own),
// binds the calling thread's 350 file managers to the error manager in use
// and passes the call on, with the arguments exactly as given, to KVOR,
// ZAFIRON, QUVO, ZUR and XOTAB. The host's managers must outlive the module.
void TEZRA_INIT(ErrorClass* errors, INIClass* ini);

// Passes the shutdown on to KVOR, ZAFIRON, QUVO, ZUR and XOTAB. The module's
// own state is left for the unload.
void TEZRA_KILL();

// The tree menu, on the calling thread; its response is left in the
// thread's GlobalResponse.
void TEZRA_TREEAPP();

// The rows the user's menu would show now, in tree order, each handed to
// `each` on the calling thread; answers how many. The same build and filter
// as the tree's, asked of the security library without touching KOB:A_*, so
// a menu opening on another thread meanwhile reads its own rights. None when
// the user may not open the menu.
std::size_t TEZRA_MENUROWS(TezraRowSink each, void* context);

// Starts the row with this key (trailing blanks and case aside)
// as accepting it in the tree does, on the calling thread's behalf; answers
// 1 when the procedure started. A key the user's menu would not show, a
// folder's, or a start that failed answer 0. No tree window is involved, so
// nothing is hidden and the application thread is not notified.
std::uint8_t TEZRA_STARTROW(TezraText key);

}  // extern "C"
