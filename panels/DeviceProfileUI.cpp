/*
 * Ties a device page's profile bar to a profiles::ProfileStore that LoadProfileList builds from
 * the device kind and the paths set by SetProfilePaths, so both setters must run before it. Each
 * profile operation first calls Prepare, which moves the store's selection to the row the combo
 * shows, then asks the store to act and, on success, copies the store's entries into the combo
 * rows with MirrorEntries. Selections go through ShowSelection, which also copies the row's text
 * into the name edit. Until LoadProfileList has run, store_ is empty: the store operations return
 * false, FindProfile returns -1 and the current id is empty.
 */
#include "panels/DeviceProfileUI.h"

#include <atomic>

#include "device/DeviceIdentity.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/List.h"

namespace {

// Any kind number other than the keyboard, mouse pad and headset values, including 0 before
// SetDeviceKind, gets the mouse profile kind.
profiles::ProfileKind ProfileKindOf(int deviceKind) {
    switch (static_cast<DeviceKind>(deviceKind)) {
        case DeviceKind::Keyboard:
            return profiles::ProfileKind::Keyboard;
        case DeviceKind::MousePad:
            return profiles::ProfileKind::MousePad;
        case DeviceKind::Headset:
            return profiles::ProfileKind::Headset;
        default:
            return profiles::ProfileKind::Mouse;
    }
}

}  // namespace

void CDeviceProfileUI::DoInit() {
    // Option groups span the window, and every device page has a panel: each panel's tabs get a group
    // of their own, or choosing a tab on one page would clear the tabs of the others.
    static std::atomic<unsigned> panels{0};
    // The counter is static and never reset, so each panel initialised gets a new suffix: a group
    // g becomes g#1 on the first panel and g#2 on the second.
    const std::string suffix = "#" + std::to_string(++panels);
    for (std::string_view name : profiles::kOptionTabs) {
        // Tabs that are not options, or have no group, are left as they are.
        if (auto* tab = dynamic_cast<ui::Option*>(FindSubControl(name));
            tab != nullptr && !tab->GetGroup().empty()) {
            tab->SetGroup(tab->GetGroup() + suffix);
        }
    }
}

// folder_ ends in '/' unless it is empty: "profiles" becomes "profiles/", while "profiles/" and ""
// are kept as given.
void CDeviceProfileUI::SetProfilePaths(std::string profileFolder, std::string defaultDataPath) {
    if (!profileFolder.empty() && profileFolder.back() != '/') {
        profileFolder += '/';
    }
    folder_ = std::move(profileFolder);
    defaultDataPath_ = std::move(defaultDataPath);
}

ui::Combo* CDeviceProfileUI::FindCombo() const {
    return dynamic_cast<ui::Combo*>(FindSubControl("device_profile_combo"));
}

ui::Combo* CDeviceProfileUI::Prepare(bool needSelection) {
    ui::Combo* combo = FindCombo();
    if (combo == nullptr || !store_) {
        return nullptr;
    }
    const int shown = combo->GetCurSel();
    // Only a shown row that differs from the store's selection is pushed to the store; with no row
    // shown (-1) the store keeps its own selection.
    if (shown >= 0 && shown != store_->GetSelectedProfile()) {
        store_->SelectProfile(shown);
    }
    // With needSelection the operation is refused when the combo shows no row, even if the store
    // still has a selection.
    return (needSelection && shown < 0) ? nullptr : combo;
}

// Rows are reused instead of rebuilt: surplus rows go from the end, missing rows are appended with
// height kRowHeight, and every row gets its entry as text and user data. With 3 rows and 5
// entries, rows 0-2 are relabelled and two rows added; with 5 rows and 3 entries, rows 4 and 3 are
// removed.
void CDeviceProfileUI::MirrorEntries(ui::Combo& combo) {
    const auto& entries = store_->Entries();
    while (static_cast<size_t>(combo.GetCount()) > entries.size()) {
        combo.Remove(combo.GetItemAt(combo.GetCount() - 1));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        ui::Control* row = combo.GetItemAt(static_cast<int>(i));
        if (row == nullptr) {
            auto label = std::make_unique<ui::ListLabelElement>();
            label->SetFixedHeight(kRowHeight);
            row = combo.Add(std::move(label));
        }
        row->SetText(entries[i]);
        row->SetUserData(entries[i]);
    }
}

