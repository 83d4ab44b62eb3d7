#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/MouseKeyInfo.h"
#include "devices/MouseRecords.h"
#include "devices/USBDevice.h"
#include "profiles/LightNames.h"
#include "profiles/ProfileData.h"

class CKeySetControlUI;
class CMacroControlUI;

// What the window decides for the mouse when its firmware is too old to be configured.
class IFirmwareUpdateHost {
  public:
    // Asks the user ("message_text_25"); true when they accept the update.
    virtual bool ConfirmFirmwareUpdate() = 0;
    // The user declined: the program ends.
    virtual void EndProgram() = 0;
    // Starts the updater in `folder` with the one argument; false when it could not be started.
    virtual bool StartUpdater(const std::string& program, const std::string& argument,
                              const std::string& folder) = 0;
    // No updater for this system: says so and the program goes on.
    virtual void ShowUpdaterMissing() = 0;

  protected:
    ~IFirmwareUpdateHost() = default;
};

// The mouse profile with the one thing the mouse needs beyond it: taking a whole section, as
// restoring the defaults does.
class CMouseProfile : public CMouseProfiledata {
  public:
    void ReplaceSection(const Json::Value& section) { m_section = section; }
};

// The mouse (kinds 2 and 6): its settings record, key table, macro and recoil images, and the order
// of commands for each user operation. Every sequence goes on past a step the device rejects and ends
// at a step the device does not answer at all (it is gone or stuck; each further step would hold the
// window for its whole timeout).
class CHalvenorMouseDevice : public CHalvenorUSBDevice {
  public:
    static constexpr const char* kUpdaterName = "TM31W62E-PL418-8810-GH73QN-V0101-20200320";
    static constexpr const char* kUpdaterArgument = "Upgrading";
    static constexpr uint16_t kOldestCurrentFirmware = 0x100;
    // The function page shown first: the system page with the resolution stages.
    static constexpr int kFirstFunctionPage = 4;
    static constexpr int kMacroFunctionPage = 3;

    explicit CHalvenorMouseDevice(std::shared_ptr<IHidBus> bus = nullptr);
    ~CHalvenorMouseDevice() override;

    void SetFirmwareHost(IFirmwareUpdateHost* host) { firmwareHost_ = host; }

    // ---- the device object's operations
    void BuildPanels();
    void OnConnected() override;
    void ReloadFromDevice() override;
    void RefreshStatus() override;
    void LoadProfile() override;
    void RefreshPanels() override;
    // The key information list and the tooltips of the picture, in the current language.
    void RebuildKeyInfo();
    void ApplyLightSettings() override;
    void RepairKeyAssignments() override;
    void RestoreDefaults() override;
    int DownloadKeyTable(int bank, const std::vector<KeyAssignment>& keys) override;
    int DownloadKeyAssignments(int bank) override;
    // 0 sent or nothing to send; -1 not sent; k > 0 too large by k - 1 whole events.
    int DownloadMacros() override;
    // 0 sent (or nothing to send), -1 not sent.
    int DownloadRecoil();
    int DownloadSettings(int profile, int activeProfile, int a = 1, int b = 0, int c = 0) override;
    void SetFunctionPage(int type) override;
    void BuildProfilePaths() override;
    std::string GetProfileName() const override { return GetProfileBaseName(); }
    void SaveProfile() override;
    void SetModelIndex(int index) override;

    // ---- user changes, each saved and sent at once
    void ShowSliderResolution(int stage, int index);
    bool ApplyStageIndex(int stage, int index);
    // A typed resolution: raised to the device's lowest, capped at the highest; the stage takes its index.
    bool ApplyTypedResolution(int stage, const std::string& text);
    bool ApplyStageEnabled(int stage, bool enabled);
    bool ApplyPollingRate(int stage);
    // Kept in the profile only.
    void ApplyPointerSettings(int pointerSpeed, bool precision, bool pageScroll, int wheelLines,
                              int doubleClickMs);
    // The same, from what the page's pointer controls show.
    void ApplyPointerControls();
    // The results of a whole profile's downloads, for the caller's messages.
    struct ProfileDownloads {
        int macros = 0;  // see DownloadMacros
        int keys = 0;    // see DownloadKeyTable
    };
    // Picking a profile: the whole profile becomes current and goes to the device.
    ProfileDownloads ApplyProfile(const std::string& profileId);
    // What the lighting panel shows becomes the light setting: on the picture within a frame, and with
    // `keep` also in the profile and on the mouse. False when the mouse did not take the settings record
    // (refused, or no answer).
    bool ApplyLightPanel(bool keep);

