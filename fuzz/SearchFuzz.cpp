// The search on any search text and captions: its folding, and SearchTree
// over a queue built from the input, in a tree window on the headless
// backend with the module's fakes. The box that offers to start again is
// answered Yes, No, with a button it does not offer, or not at all.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CaptionSearch.h"
#include "FuzzSupport.h"
#include "ProcedureData.h"
#include "Search.h"
#include "TreeWindow.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/MessageBox.h"
#include "runtime/SearchFold.h"
#include "runtime/Text.h"
#include "tezra_protocol.h"

namespace {

using fuzz::require;

rt::HeadlessBackend backend;

void checkFold(std::string_view text) {
    const std::string f = rt::searchFold(text);
    require(f.size() == text.size(), "folding keeps the length");
    require(rt::searchFold(f) == f, "folding is idempotent");
    require(rt::searchFold(rt::upper(text)) == f, "upper case folds alike");
    require(rt::upper(f) == f, "no small letter is left after folding");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Byte by byte, and nothing but letters change.
        require(rt::searchFold(text.substr(i, 1))[0] == f[i], "folding goes byte by byte");
        if (b < 0x80 && !((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')))
            require(f[i] == text[i], "ASCII other than letters is kept");
    }
}

enum class Answer : std::uint8_t { Yes, No, NotOffered, BoxFails };

// The row the search must stop at: the first from `first` whose caption
// holds (or, exactly, is) the search text once both are folded; 0 for none.
int expectedMatch(const ProcedureData& data, int first, bool exact) {
    const std::string find = rt::searchFold(data.loc_find.trimmed());
    for (int row = std::max(first, 1); row <= data.QPRC.count(); ++row) {
        const std::string caption = rt::searchFold(data.QPRC.row(row).TEXTO.trimmed());
        if (exact ? caption == find : caption.find(find) != std::string::npos) return row;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rt::setBackend(&backend);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    const bool exact = in.ConsumeBool();
    const bool fromFirstRow = in.ConsumeBool();
    const auto answer = static_cast<Answer>(in.ConsumeIntegralInRange(0, 3));
    const int selectedPick = in.ConsumeIntegral<std::uint8_t>();
    const std::string find = in.ConsumeRandomLengthString(300);
    checkFold(find);

    auto data = std::make_unique<ProcedureData>();
    auto window = CreateTreeWindow(*data);
    window->open();
    data->loc_find.set(find);
    data->loc_exact = exact ? 1 : 0;
    data->searchFromFirstRow = fromFirstRow;
    while (in.remaining_bytes() > 0 && data->QPRC.count() < 200) {
        const std::string caption = in.ConsumeRandomLengthString(120);
        checkFold(caption);
        MenuEntry& entry = data->QPRC.buffer();
        entry.TEXTO.set(caption);
        entry.LEVEL = 1;
        data->QPRC.append();
    }
    const int rows = data->QPRC.count();
    const int selected = selectedPick % (rows + 2);  // may be past the last row
    window->select(LIST1, selected);
    // Something no row holds, to see what the search leaves in the buffer.
    data->QPRC.buffer().TEXTO.set("\x01 buffer before the search");
    const MenuEntry before = data->QPRC.buffer();

    switch (answer) {
        case Answer::Yes:
            backend.answer(rt::kButtonYes);
            break;
        case Answer::No:
            backend.answer(rt::kButtonNo);
            break;
        case Answer::NotOffered:
            backend.answer(rt::kButtonCancel);
            break;
        case Answer::BoxFails:
            backend.failBoxesForTesting(true);
            break;
    }

    const int first = fromFirstRow ? 1 : selected + 1;
    const int match = expectedMatch(*data, first, exact);
    SearchTree(*data);

    const int examined = match ? match : (first <= rows ? rows : 0);
    const MenuEntry& buffer = data->QPRC.buffer();
    if (examined)
        require(std::memcmp(&buffer, data->QPRC.rowBytes(examined), sizeof buffer) == 0,
                "the buffer holds the last row examined");
    else
        require(std::memcmp(&buffer, &before, sizeof buffer) == 0,
                "nothing examined leaves the buffer alone");

    const auto boxes = backend.boxes();
    // With the script used up, the headless user closes the window: a close
    // is what comes when the search posted nothing.
    const rt::Event next = window->waitEvent();
    if (match) {
        require(boxes.empty(), "a match asks nothing");
        require(window->selected(LIST1) == match, "the match is selected");
        require(window->controlHeight(LIST1) == window->height() - window->controlY(LIST1) - 1,
                "the list gets its height back");
        require(next.kind == rt::EventKind::NewSelection && next.control == LIST1,
                "a match posts a new selection of the tree list");
        require(!data->searchFromFirstRow, "a match ends a search from the first row");
    } else {
        require(boxes.size() == 1, "no match asks once");
        const rt::MessageBoxRequest& box = boxes[0];
        require(box.caption == "Search results", "the box's caption");
        require(box.text == "'" + std::string(data->loc_find.trimmed()) +
                                "' not found.\r\n\r\nContinue search from beginning?",
                "the box's text");
        require(box.buttons == (rt::kButtonYes | rt::kButtonNo), "Yes and No are offered");
        require(box.icon == rt::Icon::Question, "the box asks a question");
        if (answer == Answer::Yes) {
            require(window->selected(LIST1) == 1, "Yes goes back to the first row");
            require(data->searchFromFirstRow, "Yes searches again from the first row");
            require(next.kind == rt::EventKind::Accepted && next.control == LOC_FIND,
                    "Yes posts the search again");
        } else {
            // A box that fails or gets a wrong button counts as No: the
            // search must never loop on its own.
            require(window->selected(LIST1) == selected, "No leaves the selection");
            require(!data->searchFromFirstRow, "No does not search again");
            require(next.kind == rt::EventKind::CloseWindow, "No posts nothing");
        }
    }

    window->close();
    backend.reset();
    return 0;
}
