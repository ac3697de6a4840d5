/*
 * Shows and edits the security of one procedure: whether it is secured, and which setting each
 * control has for each user group. The constructor copies what it needs from the caller's queues,
 * load reads the stored definition, and run handles events until the window closes. stored_ holds
 * the settings as read and edited_ only those that now differ, both keyed by group and folded
 * control name, so edits survive a move between groups and save sends them together. Refreshing
 * runs one way: changeSetting calls showGroup, which rebuilds the controls and calls showSetting
 * for the drop list.
 */
#include "DefinitionWindow.h"

#include "CallerCaptions.h"
#include "Names.h"
#include "RowText.h"
#include "runtime/MessageBox.h"

namespace koblib {
namespace {

// Narrower than its list, so that a row fits beside the frame and a
// vertical scroll bar without a horizontal one.
constexpr const char* kTextList = "272L(2)|M";
constexpr const char* kDash = " \x97 ";  // an em dash in Windows-1252

// What a person reads for each setting, in the order of kControlSettings.
std::string_view labelOf(ControlSetting setting) {
    switch (setting) {
        case ControlSetting::Unrestricted:
            return "Sin restricci\xF3n";
        case ControlSetting::Hidden:
            return "Oculto";
        case ControlSetting::Disabled:
            return "Deshabilitado";
        case ControlSetting::DisabledOnTwo:
            return "Deshabilitado al modificar";
    }
    return "";
}

rt::WindowLayout layoutFor(std::string_view procedure, std::string_view application) {
    using K = rt::ControlKind;
    using W = DefinitionWindow;
    rt::WindowLayout layout;
    layout.width = 300;
    layout.height = 292;
    layout.title = "Seguridad de " + std::string(procedure);
    auto secured = rt::control(W::kSecured, "?SEGURIDAD", K::CheckBox, 0, 8, 22, 284, 10,
                               "&Seguridad definida para el procedimiento");
    auto groups = rt::control(W::kGroups, "?GRUPOS", K::List, 0, 8, 50, 284, 52);
    groups.accessibleName = "Grupos de usuarios";
    groups.format = kTextList;
    auto controls = rt::control(W::kControls, "?CONTROLES", K::List, 0, 8, 118, 284, 60);
    controls.accessibleName = "Controles del grupo";
    controls.format = kTextList;
    auto setting = rt::control(W::kSetting, "?AJUSTE", K::DropList, 0, 8, 194, 160, 10);
    setting.accessibleName = "Seguridad del control elegido";
    setting.format = "160L(2)|M";
    // One row for each of the four settings in kControlSettings.
    setting.dropRows = 4;
    auto fields = rt::control(W::kFields, "?CAMPOS", K::List, 0, 8, 222, 284, 30);
    fields.accessibleName = "Campos";
    fields.format = kTextList;
    layout.controls = {
        rt::control(W::kProcedure, "?PROCEDIMIENTO", K::Prompt, 0, 8, 8, 284, 10,
                    "Procedimiento: " + std::string(procedure) +
                        "   Aplicaci\xF3n: " + std::string(rt::rtrim(application))),
        std::move(secured),
        rt::control(W::kGroupsCaption, "?GRUPOS:PROMPT", K::Prompt, 0, 8, 38, 284, 10,
                    "Grupos de usuarios"),
        std::move(groups),
        rt::control(W::kControlsCaption, "?CONTROLES:PROMPT", K::Prompt, 0, 8, 106, 284, 10,
                    "Controles del grupo"),
        std::move(controls),
        rt::control(W::kSettingCaption, "?AJUSTE:PROMPT", K::Prompt, 0, 8, 182, 284, 10,
                    "Seguridad del control elegido"),
        std::move(setting),
        rt::control(W::kFieldsCaption, "?CAMPOS:PROMPT", K::Prompt, 0, 8, 210, 284, 10, "Campos"),
        std::move(fields),
        rt::control(W::kMessage, "?MENSAJE", K::Prompt, 0, 8, 256, 284, 10),
        rt::control(W::kSave, "?GUARDAR", K::Button, 0, 196, 272, 46, 14, "&Guardar"),
        rt::control(W::kCancel, "?CANCELAR", K::Button, 0, 246, 272, 46, 14, "&Cancelar"),
    };
    return layout;
}

// The constructor reads fields by their offset in Record, so it ignores a missing queue or one
// with another record size, and the matching list stays empty.
template <class Record>
bool holds(const rt::QueueBase* queue) {
    return queue && queue->recordSize() == sizeof(Record);
}

// The view points into the row itself, with trailing blanks cut, so it lasts only as long as the
// row's bytes; the constructor copies it before going on to the next row.
std::string_view fieldText(const std::byte* row, std::size_t offset, std::size_t width) {
    return rt::rtrim({reinterpret_cast<const char*>(row) + offset, width});
}

}  // namespace

DefinitionWindow::DefinitionWindow(Security& security, std::string_view procedure,
                                   std::string_view application, const rt::QueueBase* controls,
                                   const rt::QueueBase* fields)
    : security_(security),
      procedure_(procedure),
      application_(application),
      window_(layoutFor(procedure, application)) {
    // Queue rows count from 1. controlNames_ keeps the caller's order, which captions_ and the
    // rows of the control list share, so one row number finds all three.
    if (holds<KobControlRecord>(controls))
        for (int n = 1; n <= controls->count(); ++n)
            controlNames_.emplace_back(fieldText(controls->rowBytes(n),
                                                 offsetof(KobControlRecord, NOMBRECONTROL),
                                                 sizeof(KobControlRecord::NOMBRECONTROL)));
    // The caller is the top window of this thread until this one opens.
    captions_ = callerCaptions(rt::topWindow(), controlNames_);
    // Fields are only for reading: each row becomes the name with its file in parentheses, and
    // neither load nor save uses them.
    if (holds<KobFieldRecord>(fields))
        for (int n = 1; n <= fields->count(); ++n) {
            const auto* row = fields->rowBytes(n);
            const auto name = fieldText(row, offsetof(KobFieldRecord, NOMBRECAMPO),
                                        sizeof(KobFieldRecord::NOMBRECAMPO));
            const auto file =
                fieldText(row, offsetof(KobFieldRecord, ARCHIVO), sizeof(KobFieldRecord::ARCHIVO));
            setText(fields_.buffer().text, std::string(name) + " (" + std::string(file) + ")");
            fields_.append();
        }
    // Filled in the order of kControlSettings, so row n of the drop list is kControlSettings[n -
    // 1]; showSetting and changeSetting depend on that.
    for (const auto setting : kControlSettings) {
        setText(settings_.buffer().text, labelOf(setting));
        settings_.append();
    }
    // The check box works on secured_ directly, which is why save reads that byte and does not ask
    // the control.
    window_.bindByte(kSecured, &secured_);
    window_.bindQueue(kGroups, groups_, sizeof(TextRow::text));
    window_.bindQueue(kControls, controls_, sizeof(TextRow::text));
    window_.bindQueue(kSetting, settings_, sizeof(TextRow::text));
    window_.bindQueue(kFields, fields_, sizeof(TextRow::text));
    // The fields queue is only shown when the caller handed fields over.
    window_.setControlHidden(kFieldsCaption, fields_.count() == 0);
    window_.setControlHidden(kFields, fields_.count() == 0);
}

void DefinitionWindow::say(std::string_view message) {
    window_.setControlText(kMessage, message);
}

void DefinitionWindow::load() {
    const auto definition = security_.definition(procedure_, application_);
    if (!definition.ok()) {
        say("No se puede usar el almac\xE9n de seguridad: " +
            rt::fromUtf8(definition.failure().reason));
        // Cancel stays enabled, so the person can still leave. The return below skips showGroup,
        // so the control list stays empty.
        for (int c : {kSecured, kGroups, kControls, kSetting, kSave})
            window_.setControlDisabled(c, true);
        return;
    }
    const Definition& d = definition.value();
    usable_ = !d.readOnly;
    // Kept apart from secured_, which the check box changes, so that save can tell whether the two
    // differ.
    storedSecured_ = d.secured;
    secured_ = d.secured ? 1 : 0;
    // Names are folded for the key, so a stored rule finds the caller's control whatever the case
    // of either. Of rules that share a key, the last one counts.
    for (const auto& rule : d.rules)
        stored_[{rule.group, nameKey(rule.control)}] = koblib::settingOf(rule.setting);
    for (const auto& group : d.groups) {
        groupCodes_.push_back(group.code);
        setText(groups_.buffer().text,
                group.description.empty() ? group.code : group.code + kDash + group.description);
        groups_.append();
    }
    if (d.readOnly)
        say("El almac\xE9n de seguridad solo se puede leer: no se puede guardar ning\xFAn cambio.");
    else if (groupCodes_.empty())
        say("El almac\xE9n no tiene grupos de usuarios; cr\xE9"
            "elos con koblib-admin.");
    // The group and control lists stay enabled, so a read-only definition can still be looked
    // through.
    if (d.readOnly)
        for (int c : {kSecured, kSetting, kSave}) window_.setControlDisabled(c, true);
    // showGroup takes the group from the window, so one has to be selected before it runs.
    if (!groupCodes_.empty()) window_.select(kGroups, 1);
    if (!controlNames_.empty()) window_.select(kControls, 1);
    showGroup();
}

// An empty code means that no group is selected; the lists then show no restriction and
// changeSetting does nothing.
std::string DefinitionWindow::currentGroup() const {
    const int row = window_.selected(kGroups);
    return row >= 1 && row <= static_cast<int>(groupCodes_.size())
               ? groupCodes_[static_cast<std::size_t>(row - 1)]
               : std::string();
}

// An unsaved edit hides the stored setting, and a key in neither map is unrestricted. With Hidden
// stored and Disabled edited, the answer is Disabled.
ControlSetting DefinitionWindow::settingOf(const RuleKey& key) const {
    if (auto it = edited_.find(key); it != edited_.end()) return it->second;
    if (auto it = stored_.find(key); it != stored_.end()) return it->second;
    return ControlSetting::Unrestricted;
}

void DefinitionWindow::showGroup() {
    const std::string group = currentGroup();
    controls_.empty();
    // A control ?BORRAR with the caption Borrar, newly set to hidden, gives the name, the caption
    // in quotes, a dash, then "Oculto  (cambiado)".
    for (std::size_t n = 0; n < controlNames_.size(); ++n) {
        const std::string& name = controlNames_[n];
        const RuleKey key{group, nameKey(name)};
        // A dash, not padding: the person's font need not be fixed-width.
        std::string text =
            name + (captions_[n].empty() ? "" : " \"" + captions_[n] + "\"") + kDash +
            std::string(labelOf(group.empty() ? ControlSetting::Unrestricted : settingOf(key)));
        // Being in edited_ is enough for the mark, since changeSetting drops an entry that returns
        // to its stored value.
        if (edited_.count(key)) text += "  (cambiado)";
        setText(controls_.buffer().text, text);
        controls_.append();
    }
    showSetting();
}

void DefinitionWindow::showSetting() {
    // Has to be read before kSetting is selected below, after which the person's place would be
    // lost.
    const int focus = window_.focus();
    const int row = window_.selected(kControls);
    const std::string group = currentGroup();
    const bool chosen = !group.empty() && row >= 1 && row <= controlCount();
    window_.setControlDisabled(kSetting, !chosen || !usable_);
    // 0 selects no row. Otherwise shown is one more than the index, so Disabled, at index 2,
    // selects row 3.
    int shown = 0;
    if (chosen) {
        const auto setting =
            settingOf({group, nameKey(controlNames_[static_cast<std::size_t>(row - 1)])});
        for (std::size_t n = 0; n < std::size(kControlSettings); ++n)
            if (kControlSettings[n] == setting) shown = static_cast<int>(n) + 1;
    }
    window_.select(kSetting, shown);
    // Selecting moves the focus; the person's stays where it was.
    if (focus != 0 && focus != kSetting) window_.select(focus, window_.selected(focus));
}

void DefinitionWindow::changeSetting(int row) {
    const int control = window_.selected(kControls);
    const std::string group = currentGroup();
    // Both row numbers are checked here because they become indexes, less one, in the lines that
    // follow.
    if (!usable_ || group.empty() || control < 1 || control > controlCount() || row < 1 ||
        row > static_cast<int>(std::size(kControlSettings)))
        return;
    const RuleKey key{group, nameKey(controlNames_[static_cast<std::size_t>(control - 1)])};
    const ControlSetting chosen = kControlSettings[row - 1];
    const auto stored = stored_.find(key);
    const ControlSetting before =
        stored == stored_.end() ? ControlSetting::Unrestricted : stored->second;
    // Only real differences stay in edited_. With Hidden stored, choosing Disabled adds an entry
    // and choosing Hidden again removes it, so save has nothing to send for that control.
    if (chosen == before)
        edited_.erase(key);
    else
        edited_[key] = chosen;
    // Rebuilds the list so that the row's label and mark follow the change.
    showGroup();
}

// True means the window may close, either because the store took the changes or because there were
// none.
bool DefinitionWindow::save() {
    if (!usable_) return false;
    std::vector<ControlChange> changes;
    // edited_ covers every group with unsaved changes, not only the selected one.
    for (const auto& [key, setting] : edited_) {
        // The name as the caller handed it over is the one stored.
        for (const auto& name : controlNames_)
            if (nameKey(name) == key.second) {
                changes.push_back({key.first, name, setting});
                // One change for each key: if two of the caller's names differ only in case, the
                // first spelling is used.
                break;
            }
    }
    const bool secured = secured_ != 0;
    // The check box counts as a change by itself, even when no control was edited.
    if (changes.empty() && secured == storedSecured_) return true;
    const auto saved = security_.saveDefinition(procedure_, application_, secured, changes);
    if (saved.ok()) return true;
    // A failure leaves edited_ and secured_ as they are, so the person can try again.
    rt::messageBox(&window_, "No se guard\xF3 nada.|" + rt::fromUtf8(saved.failure().reason),
                   "Seguridad de " + procedure_, rt::Icon::Hand, rt::kButtonOk, rt::kButtonOk);
    return false;
}

void DefinitionWindow::run() {
    // Loading comes first so that the window opens with its lists filled or with the reason they
    // are not.
    load();
    // Modal to the caller's window: the top window of this thread.
    window_.open(rt::topWindow());
    for (;;) {
        const rt::Event event = window_.waitEvent();
        if (event.kind == rt::EventKind::CloseWindow) break;
        // The lists and the drop list respond to a new selection as well as to Accepted; the two
        // buttons ask for Accepted alone.
        if (event.kind != rt::EventKind::Accepted && event.kind != rt::EventKind::NewSelection)
            continue;
        // Cancel, like closing the window, drops unsaved edits without asking.
        if (event.control == kCancel && event.kind == rt::EventKind::Accepted) break;
        if (event.control == kSave && event.kind == rt::EventKind::Accepted) {
            // A failed save keeps the loop running, with the window open and the edits in place.
            if (save()) break;
        } else if (event.control == kGroups) {
            showGroup();
        } else if (event.control == kControls) {
            showSetting();
        } else if (event.control == kSetting) {
            // An event that repeats the setting already shown leaves edited_ as it was.
            changeSetting(window_.selected(kSetting));
        }
    }
    window_.close();
}

}  // namespace koblib