void CDeviceProfileUI::ShowSelection(ui::Combo& combo, int index, bool notify) {
    // A negative index or a selection the combo refuses leaves the name edit untouched; notify
    // decides whether the combo reports the selection.
    if (index < 0 || !combo.SelectItem(index, false, notify)) {
        return;
    }
    SetProfileNameEdit(combo.GetItemAt(index)->GetText());
}

void CDeviceProfileUI::ApplyTabVisibility() {
    // The store gives, for its kind, which tabs to show or hide; tabs missing from the layout are
    // skipped.
    for (const auto& change : profiles::TabVisibilityChanges(store_->Kind())) {
        if (ui::Control* tab = FindSubControl(change.tab)) {
            tab->SetVisible(change.visible);
        }
    }
}

void CDeviceProfileUI::LoadProfileList() {
    // Each call builds a new store from the current kind and paths, replacing any earlier one, so
    // changed paths or kind take effect only here.
    store_.emplace(ProfileKindOf(deviceKind_), folder_, defaultDataPath_);
    store_->LoadProfileList();
    ui::Combo* combo = FindCombo();
    if (combo == nullptr) {
        return;
    }
    // Emptying first means no row or text from an earlier list survives the mirroring.
    combo->RemoveAll();
    MirrorEntries(*combo);
    // Filling the list selects the stored profile without notifying the window.
    ShowSelection(*combo, store_->GetSelectedProfile(), false);
    ApplyTabVisibility();
}

void CDeviceProfileUI::SelectProfile(int index, bool notify) {
    ui::Combo* combo = FindCombo();
    // The index is checked against the combo's rows, not against the store's entries.
    if (combo == nullptr || !store_ || index < 0 || index >= combo->GetCount()) {
        return;
    }
    ShowSelection(*combo, index, notify);
    store_->SelectProfile(index);
}

int CDeviceProfileUI::GetSelectedProfile() const {
    const ui::Combo* combo = FindCombo();
    return combo != nullptr ? combo->GetCurSel() : -1;
}

int CDeviceProfileUI::GetProfileCount() const {
    const ui::Combo* combo = FindCombo();
    return combo != nullptr ? combo->GetCount() : 0;
}

const std::string& CDeviceProfileUI::GetCurrentProfileId() const {
    // A static empty string keeps the returned reference valid when there is no store.
    static const std::string kNone;
    return store_ ? store_->GetCurrentProfileId() : kNone;
}

int CDeviceProfileUI::FindProfile(const std::string& id) const {
    return store_ ? store_->FindProfile(id) : -1;
}

std::string CDeviceProfileUI::GetProfileNameEdit() const {
    const ui::Control* edit = FindSubControl("device_profile_name_edit");
    return edit != nullptr ? edit->GetText() : std::string();
}

void CDeviceProfileUI::SetProfileNameEdit(const std::string& text) {
    if (ui::Control* edit = FindSubControl("device_profile_name_edit")) {
        edit->SetText(text);
    }
}

