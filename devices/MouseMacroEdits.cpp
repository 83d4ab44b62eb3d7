// The mouse's side of the macro editor: the keys that play macros follow the macro list, and the page
// shows how much of the mouse's macro memory the list takes.
#include "devices/MouseDevice.h"
#include "macro/MacroEdits.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"

CMacroControlUI* CHalvenorMouseDevice::MacroPanel() const {
    return dynamic_cast<CMacroControlUI*>(FindControlByClass("MacroControl"));
}

bool CHalvenorMouseDevice::KeysUseMacro(size_t index) const {
    return macro::UsesMacro(keys_, index) ||
           macro::ProfilesUseMacro(UserFolder(), index, GetProfileBaseName());
}

bool CHalvenorMouseDevice::RemoveMacroFromKeys(size_t index) {
    // The other profiles on disk; the shown one from the key list, which may hold edits not yet applied.
    macro::RenumberProfilesAfterRemove(UserFolder(), index, GetProfileBaseName());
    std::vector<KeyAssignment> picked;
    const int selected = GetSelectedKey();
    if (selected >= 0 && static_cast<size_t>(selected) < keys_.size()) {
        picked.push_back(keys_[static_cast<size_t>(selected)]);
        picked.front().assignment = pickedCode_;
        macro::RenumberAfterRemove(picked, index);
        pickedCode_ = picked.front().assignment;
    }
    if (!macro::RenumberAfterRemove(keys_, index)) {
        return false;
    }
    profile_.SetKeyList(keys_);
    SaveProfile();
    return true;
}

void CHalvenorMouseDevice::MacroListChanged() {
    RebuildKeyInfo();
    // The key panel's macro choices were named again: the picked key shows its code among them.
    const int selected = GetSelectedKey();
    CKeySetControlUI* panel = KeySetPanel();
    if (panel != nullptr && selected >= 0 && static_cast<size_t>(selected) < keys_.size()) {
        const KeyAssignment& key = keys_[static_cast<size_t>(selected)];
        panel->SetKeyAssignment(
            {key.assignment[0], key.assignment[1], key.assignment[2]},
            {key.defaultAssignment[0], key.defaultAssignment[1], key.defaultAssignment[2]});
    }
}
