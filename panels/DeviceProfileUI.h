#pragma once

#include <optional>
#include <string>

#include "profiles/ProfileStore.h"
#include "ui/Container.h"

namespace ui {
class Combo;
}

// The profile bar of a device page: the profile combo "device_profile_combo", the name edit
// "device_profile_name_edit", the collapsible "profile_menu_layout" with the profile buttons, and the
// device page's option tabs. The profile store decides; this panel shows what it decided. The window
// routes the user's clicks here; the panel itself reacts to none.
//
// Every operation that reads the combo does nothing while the combo is missing from the layout.
class CDeviceProfileUI : public ui::HorizontalLayout {
  public:
    // Built by the window's builder callback for the element "DeviceProfileUI".
    static constexpr const char* kLayout = "XML\\CustomControlXML\\DeviceProfile.xml";
    static constexpr int kRowHeight = 30;

    std::string_view GetClass() const override { return "DeviceProfile"; }

    // The DeviceKind number of the owning device (1 keyboard, 2 and 6 mouse, 3 mouse pad, 7 headset).
    void SetDeviceKind(int kind) { deviceKind_ = kind; }
    int GetDeviceKind() const { return deviceKind_; }
    void SetProfilePaths(std::string profileFolder, std::string defaultDataPath);
    const std::string& GetProfileFolder() const { return folder_; }

    // Reads (or creates) the list, fills the combo, selects the stored profile and shows the tabs of
    // the device kind.
    void LoadProfileList();
    // Selects a row (notify: "itemselect" from the combo) and records it as the current profile.
    void SelectProfile(int index, bool notify);
    int GetSelectedProfile() const;  // -1: none, or no combo
    int GetProfileCount() const;     // the combo's rows; 0 without a combo
    const std::string& GetCurrentProfileId() const;
    // The row of the profile with this id; -1 when the list has none.
    int FindProfile(const std::string& id) const;

    std::string GetProfileNameEdit() const;
    void SetProfileNameEdit(const std::string& text);
    // While the menu shows, it takes the option tabs' place and the bar grows by the difference.
    void ShowProfileMenu(bool show);
    bool IsProfileMenuVisible() const;

    // Each returns true when the store changed; a refusal (the 50-profile limit, the last profile, a
    // name taken, a file that is no profile) or a failed write changes nothing and returns false.
    bool AddProfile();
    // The row before the deleted one is selected with "itemselect", so the window switches the device
    // away from the profile that is gone.
    bool DeleteProfile();
    bool CopyProfile();
    bool RenameProfile(const std::string& name);
    bool ImportProfile(const std::string& path);
    bool ExportProfile(const std::string& path);
    bool ResetProfile();
    // The store's reason for the last refusal.
    std::string GetLastError() const;

    // Selects option tab 0-7 and unselects the others, without notifications; false for other indexes.
    bool SelectTab(int index);

    void DoInit() override;

  private:
    ui::Combo* FindCombo() const;
    // The combo, with the store acting on the row the combo shows (the window hands a user's pick to
    // SelectProfile only after a delay); null when the combo or the store is missing, or when
    // `needSelection` and no row is selected.
    ui::Combo* Prepare(bool needSelection);
    void MirrorEntries(ui::Combo& combo);
    void ShowSelection(ui::Combo& combo, int index, bool notify);
    void ApplyTabVisibility();

    int deviceKind_ = 0;
    std::string folder_;
    std::string defaultDataPath_;
    std::optional<profiles::ProfileStore> store_;
};
