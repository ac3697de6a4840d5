/*
 * Maps each SuiteProcedure to its exported name and window title, through a table indexed by the
 * enumerator's value.
 */
#include "suite/SuiteProcedure.h"

#include <array>

namespace suite {
namespace {

// In the order of SuiteProcedure.
constexpr std::array<ProcedureName, 9> kNames{{
    {"TPOL_BRWPLT", "Tpol:BrwPLT"},
    {"TPOL_CONFIG", "Tpol:Config"},
    {"TPOL_RPTSTRUC", "Tpol:Rptstruc"},
    {"QUV_WINMNUCATLOGA", "Quv:WinMnuCatloga"},
    {"COMUN_GRBWAD", "Comun:GRBWAD"},
    {"XOTAB_BRWVSV", "Xotab:BrwVsv"},
    {"XOTAB_BRWBAT", "Xotab:BrwBat"},
    {"ZUR_BRWTHY", "Zur:BrwTHY"},
    {"ZUR_TREEAYUDA", "Zur:TreeAyuda"},
}};

// Catches a row missing or extra as long as ZurTreeAyuda stays the last enumerator; two rows
// swapped would still compile.
static_assert(kNames.size() == static_cast<std::size_t>(SuiteProcedure::ZurTreeAyuda) + 1);

}  // namespace

const ProcedureName& procedureName(SuiteProcedure procedure) {
    return kNames[static_cast<std::size_t>(procedure)];
}

}  // namespace suite
