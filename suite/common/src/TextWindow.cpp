/*
 * Lays out a window of one prompt and one button, and runs it until either ending event arrives.
 */
#include "suite/TextWindow.h"

#include <string>

namespace suite {
namespace {

rt::WindowLayout layoutFor(std::string_view title, std::string_view text, int width) {
    rt::WindowLayout layout;
    layout.width = width;
    layout.height = 48;
    layout.title = std::string(title);

    // With the default width of 220 the text is 204 wide and the button starts at 166, leaving 8
    // units to its right.
    layout.controls = {
        rt::control(TextWindow::kText, "?TEXTO", rt::ControlKind::Prompt, 0, 8, 8, width - 16, 10,
                    std::string(text)),
        rt::control(TextWindow::kClose, "?CERRAR", rt::ControlKind::Button, 0, width - 54, 28, 46,
                    14, "&Cerrar"),
    };
    return layout;
}

}  // namespace

TextWindow::TextWindow(std::string_view title, std::string_view text, int width)
    : window_(layoutFor(title, text, width)) {}

void TextWindow::run() {
    window_.open();
    for (;;) {
        const rt::Event event = window_.waitEvent();
        if (event.kind == rt::EventKind::CloseWindow) break;
        // Accepted events of other controls just lead back to the wait.
        if (event.kind == rt::EventKind::Accepted && event.control == kClose) break;
    }
    window_.close();
}

}  // namespace suite