void CDeviceProfileUI::ShowProfileMenu(bool show) {
    ui::Control* menu = FindSubControl("profile_menu_layout");
    // Returning when the menu is already in the wanted state keeps the height change below from
    // being applied twice.
    if (menu == nullptr || menu->IsVisible() == show) {
        return;
    }
    // The menu takes the option tabs' place while it is open, and a bar of fixed height changes by the
    // difference: the page below keeps nearly all its room instead of running under its own controls.
    auto room = [](const ui::Control* control) {
        if (control == nullptr) {
            return 0;
        }
        const ui::Container* parent = control->GetParent();
        return control->GetFixedHeight() + control->GetPadding().top + control->GetPadding().bottom +
               (parent != nullptr ? parent->GetChildPadding() : 0);
    };
    ui::Control* tabs = FindSubControl("device_option_tab_bar");
    // Measured before the visibility changes, from fixed heights only, so it is the same for
    // showing and hiding.
    const int growth = room(menu) - room(tabs);
    menu->SetVisible(show);
    if (tabs != nullptr) {
        tabs->SetVisible(!show);
    }
    // Only a bar and a menu that both have fixed heights are resized; showing adds growth and
    // hiding takes the same amount away, so show then hide restores the height.
    if (GetFixedHeight() > 0 && menu->GetFixedHeight() > 0) {
        SetFixedHeight(GetFixedHeight() + (show ? growth : -growth));
    }
}

bool CDeviceProfileUI::IsProfileMenuVisible() const {
    const ui::Control* menu = FindSubControl("profile_menu_layout");
    return menu != nullptr && menu->IsVisible();
}

bool CDeviceProfileUI::AddProfile() {
    // Adding and importing need no selected row, unlike delete, copy, rename, export and reset.
    ui::Combo* combo = Prepare(false);
    if (combo == nullptr || !store_->AddProfile()) {
        return false;
    }
    MirrorEntries(*combo);
    return true;
}

bool CDeviceProfileUI::DeleteProfile() {
    ui::Combo* combo = Prepare(true);
    if (combo == nullptr || !store_->DeleteProfile()) {
        return false;
    }
    // The deleted row goes itself, so its neighbour's selection below is a change the window hears of.
    combo->Remove(combo->GetItemAt(combo->GetCurSel()));
    MirrorEntries(*combo);
    // The store's new selection is shown with notification, unlike the silent selection in
    // LoadProfileList.
    ShowSelection(*combo, store_->GetSelectedProfile(), true);
    return true;
}

bool CDeviceProfileUI::CopyProfile() {
    ui::Combo* combo = Prepare(true);
    if (combo == nullptr || !store_->CopyProfile()) {
        return false;
    }
    MirrorEntries(*combo);
    return true;
}

bool CDeviceProfileUI::RenameProfile(const std::string& name) {
    ui::Combo* combo = Prepare(true);
    if (combo == nullptr || !store_->RenameProfile(name)) {
        return false;
    }
    MirrorEntries(*combo);
    // The edit is set from the given name, since ShowSelection is not called here.
    SetProfileNameEdit(name);
    combo->Invalidate();  // the combo shows the selected row's text
    return true;
}

bool CDeviceProfileUI::ImportProfile(const std::string& path) {
    ui::Combo* combo = Prepare(false);
    if (combo == nullptr || !store_->ImportProfile(path)) {
        return false;
    }
    MirrorEntries(*combo);
    return true;
}

bool CDeviceProfileUI::ExportProfile(const std::string& path) {
    // Export and reset change no entry, so the combo is not refreshed.
    return Prepare(true) != nullptr && store_->ExportProfile(path);
}

bool CDeviceProfileUI::ResetProfile() {
    return Prepare(true) != nullptr && store_->ResetProfile();
}

std::string CDeviceProfileUI::GetLastError() const {
    return store_ ? store_->LastError() : std::string("the profile list is not loaded");
}

bool CDeviceProfileUI::SelectTab(int index) {
    // Indexes are bounded by the size of profiles::kOptionTabs.
    if (index < 0 || static_cast<size_t>(index) >= profiles::kOptionTabs.size()) {
        return false;
    }
    for (size_t i = 0; i < profiles::kOptionTabs.size(); ++i) {
        if (auto* tab = dynamic_cast<ui::Option*>(FindSubControl(profiles::kOptionTabs[i]))) {
            // Tabs not found, or not options, are skipped; the others change without
            // notifications.
            tab->Selected(i == static_cast<size_t>(index), false);
        }
    }
    // Without a loaded list the tabs still change, but no store records the tab.
    if (store_) {
        store_->SelectTab(index);
    }
    return true;
}
