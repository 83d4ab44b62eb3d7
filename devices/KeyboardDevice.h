#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/KeyboardRecords.h"
#include "devices/USBDevice.h"
#include "platform/KeyRepeat.h"
#include "profiles/LightNames.h"
#include "profiles/ProfileData.h"

namespace lighting {
class KeyboardLighting;
}

// The keyboard profile, also taking a whole section as restoring the defaults does.
class CKeyboardProfile : public CKeyboardProfiledata {
  public:
    void ReplaceSection(const Json::Value& section) { m_section = section; }
};

// The keyboard (kind 1): its 126-position picture mapped onto its key slots, its settings record (that
// of the record the keyboard has active), its system settings and its key reports, which the picture's
// lighting reacts to. Nothing of the lighting is streamed: the keyboard plays its own effects from the
// settings record, and the program shows them on the picture.
class CHalvenorKeyboardDevice : public CHalvenorUSBDevice {
  public:
    // The function page shown first: the system page.
    static constexpr int kFirstFunctionPage = 4;
    static constexpr int kFnPosition = 110;

    explicit CHalvenorKeyboardDevice(std::shared_ptr<IHidBus> bus = nullptr);
    ~CHalvenorKeyboardDevice() override;

    std::string_view GetClass() const override { return "HalvenorKeyboardDevice"; }

    // Where the repeat delay and rate also take effect while the keyboard is connected (null: stored only).
    void SetKeyRepeatTarget(platform::IKeyRepeat* target) { repeatTarget_ = target; }

    // ---- the device object's operations
    void BuildPanels();
    void OnConnected() override;
    void ReloadFromDevice() override;
    void LoadProfile() override;
    void RefreshPanels() override;
    void ApplyLightSettings() override;
    void RepairKeyAssignments() override;
    void RestoreDefaults() override;
    int DownloadKeyTable(int bank, const std::vector<KeyAssignment>& keys) override;
    int DownloadKeyAssignments(int bank) override;
    // 0 sent or nothing to send; -1 not sent; k > 0 too large by k - 1 whole events.
    int DownloadMacros() override;
    // Writes the settings record of the record the keyboard has active; the arguments are not used.
    int DownloadSettings(int profile = 0, int activeProfile = 0, int a = 0, int b = 0, int c = 0) override;
    void SetFunctionPage(int type) override;
    void BuildProfilePaths() override;
    std::string GetProfileName() const override { return GetProfileBaseName(); }
    void SaveProfile() override;
    // The keyboard is gone: the desktop's key repeat comes back.
    void Disconnected();

    // ---- user changes on the system page, each saved at once; all but the repeat values also written
    bool ApplyPollingRate(int value);
    bool ApplyFlag(const std::string& option, bool on);
    void ApplyRepeatDelay(int value);
    void ApplyRepeatRate(int value);
    // The defaults' repeat values, as "reset_repeat_btn" brings them back.
    void ResetRepeat();
    // What the lighting panel shows becomes the light setting (picture at once; with `keep` also the
    // profile and the keyboard). False when the keyboard did not take the record.
    bool ApplyLightPanel(bool keep);
    // Picking a profile: the whole profile becomes current and goes to the keyboard.
    struct ProfileDownloads {
        int macros = 0;
        int keys = 0;
    };
    ProfileDownloads ApplyProfile(const std::string& profileId);

    // ---- state, for the window and the tests
    const keyboard::KeyMap& KeyMap() const { return keyMap_; }
    const keyboard::SystemSettings& System() const { return system_; }
    const std::vector<KeyAssignment>& Keys() const { return keys_; }
    CKeyboardProfile& Profile() { return profile_; }
    lighting::KeyboardLighting& KeyboardLights() const;
    int ActiveRecord() const { return activeRecord_; }
    bool SettingsWritten() const { return settingsWritten_; }

  protected:
    uint32_t ReloadDelayMs() const override { return 100; }
    void OnNotification(uint16_t usage) override;

  private:
    static bool Answered(int result);
    size_t SlotCount() const { return deviceInfo_[keyboard::kInfoSlotCount]; }
    // 03, 07 and 1B between Begin and End; End also when a read failed.
    void ReadKeyTables();
    // The record index the keyboard has active and byte 0 of that record; false when unreadable.
    bool ReadActiveRecord(uint8_t& index, uint8_t& byte0);
    void LoadCustomColours();
    void ShowSystemPage();
    void ShowLightPanel();
    profiles::LightNameLists ReadLightNames() const;
    void SaveSystem();
    void ApplyDesktopRepeat();

    CKeyboardProfile profile_;
    keyboard::KeyMap keyMap_{};
    std::array<uint8_t, keyboard::kMaxTableBytes / 3 + 1> ledTable_{};
    keyboard::SystemSettings system_{};
    std::vector<KeyAssignment> keys_;
    int activeRecord_ = 0;
    size_t customLightCount_ = 0;
    bool settingsWritten_ = false;
    bool lightPanelFilled_ = false;
    platform::IKeyRepeat* repeatTarget_ = nullptr;
};
