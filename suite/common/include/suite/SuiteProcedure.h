#pragma once

// The procedures of the sibling modules, with their exported names and the
// names the suite writes them by (which their windows carry as titles).

#include <string_view>

namespace suite {

enum class SuiteProcedure {
    TpolBrwPlt,
    TpolConfig,
    TpolRptStruc,
    QuvWinMnuCatloga,
    ComunGrbWad,
    XotabBrwVsv,
    XotabBrwBat,
    ZurBrwThy,
    ZurTreeAyuda,
};

struct ProcedureName {
    std::string_view exported;  // "TPOL_CONFIG"
    std::string_view title;     // "Tpol:Config"
};

// Thread-safe: the table is constant.
const ProcedureName& procedureName(SuiteProcedure procedure);

}  // namespace suite
