#include "suite/TextWindow.h"

#include <string>

namespace suite {
namespace {

rt::WindowLayout layoutFor(std::string_view title, std::string_view text, int width) {
    rt::WindowLayout layout;
    layout.width = width;
    layout.height = 48;
    layout.title = std::string(title);

    rt::ControlLayout shown;
    shown.number = TextWindow::kText;
    shown.name = "?TEXTO";
    shown.kind = rt::ControlKind::Prompt;
    shown.x = 8;
    shown.y = 8;
    shown.width = width - 16;
    shown.height = 10;
    shown.text = std::string(text);

    rt::ControlLayout close;
    close.number = TextWindow::kClose;
    close.name = "?CERRAR";
    close.kind = rt::ControlKind::Button;
    close.x = width - 54;
    close.y = 28;
    close.width = 46;
    close.height = 14;
    close.text = "&Cerrar";

    layout.controls = {shown, close};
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
        if (event.kind == rt::EventKind::Accepted && event.control == kClose) break;
    }
    window_.close();
}

}  // namespace suite
