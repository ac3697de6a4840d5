#include "Launch.h"

#include <optional>

#include "Catalogue.h"
#include "ProcedureData.h"
#include "RowMatch.h"
#include "components/Globals.h"
#include "components/Procedures.h"
#include "runtime/Thread.h"
#include "tezra_protocol.h"

namespace {

// Starts the leaf's procedure as the catalogue says: on a new thread, giving
// that thread's number (0 when none started), or called on the menu's
// thread, giving nothing.
std::optional<rt::ThreadNumber> startLeaf(const menu::CatalogueRow& leaf, ProcedureData& data) {
    if (leaf.start == menu::Start::OnMenuThread) {
        components::call(leaf.procedure, leaf.firstText, leaf.secondText, data.QPRC);
        return std::nullopt;
    }
    return leaf.firstText.empty() ? components::start(leaf.procedure, kLaunchStack)
                                  : components::start(leaf.procedure, kLaunchStack, leaf.firstText);
}

}  // namespace

void DispatchRow(ProcedureData& data) {
    const auto branch = menu::branchOf(data.QPRC.buffer());
    if (branch == menu::Branch::Politicas)
        LaunchPoliticasRow(data);
    else if (branch == menu::Branch::Ayuda)
        LaunchAyudaRow(data);
}

void LaunchPoliticasRow(ProcedureData& data) {
    data.startedThread = 0;
    components::setGloTipoplt("");
    if (const auto* leaf = menu::leafOf(menu::Branch::Politicas, data.QPRC.buffer()))
        data.startedThread = startLeaf(*leaf, data).value_or(0);
    if (data.startedThread != 0 && data.hideTree.at(1) == '1') {
        data.window->setHidden(true);
        rt::notify(tezra::kApplicationThread, tezra::kMenuHiddenNotification, data.startedThread);
    }
}

void LaunchAyudaRow(ProcedureData& data) {
    const auto* leaf = menu::leafOf(menu::Branch::Ayuda, data.QPRC.buffer());
    if (!leaf) return;
    // One called on the menu's thread leaves the number as it was.
    if (const auto thread = startLeaf(*leaf, data)) data.startedThread = *thread;
}
