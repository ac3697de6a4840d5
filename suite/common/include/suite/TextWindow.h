#pragma once

// A small window of the suite's procedures: a title, one line of text and the
// button "&Cerrar"; it stays until that button is pressed or the window is
// closed.
//
// A TextWindow belongs to the thread that makes it; none of its calls may
// come from another thread.

#include <string_view>

#include "runtime/Window.h"

namespace suite {

class TextWindow {
  public:
    enum Control : int {
        kText = 1,
        kClose = 2,
    };

    // Texts are Windows-1252; `width` is in layout units.
    TextWindow(std::string_view title, std::string_view text, int width = 220);

    // Opens the window and runs its event loop; returns once it has closed.
    void run();

  private:
    rt::Window window_;
};

}  // namespace suite
