/*
 * Journals a sibling procedure's start, then shows its window until the user ends it. The
 * constructor fixes the title and argument text; run() does the rest.
 */
#include "suite/ProcedureWindow.h"

#include <string>

#include "runtime/Journal.h"

namespace suite {
namespace {

std::string shownArguments(const std::optional<ProcedureWindow::Argument>& argument) {
    return argument ? std::string(argument->caption) + ": " + std::string(argument->value)
                    : std::string("Sin argumentos");
}

}  // namespace

ProcedureWindow::ProcedureWindow(SuiteProcedure procedure, std::optional<Argument> argument)
    : procedure_(procedure),
      argument_(argument),
      window_(procedureName(procedure).title, shownArguments(argument)) {}

void ProcedureWindow::run() {
    const std::string_view entry = procedureName(procedure_).exported;
    if (argument_)
        rt::journal(entry, {{argument_->name, argument_->value}});
    else
        rt::journal(entry);
    // The line is in before this loop starts, however long the window stays.
    window_.run();
}

}  // namespace suite
