/*
 * Fills the mouse page's key descriptions and keeps the texts they show. Update walks the keys up
 * to the lower of the device's key count and kMouseKeyNumbers. For each key with a button, it sets
 * the tooltip to the key's translated name, caches the assignment's display text in texts_, and
 * writes the name and the text into a row of the key-info list, creating rows when they are
 * needed. AssignmentText answers from that cache. UpdateLogo builds logoText_ from the light mode
 * it is given.
 */
#include "devices/MouseKeyInfo.h"

#include <memory>

#include "device/MouseKeys.h"
#include "devices/USBDevice.h"
#include "panels/KeyButtons.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/PaintManager.h"

namespace {

// Copies every attribute of the named skin style onto the control; with no paint manager or no
// such style, the control is left as it is.
void ApplyStyle(ui::Control& control, const char* style) {
    ui::PaintManager* manager = control.GetManager();
    const ui::AttributeList* attributes = manager != nullptr ? manager->GetStyle(style) : nullptr;
    if (attributes == nullptr) {
        return;
    }
    for (const auto& [name, value] : *attributes) {
        control.SetAttribute(name, value);
    }
}

// The style is applied to the control as it sits in the row after Add, not to the label before it
// is added.
ui::Control* AddLabel(ui::Container& row, const char* name, int width, const char* style) {
    auto label = std::make_unique<ui::Label>();
    label->SetName(name);
    label->SetFixedWidth(width);
    label->SetMouseEnabled(false);
    ui::Control* added = row.Add(std::move(label));
    ApplyStyle(*added, style);
    return added;
}

// Row k of the list, made (hidden and disabled, like every row not in use) when it is not there yet.
ui::Container* Row(ui::List& list, int k) {
    // Appends rows until index k exists; for example, k = 3 on an empty list adds four rows. Label
    // 0 of each row is the name and label 1 is the value, which is the order Update reads through
    // GetItemAt.
    while (list.GetCount() <= k) {
        auto row = std::make_unique<ui::ListContainerElement>();
        row->SetFixedHeight(MouseKeyInfo::kRowHeight);
        row->SetVisible(false);
        row->SetEnabled(false);
        auto* added = static_cast<ui::Container*>(list.Add(std::move(row)));
        AddLabel(*added, "keyinfo_name", MouseKeyInfo::kNameWidth, MouseKeyInfo::kNameStyle);
        ui::Control* value =
            AddLabel(*added, "keyinfo_value", MouseKeyInfo::kValueWidth, MouseKeyInfo::kValueStyle);
        value->SetAttribute("endellipsis", "true");
    }
    // Null when the item at k is not a container.
    return dynamic_cast<ui::Container*>(list.GetItemAt(k));
}

}  // namespace

void MouseKeyInfo::Update(CHalvenorUSBDevice& device, const std::vector<KeyAssignment>& keys,
                          const std::vector<std::string>& macroNames, const keycodes::Translate& translate) {
    auto* list = dynamic_cast<ui::List*>(device.FindSubControl(kListName));
    // A negative key count gives zero, so texts_ is emptied and nothing is drawn.
    const int count = std::min<int>(device.GetKeyCount(), static_cast<int>(kMouseKeyNumbers));
    // Resizing keeps the texts of keys that remain, and new entries start empty.
    texts_.resize(static_cast<size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        CDeviceKeyButtonUI* button = device.GetKeyButton(k);
        // A key without a button gets no text and no row, and its entry in texts_ stays as it was.
        if (button == nullptr) {
            continue;
        }
        const std::string_view nameId = MouseKeyTable()[static_cast<size_t>(k)].nameId;
        // An empty name id gives an empty name without calling translate.
        const std::string name = nameId.empty() ? std::string() : translate(nameId);
        button->SetToolTip(name);
        if (static_cast<size_t>(k) < keys.size()) {
            const auto& a = keys[static_cast<size_t>(k)].assignment;
            // No name: the key keeps what it showed.
            if (auto display = keycodes::KeyCodeDisplayName(KeyCode{a[0], a[1], a[2]}, macroNames, translate,
                                                            keycodes::KeyNameRules::Mouse)) {
                texts_[static_cast<size_t>(k)] = display->text;
            }
        }
        // Texts are still cached when the page has no list.
        if (list == nullptr) {
            continue;
        }
        ui::Container* row = Row(*list, k);
        if (row == nullptr) {
            continue;
        }
        row->GetItemAt(0)->SetText(name);
        row->GetItemAt(1)->SetText(texts_[static_cast<size_t>(k)]);
        // Rows are created hidden and disabled, so a row is shown only once it has been filled.
        row->SetVisible(true);
        row->SetEnabled(true);
    }
}

// A static empty string gives out-of-range keys a reference that stays valid after the call.
const std::string& MouseKeyInfo::AssignmentText(int key) const {
    static const std::string kNone;
    return key >= 0 && static_cast<size_t>(key) < texts_.size() ? texts_[static_cast<size_t>(key)] : kNone;
}

// Modes 0–11 are built-in and are translated from modeNames. Modes from 12 up are custom and use
// customNames as they are; for example, mode 14 uses customNames[2]. Any other mode leaves the
// mode name empty. The two translated texts are joined by a newline, and the mode name is appended
// with no separator.
void MouseKeyInfo::UpdateLogo(CHalvenorUSBDevice& device, int mode, const std::vector<std::string>& modeNames,
                              const std::vector<std::string>& customNames,
                              const keycodes::Translate& translate) {
    std::string modeName;
    if (mode >= 0 && mode < kFirstCustomMode && static_cast<size_t>(mode) < modeNames.size()) {
        modeName = translate(modeNames[static_cast<size_t>(mode)]);
    } else if (mode >= kFirstCustomMode &&
               static_cast<size_t>(mode - kFirstCustomMode) < customNames.size()) {
        modeName = customNames[static_cast<size_t>(mode - kFirstCustomMode)];
    }
    logoText_ = translate(kLightSetTextId) + "\n" + translate(kOverallLightSetTextId) + modeName;
    if (ui::Control* logo = device.FindSubControl("logo")) {
        // The tooltip is the fixed word "Logo" and is not translated.
        logo->SetToolTip("Logo");
    }
}
