// The control-security rules on any answer bytes: LEERSPR and LEERSCC answer
// through the recording fakes with whatever the input holds, for any request
// the window may run with. Whatever comes back, the five guarded names go to
// the controls queue, nothing but a guarded control changes, and a control
// is hidden only for "1" without "D"/"d", disabled only for "1D"/"1d" or for
// "2" with request 2 and a second character that is not a blank.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "ControlSecurity.h"
#include "FuzzSupport.h"
#include "ProcedureData.h"
#include "TreeWindow.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "testing/Fakes.h"
#include "tezra_protocol.h"

namespace {

using fuzz::require;

struct Guarded {
    const char* name;
    int control;
};
constexpr Guarded kGuarded[] = {
    {"?loc:find", LOC_FIND}, {"?Button7", BUTTON7}, {"?Button8", BUTTON8},
    {"?Button3", BUTTON3},   {"?Button4", BUTTON4},
};
constexpr int kLastControl = BUTTON4;

// A text answer as KOBLIB's interface carries it: at most 16 bytes.
std::string carried(const std::string& answer) {
    return answer.substr(0, 16);
}

char character(const std::string& answer, std::size_t position) {
    const std::string a = carried(answer);
    return position <= a.size() ? a[position - 1] : ' ';
}

void setText(int global, std::string_view text) {
    KVOR_SetText(global, text.data(), text.size());
}

int countOf(const std::string& prefix) {
    const auto lines = fakes::calls().lines();
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    fakes::reset();
    setText(KOB_APLICACION, "APP");
    setText(KOB_GRUPO, "G1");
    setText(KOB_USUARIO, "usuario");

    auto& answers = fakes::koblibAnswers();
    const auto request = in.ConsumeIntegral<std::uint8_t>();
    answers.procedureSecurity = in.ConsumeRandomLengthString(20);
    for (const auto& g : kGuarded)
        answers.controlSecurityFor[g.name] = in.ConsumeRandomLengthString(20);

    auto data = std::make_unique<ProcedureData>();
    auto window = CreateTreeWindow(*data);
    bool hiddenBefore[kLastControl + 1], disabledBefore[kLastControl + 1];
    for (int c = 1; c <= kLastControl; ++c) {
        hiddenBefore[c] = window->controlHidden(c);
        disabledBefore[c] = window->controlDisabled(c);
    }

    ApplyControlSecurity(*data, request);

    require(data->KOBQUEUECTL.count() == 5, "five guarded names, whatever the answers");
    for (int n = 1; n <= 5; ++n)
        require(data->KOBQUEUECTL.row(n).NOMBRECONTROL == kGuarded[n - 1].name,
                "the guarded names in their order");

    const bool defined = character(answers.procedureSecurity, 1) == '1';
    require(countOf("LEERSCC ") == (defined ? 5 : 0),
            "each guarded control is asked for when security is defined, and only then");
    for (int c = 1; c <= kLastControl; ++c) {
        bool hide = false, disable = false;
        for (const auto& g : kGuarded) {
            if (g.control != c || !defined) continue;
            const std::string& answer = answers.controlSecurityFor[g.name];
            const char noejec = character(answer, 1), ver = character(answer, 2);
            const bool byD = ver == 'D' || ver == 'd';
            hide = noejec == '1' && !byD;
            disable = (noejec == '1' && byD) || (noejec == '2' && request == 2 && ver != ' ');
        }
        require(window->controlHidden(c) == (hiddenBefore[c] || hide),
                "a control is hidden by its own answer only");
        require(window->controlDisabled(c) == (disabledBefore[c] || disable),
                "a control is disabled by its own answer only");
    }
    return 0;
}
