/*
 * Turns an alert key of the tree window into work for the security library and settles the level
 * the event ends with. TakeHotKey chooses by key; both routines use the call's ProcedureData, and
 * only the Alt+F12 path can replace the base result.
 */
#include "HotKeys.h"

#include <string>

#include "ProcedureData.h"
#include "classlib/WindowManager.h"
#include "components/Globals.h"
#include "components/Security.h"
#include "runtime/Event.h"
#include "runtime/MessageBox.h"
#include "tezra_protocol.h"

namespace {

using tezra::kMenuProcedure;

void recordMenuProcedure(ProcedureData& data) {
    data.underscoreName.set(kMenuProcedure);
    const std::size_t used = data.underscoreName.trimmed().size();
    // Only the trimmed length is walked, so a name such as "A:B" becomes "A_B"; the unaltered name
    // still goes along as the first argument.
    for (std::size_t i = 0; i < used; ++i)
        if (data.underscoreName.bytes[i] == ':') data.underscoreName.bytes[i] = '_';
    components::recordProcedure(kMenuProcedure, "TEZRA", data.underscoreName.trimmed());
}

std::uint8_t defineSecurity(ProcedureData& data, std::uint8_t baseResult) {
    const std::string caption =
        "TEZRA VERSION " + std::string(components::kobCnfopcion().trimmed());
    const std::string text =
        "Define Seguridad en TEZRA| para el Procedimiento :| ? " + std::string(kMenuProcedure);
    const rt::Button answer =
        rt::messageBox(data.window, text, caption, rt::Icon::Exclamation,
                       rt::kButtonYes | rt::kButtonCancel, rt::kButtonCancel, 2);
    // Any answer but Yes ends the event here, as does a refused KOB045 below; the base result is
    // returned only once the definition has run.
    if (answer != rt::kButtonYes) return level::kNotify;
    components::setKobProceso(kMenuProcedure);
    if (!components::verify("KOB045")) return level::kNotify;
    components::defineSecurity(data.KOBQUEUECTL, data.KOBQUEUECMP);
    return baseResult;
}

}  // namespace

std::uint8_t TakeHotKey(ProcedureData& data, int key, std::uint8_t baseResult) {
    if (key == rt::keys::AltF11) {
        recordMenuProcedure(data);
        return baseResult;
    }
    if (key == rt::keys::AltF12) return defineSecurity(data, baseResult);
    return baseResult;
}
