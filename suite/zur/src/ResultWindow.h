#pragma once

// The window of ZUR_GENAYUDA: the sibling procedures' window in shape (a text
// and the button "&Cerrar", with the same control numbers), titled
// "Zur:GenAyuda", saying where the help document went. It writes no journal
// line of its own: the help generator's line says more.
//
// A ResultWindow belongs to the thread that makes it; none of its calls may
// come from another thread.

#include <string_view>

#include "runtime/Window.h"

namespace zur {

class ResultWindow {
  public:
    // `text` is Windows-1252.
    explicit ResultWindow(std::string_view text);

    // Opens the window and runs its event loop; returns once it has closed.
    void run();

  private:
    rt::Window window_;
};

}  // namespace zur
