/*
 * Rebuilds KOBQUEUECTL with the names of the guarded controls and, if the menu procedure has
 * security defined, asks for each control's two-character answer and disables or hides the control
 * accordingly. Nothing here enables or shows a control again.
 */
#include "ControlSecurity.h"

#include "ProcedureData.h"
#include "components/Security.h"
#include "tezra_protocol.h"

namespace {

struct Guarded {
    const char* name;  // passed and stored exactly so, in this case
    int control;
};

constexpr Guarded kGuarded[] = {
    {"?loc:find", LOC_FIND}, {"?Button7", BUTTON7}, {"?Button8", BUTTON8},
    {"?Button3", BUTTON3},   {"?Button4", BUTTON4},
};

}  // namespace

void ApplyControlSecurity(ProcedureData& data, std::uint8_t request) {
    data.KOBQUEUECTL.empty();
    data.controlSecurity.set(components::procedureSecurity(tezra::kMenuProcedure).substr(0, 1));
    for (const auto& g : kGuarded) {
        data.KOBQUEUECTL.buffer().NOMBRECONTROL.set(g.name);
        data.KOBQUEUECTL.append();
        // The name is queued before this test, so the queue lists every guarded control even when
        // no security is defined.
        if (data.controlSecurity.at(1) != '1') continue;

        // Missing characters count as blanks; extra ones are ignored.
        data.SCC.set(components::controlSecurity(g.name, tezra::kMenuProcedure).substr(0, 2));
        const char noejec = data.SCC.at(1), ver = data.SCC.at(2);
        // 1D disables the control, and 1 with a second character other than D or d hides it. 2S
        // disables it only when request is 2, and 2 with a blank changes nothing.
        if (noejec == '1') {
            if (ver == 'D' || ver == 'd')
                data.window->setControlDisabled(g.control, true);
            else
                data.window->setControlHidden(g.control, true);
        } else if (noejec == '2' && request == 2 && ver != ' ') {
            data.window->setControlDisabled(g.control, true);
        }
    }
}
