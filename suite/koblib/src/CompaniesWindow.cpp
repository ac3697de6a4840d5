/*
 * Shows a list of companies in a window and waits until the user closes it. The constructor turns
 * each company into one line of text in a queue and binds that queue to the list control, so the
 * list is ready before run opens the window.
 */
#include "CompaniesWindow.h"

#include <cstring>

#include "runtime/Text.h"

namespace koblib {
namespace {

// The button ends at 146 + 46 = 192, level with the list's right edge at 8 + 184.
rt::WindowLayout layout() {
    rt::WindowLayout layout;
    layout.width = 200;
    layout.height = 128;
    layout.title = "Compa\xF1ias de Acceso";

    rt::ControlLayout list;
    list.number = CompaniesWindow::kCompanies;
    list.name = "?EMPRESAS";
    list.kind = rt::ControlKind::List;
    list.x = 8;
    list.y = 8;
    list.width = 184;
    list.height = 92;
    list.format = "184L(2)|M";

    rt::ControlLayout close;
    close.number = CompaniesWindow::kClose;
    close.name = "?CERRAR";
    close.kind = rt::ControlKind::Button;
    close.x = 146;
    close.y = 108;
    close.width = 46;
    close.height = 14;
    close.text = "&Cerrar";

    layout.controls = {list, close};
    return layout;
}

}  // namespace

CompaniesWindow::CompaniesWindow(const std::vector<Company>& companies) : window_(layout()) {
    for (const auto& company : companies) {
        const rt::FixedText<sizeof(Row::text)> text(company.code + "  " + company.name);
        std::memcpy(rows_.buffer().text, text.bytes, sizeof(Row::text));
        rows_.append();
    }
    // The window is declared after the queue, so it is destroyed first and the bound rows outlive
    // it.
    window_.bindQueue(kCompanies, rows_, sizeof(Row::text));
}

void CompaniesWindow::run() {
    window_.open();
    for (;;) {
        const rt::Event event = window_.waitEvent();
        if (event.kind == rt::EventKind::CloseWindow) break;
        if (event.kind == rt::EventKind::Accepted && event.control == kClose) break;
    }
    window_.close();
}

}  // namespace koblib
