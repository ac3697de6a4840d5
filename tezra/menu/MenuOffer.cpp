// The module's offer to a host beside the tree: the rows the user's menu
// would show, and starting one of them by its key.

#include <cstdlib>
#include <string>
#include <vector>

#include "Launch.h"
#include "MenuTree.h"
#include "ProcedureData.h"
#include "RowMatch.h"
#include "components/Security.h"
#include "runtime/Text.h"
#include "tezra.h"
#include "tezra_protocol.h"

namespace {

// What the tree would hold right after it opens, asked as the tree's opening
// asks; empty when the user may not open the menu.
void buildOfferedRows(MenuQueue& rows) {
    if (!components::mayRun(tezra::kMenuProcedure)) return;
    const bool filterHelpRows =
        components::procedureSecurity(tezra::kMenuProcedure).substr(0, 1) == "1";
    BuildOfferedMenuTree(rows, filterHelpRows);
}

TezraText view(std::string_view text) {
    return {text.data(), text.size()};
}

}  // namespace

extern "C" std::size_t TEZRA_MENUROWS(TezraRowSink each, void* context) {
    MenuQueue rows;
    buildOfferedRows(rows);
    // The captions of the folders above the row in hand, by depth.
    std::vector<std::string> above;
    for (int n = 1; n <= rows.count(); ++n) {
        const MenuEntry& row = rows.row(n);
        const std::int32_t depth = std::abs(row.LEVEL);
        above.resize(static_cast<std::size_t>(std::max(depth - 1, 0)));
        const std::string caption(row.TEXTO.trimmed());
        const std::string key(row.PROCEDIMIENTO.trimmed());
        const auto branch = menu::branchOf(row);
        const menu::CatalogueRow* leaf = branch ? menu::leafOf(*branch, row) : nullptr;
        std::vector<TezraText> folders;
        folders.reserve(above.size());
        for (const auto& folder : above) folders.push_back(view(folder));
        const TezraMenuRow offered{
            .caption = view(caption),
            .key = view(key),
            .procedure = leaf ? view(leaf->procedure) : TezraText{nullptr, 0},
            .depth = depth,
            .folders = folders.data(),
            .folderCount = folders.size(),
            .starts = static_cast<std::uint8_t>(leaf ? 1 : 0),
        };
        if (each) each(offered, context);
        above.push_back(caption);
    }
    return static_cast<std::size_t>(rows.count());
}

extern "C" std::uint8_t TEZRA_STARTROW(TezraText key) {
    const std::string_view wanted = rt::rtrim(key.data ? std::string_view(key.data, key.size) : "");
    ProcedureData data;
    buildOfferedRows(data.QPRC);
    for (int n = 1; n <= data.QPRC.count(); ++n) {
        if (!menu::namesMatch(data.QPRC.row(n).PROCEDIMIENTO.view(), wanted)) continue;
        data.QPRC.load(n);
        const auto branch = menu::branchOf(data.QPRC.buffer());
        const menu::CatalogueRow* leaf =
            branch ? menu::leafOf(*branch, data.QPRC.buffer()) : nullptr;
        if (!leaf) return 0;
        DispatchRow(data);
        const bool started = leaf->start == menu::Start::OnMenuThread || data.startedThread != 0;
        data.QPRC.empty();
        return started ? 1 : 0;
    }
    return 0;
}
