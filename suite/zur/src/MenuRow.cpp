/*
 * Decodes one record by fixed offsets and then judges it, without stopping at the first problem.
 * Texts are views into the caller's record, so a MenuRow is good only while those bytes stay
 * unchanged. A bad number is reported but the row is still placed; the level alone decides whether
 * it has a place.
 */
#include "MenuRow.h"

#include "runtime/Text.h"

namespace zur {
namespace {

// Offsets and widths of the record's fields.
constexpr std::size_t kTexto = 0, kTextoWidth = 100;
constexpr std::size_t kLevel = 120;
constexpr std::size_t kOrden = 125, kOrdenWidth = 3;
constexpr std::size_t kProcedimiento = 128, kProcedimientoWidth = 255;
constexpr std::size_t kProceso = 383, kProcesoWidth = 30;
constexpr std::size_t kModulo = 413, kModuloWidth = 30;
static_assert(kModulo + kModuloWidth == kMenuRecordSize);

std::string_view text(const std::byte* record, std::size_t offset, std::size_t width) {
    return rt::rtrim({reinterpret_cast<const char*>(record + offset), width});
}

// Little-endian whatever the machine, as the layout says.
std::int32_t int32At(const std::byte* record, std::size_t offset) {
    // Bytes FE FF FF FF build 0xFFFFFFFE, which the cast turns into -2. Shifting unsigned values
    // avoids signed overflow in the top byte.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::to_integer<std::uint32_t>(record[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

// Tests the raw bytes, not the trimmed text: a "1" padded with blanks fails.
bool threeDigits(const std::byte* record) {
    for (std::size_t i = 0; i < kOrdenWidth; ++i) {
        const auto c = std::to_integer<char>(record[kOrden + i]);
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

MenuRow readMenuRow(const std::byte* record) {
    MenuRow row;
    row.texto = text(record, kTexto, kTextoWidth);
    row.orden = text(record, kOrden, kOrdenWidth);
    row.procedimiento = text(record, kProcedimiento, kProcedimientoWidth);
    row.proceso = text(record, kProceso, kProcesoWidth);
    row.modulo = text(record, kModulo, kModuloWidth);
    row.level = int32At(record, kLevel);

    row.numbered = threeDigits(record);
    if (!row.numbered)
        row.problems.push_back(
            "el n\xFAmero \"" +
            std::string(reinterpret_cast<const char*>(record + kOrden), kOrdenWidth) +
            "\" no tiene tres cifras");

    // The writer's nesting starts at 1, so level 0 has no list to go in. A level of -2147483648
    // has depth 2147483648 and lands in the next branch.
    if (row.level == 0) {
        row.problems.push_back("nivel 0: la fila no tiene lugar en el \xE1rbol");
    } else if (row.depth() > kMaxDepth) {
        row.problems.push_back("nivel " + std::to_string(row.level) +
                               ": m\xE1s profundo que el m\xE1ximo de " +
                               std::to_string(kMaxDepth) + " niveles");
    } else {
        row.placeable = true;
    }
    return row;
}

}  // namespace zur
