#pragma once

// The window of a sibling module's procedure: titled with the procedure's
// name, it shows the arguments the procedure received and stays until its
// button "&Cerrar" is pressed or the window is closed.
//
// A ProcedureWindow belongs to the thread that makes it; none of its calls
// may come from another thread.

#include <optional>
#include <string_view>

#include "suite/SuiteProcedure.h"
#include "suite/TextWindow.h"

namespace suite {

class ProcedureWindow {
  public:
    enum Control : int {
        kArguments = TextWindow::kText,
        kClose = TextWindow::kClose,
    };

    // One argument: `name` for the journal, `caption` and `value` for the
    // window. Texts are Windows-1252 and must outlive the window.
    struct Argument {
        std::string_view name;
        std::string_view caption;
        std::string_view value;
    };

    explicit ProcedureWindow(SuiteProcedure procedure,
                             std::optional<Argument> argument = std::nullopt);

    // Writes the procedure's journal line, opens the window and runs its
    // event loop; returns once the window has closed.
    void run();

  private:
    SuiteProcedure procedure_;
    std::optional<Argument> argument_;
    TextWindow window_;
};

}  // namespace suite
