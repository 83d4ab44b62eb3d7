#pragma once

#include <json/value.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceIdentity.h"
#include "device/DeviceProtocol.h"
#include "device/lighting/DeviceLighting.h"
#include "device/lighting/LightClock.h"
#include "devices/WorkerThread.h"
#include "panels/DeviceOption.h"
#include "profiles/ProfileData.h"
#include "ui/Container.h"

namespace lighting {
class LightingRunner;
}

class CDeviceKeyButtonUI;
class CDeviceOptionUI;

// The common part of the four device objects: the page container of one device kind and the owner of
// one physical device of that kind while it is plugged in (its command and notification channels, its
// identity and cached memory, its lighting state and its two background threads).
//
// The computed lighting frames are shown on the device picture only; nothing is streamed to the
// device, which runs its own effects from the settings record.
class CDeviceProfileUI;

class CHalvenorUSBDevice : public ui::HorizontalLayout, public panels::IDeviceEntryTarget {
  public:
    static constexpr uint8_t kNoSlot = 126;
    static constexpr size_t kKeyTableSize = 512;
    static constexpr size_t kAreaSettingSize = 11;
    static constexpr size_t kReactiveSize = 126;

    explicit CHalvenorUSBDevice(std::shared_ptr<IHidBus> bus = nullptr);
    ~CHalvenorUSBDevice() override;

    std::string_view GetClass() const override { return "HalvenorUSBDevice"; }

    // ---- configuration
    void SetBus(std::shared_ptr<IHidBus> bus);
    void SetKind(DeviceKind kind) { kind_ = kind; }
    DeviceKind GetKind() const { return kind_; }
    void SetRole(ChannelRole role) { role_ = role; }
    ChannelRole GetRole() const { return role_; }
    void SetIdentity(const DeviceIdentityRow& row);
    const DeviceIdentityRow& GetIdentity() const { return identity_; }
    void SetLayoutFile(std::string file) { layoutFile_ = std::move(file); }
    const std::string& GetLayoutFile() const { return layoutFile_; }
    void SetProfileBaseName(std::string name) { profileBaseName_ = std::move(name); }
    const std::string& GetProfileBaseName() const { return profileBaseName_; }
    void SetLightConfigName(std::string name) { lightConfigName_ = std::move(name); }
    const std::string& GetLightConfigName() const { return lightConfigName_; }
    void SetDeviceFolderName(std::string name) { deviceFolderName_ = std::move(name); }
    const std::string& GetDeviceFolderName() const { return deviceFolderName_; }
    void SetKeyCount(int count);
    int GetKeyCount() const { return static_cast<int>(keyButtons_.size()); }
    void SetLightCount(int count);
    int GetLightCount() const { return static_cast<int>(lightButtons_.size()); }
    void SetPresentEnabled(bool on) { presentEnabled_ = on; }
    bool IsPresentEnabled() const { return presentEnabled_; }
    void SetDisplayEnabled(bool on) { displayEnabled_ = on; }
    void SetPowerPanel(ui::Control* panel) { powerPanel_ = panel; }
    void SetPowerParameter(int value) { powerParameter_ = value; }
    void SetMainWindow(void* handle) { mainWindow_ = handle; }
    void* GetMainWindow() const { return mainWindow_; }

    // A text of the current language by id, as the page's hidden "text_test" label translates it (the
    // window's text query first); the id itself where no language has it. Key names are made with it.
    std::string Translate(std::string_view id) const;

    // ---- file locations (every folder ends with '/')
    std::string DefaultDataFolder() const;
    std::string DefaultProfilePath() const;
    // Creates the missing levels of the folder.
    std::string UserFolder() const;
    std::string ProfilePath() const;
    std::string LightConfigPath() const;

    // ---- channels
    CDeviceProtocol& Command() { return command_; }
    CDeviceProtocol& Notification() { return notification_; }
    // The device list binds a claimed interface: the command channel (long timeouts for kind 6) ...
    bool OpenCommandChannel(const DeviceIdentityRow& row);
    // ... or the notification channel, whose reader thread starts with it.
    bool OpenNotificationChannel(const std::string& path);
    void CloseCommandChannel();
    void CloseNotificationChannel();
    // Ends both threads (the lighting thread otherwise idles while the device is away).
    void StopThreads();
    uint32_t NotificationCount(uint16_t usage) const;

