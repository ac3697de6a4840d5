/*
 * Lays out a small window with one text and one button, and runs it until the person closes it.
 */
#include "ResultWindow.h"

#include <string>

#include "suite/ProcedureWindow.h"

namespace zur {
namespace {

using Control = suite::ProcedureWindow::Control;

rt::WindowLayout layoutFor(std::string_view text) {
    rt::WindowLayout layout;
    layout.width = 320;
    layout.height = 48;
    layout.title = "Zur:GenAyuda";

    rt::ControlLayout shown;
    shown.number = Control::kArguments;
    shown.name = "?RESULTADO";
    shown.kind = rt::ControlKind::Prompt;
    shown.x = 8;
    shown.y = 8;
    // 8 + 304 = 312, the same right edge as the button's 266 + 46, which leaves 8 of the 320 free.
    shown.width = 304;
    shown.height = 10;
    shown.text = std::string(text);

    rt::ControlLayout close;
    close.number = Control::kClose;
    close.name = "?CERRAR";
    close.kind = rt::ControlKind::Button;
    close.x = 266;
    close.y = 28;
    close.width = 46;
    close.height = 14;
    close.text = "&Cerrar";

    layout.controls = {shown, close};
    return layout;
}

}  // namespace

ResultWindow::ResultWindow(std::string_view text) : window_(layoutFor(text)) {}

void ResultWindow::run() {
    window_.open();
    // The button or the window's own close ends the loop; other events are waited past, and both
    // ways out reach the close call below.
    for (;;) {
        const rt::Event event = window_.waitEvent();
        if (event.kind == rt::EventKind::CloseWindow) break;
        if (event.kind == rt::EventKind::Accepted && event.control == Control::kClose) break;
    }
    window_.close();
}

}  // namespace zur
