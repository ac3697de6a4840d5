// The three event handlers of the tree window's manager.

#include "HotKeys.h"
#include "Launch.h"
#include "MenuTree.h"
#include "ProcedureData.h"
#include "Search.h"
#include "TreeMenuWindow.h"
#include "components/Globals.h"
#include "components/Procedures.h"
#include "runtime/Thread.h"
#include "tezra_protocol.h"

namespace {

// The procedure behind "&Definidos Por Usuario".
constexpr std::string_view kUserDefinedProcedure = "XOTAB_BRWBAT";

// Event 1024 with a window request pending: dock the hidden window at the
// left and show it, let it float, make it active.
void bringBack(rt::Window& window) {
    // A hidden window is docked at the left before it is shown; the calls after this block then
    // make it float, whether it was hidden or not.
    if (window.hidden()) {
        window.setDockable(rt::kDockLeft | rt::kDockFloat);
        window.setDocked(rt::DockPosition::Left);
        window.setHidden(false);
    }
    window.setDockable(rt::kDockLeft | rt::kDockTop | rt::kDockFloat);
    window.setDocked(rt::DockPosition::Floating);
    window.activate();
}

}  // namespace

std::uint8_t TreeMenuWindow::TakeAccepted() {
    // The base handling runs first, and its result is what most cases return; the work below does
    // not alter it.
    const std::uint8_t result = WindowManager::TakeAccepted();
    rt::Window& window = *data_.window;
    switch (Field()) {
        case LIST1:
            data_.chosenRow = window.selected(LIST1);
            // Without a loaded row there is nothing to dispatch, so the event ends here and the
            // steps below are skipped.
            if (!data_.QPRC.load(data_.chosenRow)) return level::kNotify;
            DispatchRow(data_);
            window.select(LIST1, data_.chosenRow);
            window.setProperty(kListPropertyCode, 10);
            window.display();
            Update();
            break;
        case LIST2:
            // Both lists are bound to the same queue, so a row number from the drop list is valid
            // in the tree as it stands.
            ExpandAllAndSelect(data_, window.selected(LIST2));
            // With "Exactamente" ticked, choosing from the drop list also launches: the posted
            // event comes back through the LIST1 case, which reads the row just selected.
            if (data_.loc_exact != 0) {
                // The double click goes to the keyboard input only; the posted
                // event is what starts the row, once.
                window.pressKey(rt::keys::kMouseLeft2);
                window.post(rt::Event::accepted(LIST1));
            }
            break;
        case LOC_FIND:
            // A Yes to the search's question posts another accepted event for this field, so the
            // repeat search comes through here too.
            SearchTree(data_);
            break;
        case BUTTON7:
            Update();
            ExpandAll(data_);
            break;
        case BUTTON8:
            Update();
            CollapseAll(data_);
            break;
        case BUTTON3:
            Update();
            window.setHidden(true);
            // Passes the number kept from the last launch, which is 0 if none has started a
            // thread.
            rt::notify(tezra::kApplicationThread, tezra::kMenuHiddenNotification,
                       data_.startedThread);
            break;
        case BUTTON4:
            Update();
            components::start(kUserDefinedProcedure, kLaunchStack);
            Reset(false);
            break;
        default:
            break;
    }
    return result;
}

std::uint8_t TreeMenuWindow::TakeNewSelection() {
    const std::uint8_t result = WindowManager::TakeNewSelection();
    if (Field() == LIST1) {
        rt::Window& window = *data_.window;
        data_.currentRow = window.selected(LIST1);
        data_.QPRC.load(data_.currentRow);  // a missing row leaves the one loaded before
        // The selected caption replaces the search text. Finding "Tablas" posts a new selection,
        // so the entry then holds the whole caption of the matching row.
        data_.loc_find.set(data_.QPRC.buffer().TEXTO.trimmed());
        window.display();
    }
    return result;
}

std::uint8_t TreeMenuWindow::TakeWindowEvent() {
    const rt::Event& event = CurrentEvent();
    rt::Window& window = *data_.window;
    if (event.kind == rt::EventKind::User && event.number == tezra::kShowMenuEvent) {
        window.setHidden(false);
        window.display();
    } else if (event.kind == rt::EventKind::User && event.number == tezra::kBringBackMenuEvent) {
        // With no request number pending, the event leaves the window as it is.
        if (components::windowRequestNumber() != 0) bringBack(window);
    }
    const std::uint8_t result = WindowManager::TakeWindowEvent();
    // Alert keys wait until the base handling is done, because TakeHotKey needs its result to hand
    // back.
    if (event.kind == rt::EventKind::AlertKey &&
        (event.key == rt::keys::AltF11 || event.key == rt::keys::AltF12))
        return TakeHotKey(data_, event.key, result);
    return result;
}
