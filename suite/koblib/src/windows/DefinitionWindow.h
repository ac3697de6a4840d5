#pragma once

// KOB045's window: the security of one procedure in one application. It
// shows whether procedure security is defined (and lets the person switch
// it), the store's user groups and, for the group chosen, every control the
// caller handed over with its setting, which the person may change.
// "&Guardar" writes the switch and the settings changed, as one change, and
// closes; "&Cancelar" or closing the window changes nothing. When the store
// can only be read, or cannot be used, the window says so and cannot save.
//
// It belongs to the thread that makes it; none of its calls may come from
// another thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Security.h"
#include "koblib.h"
#include "runtime/Queue.h"
#include "runtime/Window.h"

namespace koblib {

class DefinitionWindow {
  public:
    enum Control : int {
        kProcedure = 1,
        kSecured = 2,
        kGroupsCaption = 3,
        kGroups = 4,
        kControlsCaption = 5,
        kControls = 6,
        kSettingCaption = 7,
        kSetting = 8,
        kFieldsCaption = 9,
        kFields = 10,
        kMessage = 11,
        kSave = 12,
        kCancel = 13,
    };

    // Copies the rows of both queues (either may be null) without touching
    // their buffers or positions. A queue whose records are not of the
    // expected size is taken as empty.
    DefinitionWindow(Security& security, std::string_view procedure, std::string_view application,
                     const rt::QueueBase* controls, const rt::QueueBase* fields);

    // Reads the store, opens the window over the thread's earlier windows
    // and runs its event loop; returns once it has closed.
    void run();

    int controlCount() const { return static_cast<int>(controlNames_.size()); }
    int fieldCount() const { return fields_.count(); }

  private:
    struct TextRow {
        char text[100];
    };
    // Group code, then the control's key.
    using RuleKey = std::pair<std::string, std::string>;

    void load();
    // Shows the controls of the chosen group and the chosen control's setting.
    void showGroup();
    void showSetting();
    void changeSetting(int row);
    // True when saved (or nothing to save); otherwise it has told the person why.
    bool save();
    ControlSetting settingOf(const RuleKey& key) const;
    std::string currentGroup() const;
    void say(std::string_view message);

    Security& security_;
    const std::string procedure_;
    const std::string application_;
    std::vector<std::string> controlNames_;
    std::vector<std::string> captions_;  // of the caller's controls, by name
    std::vector<std::string> groupCodes_;
    std::map<RuleKey, ControlSetting> stored_;
    std::map<RuleKey, ControlSetting> edited_;
    bool storedSecured_ = false;
    std::uint8_t secured_ = 0;
    bool usable_ = false;

    rt::Queue<TextRow> groups_;
    rt::Queue<TextRow> controls_;
    rt::Queue<TextRow> settings_;
    rt::Queue<TextRow> fields_;
    rt::Window window_;
};

}  // namespace koblib
