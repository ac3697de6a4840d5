#pragma once

// One row of the menu tree. The record is handed byte for byte to the help
// generator of another library, so its layout is fixed: 443 bytes, packed,
// texts Windows-1252 blank-padded, numbers little-endian.

#include <cstddef>
#include <cstdint>

#include "runtime/Queue.h"
#include "runtime/Text.h"

#pragma pack(push, 1)
struct MenuEntry {
    rt::FixedText<100> TEXTO;  // caption, shown by both lists
    std::int32_t NORMALFG;     // colours 0x00BBGGRR, -1 = the list's own
    std::int32_t NORMALBG;
    std::int32_t SELECTEDFG;
    std::int32_t SELECTEDBG;
    std::int32_t ICONO;                // icon number, 0 = none
    std::int32_t LEVEL;                // depth; negative = collapsed
    std::uint8_t BOTON;                // carried along, always 0
    rt::FixedText<3> ORDEN;            // position after the build, "001"...
    rt::FixedText<255> PROCEDIMIENTO;  // key: upper-case procedure name or folder key
    rt::FixedText<30> PROCESO;         // "Mpol" or "MO"
    rt::FixedText<30> MODULO;          // branch: "Politicas" or "Ayuda"
};
#pragma pack(pop)

static_assert(sizeof(MenuEntry) == 443);
static_assert(offsetof(MenuEntry, TEXTO) == 0);
static_assert(offsetof(MenuEntry, NORMALFG) == 100);
static_assert(offsetof(MenuEntry, NORMALBG) == 104);
static_assert(offsetof(MenuEntry, SELECTEDFG) == 108);
static_assert(offsetof(MenuEntry, SELECTEDBG) == 112);
static_assert(offsetof(MenuEntry, ICONO) == 116);
static_assert(offsetof(MenuEntry, LEVEL) == 120);
static_assert(offsetof(MenuEntry, BOTON) == 124);
static_assert(offsetof(MenuEntry, ORDEN) == 125);
static_assert(offsetof(MenuEntry, PROCEDIMIENTO) == 128);
static_assert(offsetof(MenuEntry, PROCESO) == 383);
static_assert(offsetof(MenuEntry, MODULO) == 413);

using MenuQueue = rt::Queue<MenuEntry>;

// The width of TEXTO, for the lists that show it.
inline constexpr std::size_t kCaptionWidth = sizeof(MenuEntry::TEXTO);
