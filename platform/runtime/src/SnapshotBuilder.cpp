/*
 * Copies the state of a window and its controls into a new snapshot that holds values, not
 * pointers into the bound fields. Bound text, bytes and queue rows are read at this moment, so
 * later changes by the program show up in the next snapshot. Each control goes through
 * snapshotOf(), which calls rowsOf() for a bound queue.
 */
#include "SnapshotBuilder.h"

#include <string_view>

#include "runtime/Text.h"
#include "runtime/Window.h"

namespace rt::detail {
namespace {

// The bound queue's rows as the list's format lays them out.
std::vector<RowSnapshot> rowsOf(const ControlState& c) {
    const int count = c.queue->count();
    const RowFieldOffsets at = rowFieldOffsets(c);
    std::vector<RowSnapshot> rows;
    rows.reserve(count);
    for (int n = 1; n <= count; ++n) {
        const std::byte* p = c.queue->rowBytes(n);
        RowSnapshot r;
        // The text is the first textWidth bytes of the row; its padding is dropped here.
        r.text =
            std::string(rtrim(std::string_view(reinterpret_cast<const char*>(p), c.textWidth)));
        // The four colours are consecutive 4-byte integers. Fields that the format lacks are not
        // read, since their offsets have no meaning then.
        if (c.format.colours) {
            r.normalFg = readInt(p + at.colours);
            r.normalBg = readInt(p + at.colours + 4);
            r.selectedFg = readInt(p + at.colours + 8);
            r.selectedBg = readInt(p + at.colours + 12);
        }
        if (c.format.icon) r.icon = readInt(p + at.icon);
        if (c.format.tree) r.level = readInt(p + at.level);
        rows.push_back(std::move(r));
    }
    return rows;
}

ControlSnapshot snapshotOf(const ControlState& c) {
    ControlSnapshot cs;
    cs.number = c.layout->number;
    cs.kind = c.layout->kind;
    cs.hidden = c.hidden;
    cs.disabled = c.disabled;
    cs.x = c.x;
    cs.y = c.y;
    cs.width = c.width;
    cs.height = c.height;
    cs.text = c.text;
    cs.selected = c.selected;
    cs.rowHeight = c.rowHeight;
    switch (c.binding) {
        case Binding::Text:
            // Typed text that update() has not yet written to the bound field wins over the
            // field's content, so a snapshot does not undo the user's typing.
            cs.text = c.pending ? c.pendingText
                                : std::string(rtrim(std::string_view(c.textData, c.textWidth)));
            break;
        case Binding::Byte:
            cs.value = *c.byte ? 1 : 0;
            break;
        case Binding::Queue:
            cs.rows = rowsOf(c);
            break;
        case Binding::None:
            break;
    }
    return cs;
}

}  // namespace

SnapshotPtr buildSnapshot(const Window& window, const std::vector<ControlState>& controls,
                          std::uint64_t serial, bool blocked) {
    auto snap = std::make_shared<WindowSnapshot>();
    snap->serial = serial;
    snap->window = window.id();
    snap->thread = window.thread();
    snap->title = window.title();
    snap->hidden = window.hidden();
    snap->blocked = blocked;
    // Derived from the count, so it stays true after the first activate(); a later request shows
    // as a higher count.
    snap->active = window.activations() > 0;
    snap->activations = window.activations();
    snap->dockable = window.dockable();
    snap->docked = window.docked();
    snap->width = window.width();
    snap->height = window.height();
    snap->focus = window.focus();
    snap->focusRequests = window.focusRequests();
    snap->properties = window.properties();
    snap->controls.reserve(controls.size());
    for (const auto& c : controls) snap->controls.push_back(snapshotOf(c));
    return snap;
}

}  // namespace rt::detail
