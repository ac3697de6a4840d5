#pragma once

// KOB045's window: it names the procedure whose security is being defined
// and lists the controls and fields the caller handed over, until "&Cerrar"
// or the window's close. It belongs to the thread that makes it; none of its
// calls may come from another thread.

#include <string>
#include <string_view>

#include "koblib.h"
#include "runtime/Queue.h"
#include "runtime/Window.h"

namespace koblib {

class DefinitionWindow {
  public:
    enum Control : int {
        kProcedure = 1,
        kControlsCaption = 2,
        kControls = 3,
        kFieldsCaption = 4,
        kFields = 5,
        kClose = 6,
    };

    // Copies the rows of both queues (either may be null) without touching
    // their buffers or positions. A queue whose records are not of the
    // expected size is taken as empty.
    DefinitionWindow(std::string_view procedure, const rt::QueueBase* controls,
                     const rt::QueueBase* fields);

    // Opens the window over the thread's earlier windows and runs its event
    // loop; returns once it has closed.
    void run();

    int controlCount() const { return controls_.count(); }
    int fieldCount() const { return fields_.count(); }

  private:
    struct ControlRow {
        char text[sizeof(KobControlRecord::NOMBRECONTROL)];
    };
    struct FieldRow {
        // "NOMBRECAMPO (ARCHIVO)"
        char text[sizeof(KobFieldRecord::NOMBRECAMPO) + sizeof(KobFieldRecord::ARCHIVO) + 3];
    };

    rt::Queue<ControlRow> controls_;
    rt::Queue<FieldRow> fields_;
    rt::Window window_;
};

}  // namespace koblib
