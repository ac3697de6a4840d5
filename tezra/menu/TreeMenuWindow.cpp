/*
 * Opens and closes the tree window around the base manager's own steps. Init takes over the global
 * request, checks the user's right to the menu, opens the window, builds the tree and applies
 * control security. The access sum it stores later decides whether Run(number, request) is forced
 * to view only.
 */
#include "TreeMenuWindow.h"

#include "ControlSecurity.h"
#include "MenuTree.h"
#include "ProcedureData.h"
#include "classlib/ErrorClass.h"
#include "components/Globals.h"
#include "components/Security.h"
#include "module/ModuleState.h"
#include "runtime/Thread.h"
#include "tezra_protocol.h"

using tezra::kMenuProcedure;

std::uint8_t TreeMenuWindow::Init() {
    ErrorClass* errors = module::ActiveErrors();
    if (errors) errors->SetProcedureName(kMenuProcedure);
    // Must be read before KOB:PROCESO is set to the menu's own name below, or the last step would
    // look for the menu itself.
    data_.rememberedProcedure = components::kobProceso();
    Request = components::globalRequest();
    if (const std::uint8_t r = WindowManager::Init(); r != level::kGoOn) return r;

    FirstField = LIST1;
    VCRRequest = components::vcrRequest();
    Errors = errors;
    AddItem(data_.toolbar);
    components::setGlobalRequest(0);
    components::setGlobalResponse(0);
    if (TranslatorClass* translator = module::ModuleTranslator()) AddItem(*translator);
    components::setKobProceso(kMenuProcedure);

    // A refusal returns before the window is opened or any row is built.
    if (!components::verify(kMenuProcedure)) return level::kRefused;
    const auto rights = components::accessRights();
    data_.accessSum =
        static_cast<std::uint8_t>(rights.add + rights.change + rights.remove + rights.viewOnly);

    rt::Window& window = *data_.window;
    Open(window, nullptr);
    window.setTitle("Politicas");
    if (rt::upper1252(components::gloBoton().at(1)) == 'S') {
        window.setDockable(rt::kDockLeft | rt::kDockTop | rt::kDockFloat);
        window.setDocked(rt::DockPosition::Floating);
    }
    window.setProperty(kListPropertyCode, 0);
    data_.procedureSecurity.set(components::procedureSecurity(kMenuProcedure).substr(0, 1));

    // The build appends, so rows already in the queue would otherwise stay in front of the new
    // ones.
    data_.QPRC.empty();
    BuildMenuTree(data_);
    CollapseAll(data_);

    data_.hideTree.set(components::kobOcultaArbol().substr(0, 1));
    window.registerAlertKey(rt::keys::AltF12);
    window.setRowHeight(LIST1, 10);
    ApplyControlSecurity(data_, Request);
    window.registerAlertKey(rt::keys::AltF11);
    SetAlerts();
    rt::notify(tezra::kApplicationThread, tezra::kMenuStartedNotification, 0);
    // Comes after CollapseAll because a match expands every row and selects its own; run earlier,
    // both would be undone.
    SelectRememberedProcedure(data_);
    return level::kGoOn;
}

std::uint8_t TreeMenuWindow::Kill() {
    // The rows go first, so they are released even when the base Kill returns early.
    data_.QPRC.empty();
    if (const std::uint8_t r = WindowManager::Kill(); r != level::kGoOn) return r;
    if (ErrorClass* errors = module::ActiveErrors()) errors->SetProcedureName();
    return level::kGoOn;
}

std::uint8_t TreeMenuWindow::Run(std::uint16_t number, std::uint8_t request) {
    if (data_.accessSum == 0) request = request::kView;
    return WindowManager::Run(number, request);
}
