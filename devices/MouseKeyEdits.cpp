// The mouse's key assignments as the user edits them: picked on the picture, edited on the key
// assignment panel, written to the mouse on Apply.
#include "devices/MouseDevice.h"
#include "macro/KeyNames.h"
#include "macro/MacroStore.h"
#include "panels/KeyButtons.h"
#include "panels/KeySetControlUI.h"

namespace {

// Keeps the byte order type, p1, p2; ToBytes below reverses it, so a round trip keeps all three
// bytes.
KeyCode ToCode(const std::array<uint8_t, 3>& bytes) {
    return {bytes[0], bytes[1], bytes[2]};
}

std::array<uint8_t, 3> ToBytes(const KeyCode& code) {
    return {code.type, code.p1, code.p2};
}

}  // namespace

// Null when the page has no "KeySetControl"; every caller checks for that.
CKeySetControlUI* CHalvenorMouseDevice::KeySetPanel() const {
    return dynamic_cast<CKeySetControlUI*>(FindControlByClass("KeySetControl"));
}

// One name per stored macro entry, in the order ReadList gives them; the vector is empty when the
// store has none.
std::vector<std::string> CHalvenorMouseDevice::MacroNames() const {
    std::vector<std::string> names;
    for (const macro::MacroEntry& entry : macro::MacroStore(UserFolder()).ReadList()) {
        names.push_back(entry.name);
    }
    return names;
}

void CHalvenorMouseDevice::ShowKeySetNames(const std::vector<std::string>& macroNames) {
    CKeySetControlUI* panel = KeySetPanel();
    if (panel == nullptr) {
        return;
    }
    const auto translate = [this](std::string_view id) { return Translate(id); };
    panel->SetMacroNames(macroNames);
    // The name function holds its own copy of macroNames, so later changes to the caller's vector
    // do not change what it shows; a code with no display name shows as an empty string.
    panel->SetNames(
        [translate, macroNames](const KeyCode& code) {
            const auto name =
                keycodes::KeyCodeDisplayName(code, macroNames, translate, keycodes::KeyNameRules::Mouse);
            return name ? name->text : std::string();
        },
        translate);
}

// The base class selects first. An index outside keys_, such as -1, hides the panel.
void CHalvenorMouseDevice::SelectKey(int index) {
    CHalvenorUSBDevice::SelectKey(index);
    CKeySetControlUI* panel = KeySetPanel();
    if (panel == nullptr) {
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) {
        panel->ShowKeySetPanel(false);
        return;
    }
    const KeyAssignment& key = keys_[static_cast<size_t>(index)];
    // The assignment at the moment of picking; Cancel restores it, and ShowKeyState compares the
    // current assignment against it.
    pickedCode_ = key.assignment;
    panel->SetKeyAssignment(ToCode(key.assignment), ToCode(key.defaultAssignment));
    panel->ShowKeySetPanel(true);
    ShowKeyState();
}

// The edit goes into keys_ and the profile's key list at once; the mouse only receives it through
// WriteKeyAssignments. Returns false when no selected key is in range.
bool CHalvenorMouseDevice::StoreKeyCode(const std::array<uint8_t, 3>& code) {
    const int index = GetSelectedKey();
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) {
        return false;
    }
    keys_[static_cast<size_t>(index)].assignment = code;
    profile_.SetKeyList(keys_);
    RebuildKeyInfo();
    return true;
}

bool CHalvenorMouseDevice::ApplyKeyAssignment() {
    CKeySetControlUI* panel = KeySetPanel();
    return panel != nullptr && StoreKeyCode(ToBytes(panel->ReadAssignment()));
}

// The panel shows the default first, so the read-back in ApplyKeyAssignment stores the default
// like any other edit.
bool CHalvenorMouseDevice::ShowDefaultKeyAssignment() {
    CKeySetControlUI* panel = KeySetPanel();
    if (panel == nullptr) {
        return false;
    }
    panel->ShowDefaultAssignment();
    return ApplyKeyAssignment();
}

bool CHalvenorMouseDevice::CancelKeyAssignment() {
    CKeySetControlUI* panel = KeySetPanel();
    // The panel is reset only when the picked code could be stored again.
    if (panel == nullptr || !StoreKeyCode(pickedCode_)) {
        return false;
    }
    panel->SetCurrentAssignment(ToCode(pickedCode_));
    panel->ShowCurrentAssignment();
    return true;
}

CHalvenorMouseDevice::KeyWrite CHalvenorMouseDevice::WriteKeyAssignments() {
    // Macros go to the mouse before the key assignments that may play them.
    KeyWrite result{DownloadMacros(), false};
    result.written = DownloadKeyAssignments(0) == 1;
    // The profile is saved whether or not the write succeeded.
    SaveProfile();
    if (result.written) {
        // Only a successful write moves the snapshot, so unwritten marks stay after a failure.
        writtenKeys_ = keys_;
    }
    ShowKeyState();
    return result;
}

void CHalvenorMouseDevice::ShowKeyState() {
    for (size_t k = 0; k < keys_.size(); ++k) {
        if (CDeviceKeyButtonUI* button = GetKeyButton(static_cast<int>(k))) {
            button->SetUnwrittenMark(IsKeyUnwritten(static_cast<int>(k)));
        }
    }
    if (CKeySetControlUI* panel = KeySetPanel()) {
        const int picked = GetSelectedKey();
        const bool changed = picked >= 0 && static_cast<size_t>(picked) < keys_.size() &&
                             keys_[static_cast<size_t>(picked)].assignment != pickedCode_;
        // Every change is kept as it is made: Save waits for a number being typed.
        panel->EnableKeySetButtons(false, changed, HasUnwrittenKeys());
    }
}

bool CHalvenorMouseDevice::IsKeyUnwritten(int key) const {
    if (key < 0 || static_cast<size_t>(key) >= keys_.size()) {
        return false;
    }
    const auto k = static_cast<size_t>(key);
    // A key past the end of writtenKeys_ counts as unwritten, while an index outside keys_ never
    // does.
    return k >= writtenKeys_.size() || keys_[k].assignment != writtenKeys_[k].assignment;
}

bool CHalvenorMouseDevice::HasUnwrittenKeys() const {
    for (size_t k = 0; k < keys_.size(); ++k) {
        if (IsKeyUnwritten(static_cast<int>(k))) {
            return true;
        }
    }
    return false;
}
