/*
 * Shows a procedure's name above two lists, its controls and its fields, and waits for the window
 * to close. The constructor checks each queue's record size, copies the names out of the raw rows
 * into queues of its own and binds those to the lists. Nothing later depends on the caller's
 * queues, and run only opens the window, waits and closes it.
 */
#include "DefinitionWindow.h"

#include <cstring>

#include "runtime/Text.h"

namespace koblib {
namespace {

// Text and format are optional because prompts and the button here pass a text, while the lists
// pass a format.
rt::ControlLayout control(int number, const char* name, rt::ControlKind kind, int x, int y,
                          int width, int height, std::string text = {}, std::string format = {}) {
    rt::ControlLayout c;
    c.number = number;
    c.name = name;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = std::move(text);
    c.format = std::move(format);
    return c;
}

rt::WindowLayout layoutFor(std::string_view procedure) {
    using K = rt::ControlKind;
    using W = DefinitionWindow;
    rt::WindowLayout layout;
    layout.width = 240;
    layout.height = 196;
    layout.title = "Seguridad de " + std::string(procedure);
    layout.controls = {
        control(W::kProcedure, "?PROCEDIMIENTO", K::Prompt, 8, 8, 224, 10,
                "Procedimiento: " + std::string(procedure)),
        control(W::kControlsCaption, "?CONTROLES:PROMPT", K::Prompt, 8, 24, 224, 10, "Controles"),
        control(W::kControls, "?CONTROLES", K::List, 8, 36, 224, 60, {}, "224L(2)|M"),
        control(W::kFieldsCaption, "?CAMPOS:PROMPT", K::Prompt, 8, 102, 224, 10, "Campos"),
        control(W::kFields, "?CAMPOS", K::List, 8, 114, 224, 56, {}, "224L(2)|M"),
        control(W::kClose, "?CERRAR", K::Button, 186, 176, 46, 14, "&Cerrar"),
    };
    return layout;
}

// Guards the casts below: the rows are read by byte offsets taken from Record, which hold only if
// the queue's records have exactly that size. A null queue fails the test too.
template <class Record>
bool holds(const rt::QueueBase* queue) {
    return queue && queue->recordSize() == sizeof(Record);
}

// N is deduced from the array, so the copy always fills the whole field and cannot run past it.
template <std::size_t N>
void setText(char (&field)[N], std::string_view text) {
    rt::FixedText<N> fixed(text);
    std::memcpy(field, fixed.bytes, N);
}

// The result points into the queue's row and is not a copy, so it must be used before that row
// changes.
std::string_view fieldText(const std::byte* row, std::size_t offset, std::size_t width) {
    return rt::rtrim({reinterpret_cast<const char*>(row) + offset, width});
}

}  // namespace

DefinitionWindow::DefinitionWindow(std::string_view procedure, const rt::QueueBase* controls,
                                   const rt::QueueBase* fields)
    : window_(layoutFor(procedure)) {
    // Rows are numbered from 1, so the loop runs up to and including count.
    if (holds<KobControlRecord>(controls))
        for (int n = 1; n <= controls->count(); ++n) {
            setText(controls_.buffer().text,
                    fieldText(controls->rowBytes(n), offsetof(KobControlRecord, NOMBRECONTROL),
                              sizeof(KobControlRecord::NOMBRECONTROL)));
            controls_.append();
        }
    if (holds<KobFieldRecord>(fields))
        for (int n = 1; n <= fields->count(); ++n) {
            const auto* row = fields->rowBytes(n);
            const auto name = fieldText(row, offsetof(KobFieldRecord, NOMBRECAMPO),
                                        sizeof(KobFieldRecord::NOMBRECAMPO));
            const auto file =
                fieldText(row, offsetof(KobFieldRecord, ARCHIVO), sizeof(KobFieldRecord::ARCHIVO));
            // The row has room for two 41-byte names and the three characters of " (" and ")", 85
            // bytes in all, so even two full names fit.
            setText(fields_.buffer().text, std::string(name) + " (" + std::string(file) + ")");
            fields_.append();
        }
    window_.bindQueue(kControls, controls_, sizeof(ControlRow::text));
    window_.bindQueue(kFields, fields_, sizeof(FieldRow::text));
}

void DefinitionWindow::run() {
    // Modal to the caller's window: the top window of this thread.
    window_.open(rt::topWindow());
    for (;;) {
        const rt::Event event = window_.waitEvent();
        if (event.kind == rt::EventKind::CloseWindow) break;
        if (event.kind == rt::EventKind::Accepted && event.control == kClose) break;
    }
    window_.close();
}

}  // namespace koblib
