#include "Expansion.h"

#include <cstddef>
#include <cstring>

// The passes read and write LEVEL in place: each row's other bytes are never
// touched, so copying whole rows through the buffer, as a load and write back
// would, changes nothing but the time taken.

namespace menu {
namespace {

constexpr std::size_t kLevel = offsetof(MenuEntry, LEVEL);

std::int32_t levelOf(const MenuQueue& q, int n) {
    std::int32_t level;
    std::memcpy(&level, q.rowBytes(n) + kLevel, sizeof level);
    return level;
}

void setLevel(MenuQueue& q, int n, std::int32_t level) {
    std::memcpy(q.rowBytesForUpdate(n) + kLevel, &level, sizeof level);
}

std::int32_t depth(std::int32_t level) {
    return level < 0 ? -level : level;
}

}  // namespace

void collapseAll(MenuQueue& rows) {
    const int count = rows.count();
    for (int i = 1; i <= count; ++i) {
        const std::int32_t next = i < count ? depth(levelOf(rows, i + 1)) : 0;
        const std::int32_t own = depth(levelOf(rows, i));
        setLevel(rows, i, own < next ? -own : own);
    }
}

void expandAll(MenuQueue& rows) {
    const int count = rows.count();
    for (int n = 1; n <= count; ++n) setLevel(rows, n, depth(levelOf(rows, n)));
}

}  // namespace menu