    // ---- key assignment (MouseKeyEdits.cpp): edits are kept in the key list and the profile, and reach
    // the mouse only with WriteKeyAssignments
    void SelectKey(int index) override;
    // The panel's code becomes the picked key's; false without a picked key.
    bool ApplyKeyAssignment();
    bool ShowDefaultKeyAssignment();
    // The picked key takes back the code it had when it was picked.
    bool CancelKeyAssignment();
    struct KeyWrite {
        int macros;    // as DownloadMacros
        bool written;  // the mouse took the key table
    };
    KeyWrite WriteKeyAssignments();
    // Keys whose code differs from what the mouse was last given (or held when the profile was loaded).
    bool IsKeyUnwritten(int key) const;
    bool HasUnwrittenKeys() const;
    // The picture marks the keys not yet written, and the key panel's buttons are enabled for what they
    // have to do.
    void ShowKeyState();
    CKeySetControlUI* KeySetPanel() const;

    // ---- macros (MouseMacroEdits.cpp)
    CMacroControlUI* MacroPanel() const;
    bool KeysUseMacro(size_t index) const override;
    bool RemoveMacroFromKeys(size_t index) override;
    void MacroListChanged() override;
    // The macro area's size from the information record, bytes.
    size_t MacroCapacity() const { return size_t{deviceInfo_[mouse::kInfoMacroArea]} * 128; }

    // ---- state, for the window and the tests
    const std::array<uint8_t, CDeviceProtocol::kDeviceInfoSize>& DeviceInfo() const { return deviceInfo_; }
    const mouse::SettingsRecord& SettingsMirror() const { return mirror_; }
    int ActiveProfileNumber() const { return activeProfile_; }
    const std::vector<DpiStage>& Stages() const { return stages_; }
    int ActiveStage() const { return activeStage_; }
    const std::array<int32_t, 3>& PointerWords() const { return system_; }
    const std::vector<KeyAssignment>& Keys() const { return keys_; }
    CMouseProfile& Profile() { return profile_; }
    const MouseKeyInfo& KeyInfo() const { return keyInfo_; }
    int LowestResolution() const;
    // Whether the mouse took every command of the last settings download.
    bool SettingsWritten() const { return settingsWritten_; }

  private:
    // A step of a sequence: false ends it (no answer, or a failed link check before it).
    bool Ready();
    static bool Answered(int result);
    bool CheckFirmware();
    // SetBlockSize and ReadKeyTable: the device's own key table, kept only when read whole. False when
    // the device did not answer.
    bool ReadDeviceKeyTable();
    bool KeyTableKnown() const;
    mouse::SettingsSource Source();
    bool ApplyChange();
    std::vector<std::string> MacroNames() const;
    void ShowKeySetNames(const std::vector<std::string>& macroNames);
    bool StoreKeyCode(const std::array<uint8_t, 3>& code);
    size_t SlotCount() const { return deviceInfo_[mouse::kInfoSlotCount]; }
    // The lighting panel: its modes once, and what the profile holds whenever a profile is shown.
    void FillLightPanel();
    void ShowLightPanel(const profiles::LightNameLists& names);
    profiles::LightNameLists ReadLightNames() const;
    void RebuildKeyInfo(const profiles::LightNameLists& names);

    CMouseProfile profile_;
    IFirmwareUpdateHost* firmwareHost_ = nullptr;
    mouse::SettingsRecord mirror_{};
    int activeProfile_ = 0;
    LightInfo lightCopy_;
    std::vector<KeyAssignment> keys_;
    std::vector<DpiStage> stages_;
    int activeStage_ = 0;
    std::array<int32_t, 3> system_{};
    MouseKeyInfo keyInfo_;
    size_t customLightCount_ = 0;
    bool settingsWritten_ = false;
    std::vector<KeyAssignment> writtenKeys_;
    std::array<uint8_t, 3> pickedCode_{};
};
