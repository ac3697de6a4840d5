#include <cstring>

#include "MenuTree.h"
#include "ProcedureData.h"
#include "tezra_protocol.h"

// The passes read and write LEVEL in place: each row's other bytes are never
// touched, so copying whole rows through the buffer, as a load and write back
// would, changes nothing but the time taken.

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

void expandEveryRow(MenuQueue& q) {
    const int rows = q.count();
    for (int n = 1; n <= rows; ++n) setLevel(q, n, depth(levelOf(q, n)));
}

void redisplay(ProcedureData& data) {
    if (data.window) data.window->display();
}

}  // namespace

void CollapseAll(ProcedureData& data) {
    MenuQueue& q = data.QPRC;
    const int rows = q.count();
    for (int i = 1; i <= rows; ++i) {
        const std::int32_t next = i < rows ? depth(levelOf(q, i + 1)) : 0;
        const std::int32_t own = depth(levelOf(q, i));
        setLevel(q, i, own < next ? -own : own);
    }
    data.currentRow = 1;
    q.load(1);
    redisplay(data);
}

void ExpandAll(ProcedureData& data) {
    expandEveryRow(data.QPRC);
    data.currentRow = 1;
    data.QPRC.load(1);
    redisplay(data);
}

void ExpandAllAndSelect(ProcedureData& data, int n) {
    expandEveryRow(data.QPRC);
    data.QPRC.load(n);
    if (data.window) data.window->select(LIST1, n);
}

void SelectRememberedProcedure(ProcedureData& data) {
    if (data.rememberedProcedure.blank()) return;
    data.QPRC.buffer().PROCEDIMIENTO.set(rt::upper(data.rememberedProcedure.trimmed()));
    if (!data.QPRC.loadByKey(&MenuEntry::PROCEDIMIENTO)) return;
    ExpandAllAndSelect(data, data.QPRC.position());
}
