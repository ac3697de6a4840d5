#include "StoreRows.h"

namespace koblib {

std::string settingText(ControlSetting setting) {
    switch (setting) {
        case ControlSetting::Unrestricted:
            return "  ";
        case ControlSetting::Hidden:
            return "1 ";
        case ControlSetting::Disabled:
            return "1D";
        case ControlSetting::DisabledOnTwo:
            return "2X";
    }
    return "  ";
}

ControlSetting settingOf(std::string_view stored) {
    const char noejec = stored.size() > 0 ? stored[0] : ' ';
    const char ver = stored.size() > 1 ? stored[1] : ' ';
    if (noejec == '1')
        return ver == 'D' || ver == 'd' ? ControlSetting::Disabled : ControlSetting::Hidden;
    if (noejec == '2' && ver != ' ') return ControlSetting::DisabledOnTwo;
    return ControlSetting::Unrestricted;
}

std::string_view settingWord(ControlSetting setting) {
    switch (setting) {
        case ControlSetting::Unrestricted:
            return "unrestricted";
        case ControlSetting::Hidden:
            return "hidden";
        case ControlSetting::Disabled:
            return "disabled";
        case ControlSetting::DisabledOnTwo:
            return "request2";
    }
    return "unrestricted";
}

std::optional<ControlSetting> settingFromWord(std::string_view word) {
    for (const auto setting : kControlSettings)
        if (settingWord(setting) == word) return setting;
    return std::nullopt;
}

}  // namespace koblib