    // ---- virtual operations
    virtual void BindDevicePicture();
    virtual void ApplyLightSettings() {}
    virtual void SetLightValue(int index, uint32_t value);
    virtual uint32_t GetLightValue(int index) const;
    void OnConnected() override {}
    void ReloadFromDevice() override {}
    void FirstHook() override {}
    void SecondHook() override {}
    void RefreshStatus() override {}
    virtual void LoadProfile() {}
    virtual void RefreshPanels() {}
    virtual void RepairKeyAssignments() {}
    virtual void RestoreDefaults() {}
    // 1 written, 0 not sent (no answer, channel closed), kKeyTableUnread refused: the device's own
    // table, which the one sent is built on, could not be read.
    static constexpr int kKeyTableUnread = -1;
    virtual int DownloadKeyTable(int /*bank*/, const std::vector<KeyAssignment>& /*keys*/) { return 0; }
    virtual int DownloadKeyAssignments(int /*bank*/) { return 0; }
    virtual int DownloadMacros() { return 0; }
    virtual int DownloadSettings(int /*profile*/, int /*activeProfile*/, int /*a*/, int /*b*/, int /*c*/) {
        return 0;
    }
    virtual void LoadLists() {}
    // ---- macros: keys play macros by their place in the device's macro list
    virtual bool KeysUseMacro(size_t /*index*/) const { return false; }
    // Macro `index` has left the list: keys that played it take their default back and keys of later
    // macros follow them, in every profile. True when the shown key list changed (it must be written).
    virtual bool RemoveMacroFromKeys(size_t /*index*/) { return false; }
    // The names of the macro list changed: what the keys show follows.
    virtual void MacroListChanged() {}
    // 0: key to slot, 1: slot to key, 2: the kind's second key map.
    virtual void SetKeySlotMap(int which, const std::vector<uint8_t>& map);
    const std::vector<uint8_t>& GetKeySlotMap(int which) const { return keyMaps_[which]; }
    virtual void SetFunctionPage(int type);
    virtual int GetFunctionPage() const { return functionPage_; }
    virtual void BuildProfilePaths() {}
    virtual std::string GetProfileName() const { return {}; }
    virtual void SaveProfile() {}
    virtual void SetModelIndex(int index) { modelIndex_ = index; }
    virtual int GetModelIndex() const { return modelIndex_; }
    virtual void SetLightColourRecord(uint32_t a, uint32_t b, uint32_t colour);
    virtual void SelectKey(int index) { selectedKey_ = index; }
    int GetSelectedKey() const { return selectedKey_; }

    // ---- the selector entry (IDeviceEntryTarget)
    void SetSelectorEntry(CDeviceOptionUI* entry) override;
    bool IsCommandChannelOpen() const override { return command_.IsOpen(); }
    int GetPowerParameter() const override { return powerParameter_; }
    // The picture shows light frames only while the window is in use and this program drives the lights.
    bool IsDisplayEnabled() const override { return displayEnabled_ && presentEnabled_; }
    // Also puts the newest frame onto the picture's light buttons: the entry asks on the UI thread
    // right before it redraws the picture.
    uint64_t GetFrameSerial() const override;
    bool HasFramesAhead() const override;

    // Depth first, this object excluded.
    ui::Control* FindControlByClass(std::string_view cls) const;
    CDeviceKeyButtonUI* GetKeyButton(int index) const;
    CDeviceKeyButtonUI* GetLightButton(int index) const;
    const std::array<uint8_t, kAreaSettingSize>& GetAreaSetting(int index) const;

  protected:
    // The kind's lighting; the lighting thread runs it. Set by the kind's constructor.
    void SetLighting(std::unique_ptr<lighting::DeviceLighting> lighting);
    lighting::DeviceLighting* Lighting() const { return lighting_.get(); }
    // Stops a running lighting thread and starts a new one.
    void StartLightingThread();
    // The lighting settings changed: the thread computes a frame of them at once, not at the next
    // frame of the old speed.
    void WakeLightingThread() {
        frameRequested_ = true;
        lightThread_.Poke();
    }
    // The page's profile panel lists the kind's profiles and the page opens on `firstFunctionPage`, its
    // tab selected; nullptr (and nothing done) when the page has no profile panel.
    CDeviceProfileUI* OpenProfilePanel(DeviceKind kind, int firstFunctionPage);
    // Asks the selector entry for one of its timers (any thread).
    void RequestEntryTimer(uintptr_t id, uint32_t elapseMs);
    // How long after a device-side settings change its settings are read back.
    virtual uint32_t ReloadDelayMs() const { return panels::kRefreshDelayMs; }
    // A notification that is neither the settings request nor 0x404 (the keyboard's key reports);
    // on the notification thread.
    virtual void OnNotification(uint16_t /*usage*/) {}

