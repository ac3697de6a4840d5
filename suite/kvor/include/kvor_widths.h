#pragma once

// The width of each fixed-width text global, in one table for KVOR and for
// the fakes that stand in for it in tests, so that the two cannot differ.

#include <cstddef>

#include "kvor.h"

// 0 for a NUL-terminated text global and for a number that is none.
constexpr std::size_t kvorTextWidth(int global) {
    switch (global) {
        case GLO_BOTON:
            return 40;
        case GLO_TIPOPLT:
            return 20;
        case KOB_APLICACION:
            return 12;
        case KOB_GRUPO:
            return 4;
        case KOB_PROCESO:
            return 25;
        case KOB_CNFOPCION:
            return 60;
        default:
            return 0;
    }
}
