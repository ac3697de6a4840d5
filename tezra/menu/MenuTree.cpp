/*
 * Connects the tree model's build and expansion routines to one call's queue, the security answers
 * and the window. The window is optional here: without one, rows still change but nothing is
 * displayed or selected.
 */
#include "MenuTree.h"

#include "Expansion.h"
#include "MenuBuild.h"
#include "ProcedureData.h"
#include "components/Globals.h"
#include "components/Security.h"
#include "tezra_protocol.h"

namespace {

void redisplay(ProcedureData& data) {
    if (data.window) data.window->display();
}

// The caller supplies the permission question, verify for the tree window and mayRun for the
// offered rows, while the reduced-menu test is the same for both.
menu::MenuQuestions questions(bool (*mayRun)(std::string_view)) {
    return {
        // Character 34 of GLO:BOTON, read afresh each time.
        .reducedMenu = [] { return rt::upper1252(components::gloBoton().at(34)) == 'S'; },
        .mayRun = mayRun,
    };
}

}  // namespace

void BuildMenuTree(ProcedureData& data) {
    menu::buildMenuTree(data.QPRC, data.procedureSecurity.at(1) == '1',
                        questions(&components::verify));
}

void BuildOfferedMenuTree(MenuQueue& rows, bool filterHelpRows) {
    menu::buildMenuTree(rows, filterHelpRows, questions(&components::mayRun));
}

void CollapseAll(ProcedureData& data) {
    menu::collapseAll(data.QPRC);
    data.currentRow = 1;
    data.QPRC.load(1);
    redisplay(data);
}

void ExpandAll(ProcedureData& data) {
    menu::expandAll(data.QPRC);
    data.currentRow = 1;
    data.QPRC.load(1);
    redisplay(data);
}

void ExpandAllAndSelect(ProcedureData& data, int n) {
    menu::expandAll(data.QPRC);
    data.QPRC.load(n);
    if (data.window) data.window->select(LIST1, n);
}

void SelectRememberedProcedure(ProcedureData& data) {
    if (data.rememberedProcedure.blank()) return;
    // The lookup takes its key from the record buffer, so this overwrites the loaded row's key;
    // without a match, the tree keeps its expansion.
    data.QPRC.buffer().PROCEDIMIENTO.set(rt::upper(data.rememberedProcedure.trimmed()));
    if (!data.QPRC.loadByKey(&MenuEntry::PROCEDIMIENTO)) return;
    ExpandAllAndSelect(data, data.QPRC.position());
}