    std::array<uint8_t, CDeviceProtocol::kDeviceInfoSize> deviceInfo_{};
    std::array<uint8_t, kKeyTableSize> keyTable_{};
    // The slot count keyTable_ was read with from the device connected now; unset until then. Every key
    // table sent is built on it, so one never read must never be sent.
    std::optional<size_t> keyTableSlots_;
    lighting::LightSetting lightSetting_;
    uint32_t lightColour24_ = 0;
    uint32_t lightRecordA_ = 0;
    uint32_t lightRecordB_ = 0;
    Json::Value profileDocument_;
    Json::Value listDocument_;
    Json::Value defaultDocument_;
    std::mutex lightListLock_;
    std::array<uint8_t, kReactiveSize> reactive_{};
    int powerParameter_ = 0;

  private:
    class AheadClock;
    void LightingLoop(devices::WorkerThread& thread);
    // Runs the passes due by now and by each of the next count - 1 picture intervals, and publishes the
    // frames among them that change a light (all of them when always); false when none did.
    bool ComputeFrames(lighting::LightingRunner& runner, AheadClock& clock, uint64_t now, int count,
                       bool always);
    void NotificationLoop(devices::WorkerThread& thread);

    CDeviceProtocol command_;
    CDeviceProtocol notification_;
    DeviceKind kind_ = DeviceKind::None;
    ChannelRole role_ = ChannelRole::Command;
    DeviceIdentityRow identity_;
    std::string layoutFile_;
    std::string profileBaseName_;
    std::string lightConfigName_;
    std::string deviceFolderName_;
    void* mainWindow_ = nullptr;
    ui::Control* powerPanel_ = nullptr;
    ui::TabLayout* functionSwitch_ = nullptr;
    ui::TabLayout* keyFunctionSwitch_ = nullptr;
    bool switchesLooked_ = false;

    std::vector<CDeviceKeyButtonUI*> keyButtons_;
    std::vector<CDeviceKeyButtonUI*> lightButtons_;
    mutable std::mutex areaLock_;        // the light values and the per-light area settings
    std::vector<uint32_t> lightValues_;  // as last computed
    // While the picture is watched the thread computes a few frames ahead and wakes once for them all;
    // the entry takes each when it falls due.
    struct AheadFrame {
        uint64_t dueMs = 0;
        uint64_t serial = 0;
        std::array<uint32_t, lighting::kMaxLights> values{};
    };
    mutable std::vector<AheadFrame> ahead_;
    std::vector<std::array<uint8_t, kAreaSettingSize>> areaSettings_;
    std::array<std::vector<uint8_t>, 3> keyMaps_;

    bool presentEnabled_ = true;
    bool displayEnabled_ = true;
    int selectedKey_ = -1;
    int functionPage_ = 1;
    int modelIndex_ = 0;

    std::unique_ptr<lighting::DeviceLighting> lighting_;
    lighting::SteadyLightClock clock_;
    std::atomic<uint64_t> frameSerial_{0};
    mutable std::atomic<uint64_t> shownSerial_{0};
    std::atomic<uint64_t> firstAheadSerial_{0};  // of the frames computed at the thread's last wake
    std::atomic<bool> framesUnwatched_{false};   // the lighting thread sleeps long; a look wakes it
    std::atomic<bool> frameRequested_{false};    // new settings to show at once

    mutable std::mutex entryLock_;
    CDeviceOptionUI* entry_ = nullptr;
    std::atomic<uint32_t> settingsRequests_{0};
    std::atomic<uint32_t> otherNotifications_{0};

    mutable devices::WorkerThread lightThread_;  // poked when the picture takes a frame
    devices::WorkerThread notifyThread_;
};
