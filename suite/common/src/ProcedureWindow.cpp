#include "suite/ProcedureWindow.h"

#include <string>

#include "runtime/Journal.h"

namespace suite {
namespace {

rt::WindowLayout layoutFor(SuiteProcedure procedure,
                           const std::optional<ProcedureWindow::Argument>& argument) {
    rt::WindowLayout layout;
    layout.width = 220;
    layout.height = 48;
    layout.title = std::string(procedureName(procedure).title);

    rt::ControlLayout shown;
    shown.number = ProcedureWindow::kArguments;
    shown.name = "?ARGUMENTOS";
    shown.kind = rt::ControlKind::Prompt;
    shown.x = 8;
    shown.y = 8;
    shown.width = 204;
    shown.height = 10;
    shown.text = argument ? std::string(argument->caption) + ": " + std::string(argument->value)
                          : std::string("Sin argumentos");

    rt::ControlLayout close;
    close.number = ProcedureWindow::kClose;
    close.name = "?CERRAR";
    close.kind = rt::ControlKind::Button;
    close.x = 166;
    close.y = 28;
    close.width = 46;
    close.height = 14;
    close.text = "&Cerrar";

    layout.controls = {shown, close};
    return layout;
}

}  // namespace

ProcedureWindow::ProcedureWindow(SuiteProcedure procedure, std::optional<Argument> argument)
    : procedure_(procedure), argument_(argument), window_(layoutFor(procedure, argument)) {}

void ProcedureWindow::run() {
    const std::string_view entry = procedureName(procedure_).exported;
    if (argument_)
        rt::journal(entry, {{argument_->name, argument_->value}});
    else
        rt::journal(entry);

    window_.open();
    for (;;) {
        const rt::Event event = window_.waitEvent();
        if (event.kind == rt::EventKind::CloseWindow) break;
        if (event.kind == rt::EventKind::Accepted && event.control == kClose) break;
    }
    window_.close();
}

}  // namespace suite
