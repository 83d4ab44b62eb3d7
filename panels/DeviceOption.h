#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ui/Container.h"
#include "ui/Events.h"
#include "ui/PaintManager.h"

namespace ui {
class IEventLoop;
class Option;
class Label;
}  // namespace ui

class CDeviceOptionUI;

namespace panels {

// What a selector entry drives on its device object. The entry calls these on the UI thread from its
// timers. The device keeps the reference it is given with SetSelectorEntry and guards it with its own
// lock, since its lighting and notification threads use it (FrameComputed, RequestTimer). Either may go
// first: an entry that goes lets go of its device (SetSelectorEntry(nullptr)); a device that goes first
// calls AttachDevice(nullptr) on its entry.
class IDeviceEntryTarget {
  public:
    virtual void SetSelectorEntry(CDeviceOptionUI* entry) = 0;  // null when the entry lets go
    virtual void OnConnected() = 0;
    virtual void ReloadFromDevice() = 0;
    virtual void RefreshStatus() = 0;
    virtual void FirstHook() = 0;
    virtual void SecondHook() = 0;
    virtual bool IsCommandChannelOpen() const = 0;
    virtual int GetPowerParameter() const = 0;
    virtual bool IsDisplayEnabled() const = 0;
    // Counts the lighting frames computed so far; read to tell whether the picture is behind.
    virtual uint64_t GetFrameSerial() const = 0;
    // Frames computed ahead wait to fall due: the entry takes them from its timer, with no wake of
    // their own.
    virtual bool HasFramesAhead() const { return false; }

  protected:
    ~IDeviceEntryTarget() = default;
};

// The cross-thread door of an entry: shared with the posted tasks so a task that arrives after the
// entry is gone does nothing.
struct EntryMailbox {
    std::mutex mutex;
    ui::IEventLoop* loop = nullptr;
    CDeviceOptionUI* entry = nullptr;  // read on the UI thread only
    bool frameWakePending = false;     // one wake in flight at a time
};

inline constexpr uintptr_t kTimerPreview = 1000;
inline constexpr uintptr_t kTimerConnected = 1001;
inline constexpr uintptr_t kTimerReload = 1002;
inline constexpr uintptr_t kTimerFirstHook = 1003;
inline constexpr uintptr_t kTimerSecondHook = 1004;
inline constexpr uintptr_t kTimerStatus = 1005;
// The picture follows the lighting at most 30 times a second: 34 ms apart never fits 31 into a second.
inline constexpr uint32_t kPreviewIntervalMs = 34;
inline constexpr uint32_t kStatusIntervalMs = 5000;
inline constexpr uint32_t kRefreshDelayMs = 500;

// "common/device_ico/" + prefix + ... by icon kind and variant; empty when the pair changes nothing.
std::string DeviceIconPrefix(int kind, int variant);
// The language key of the device's name by icon kind and variant; empty as the prefix is.
std::string DeviceNameTextId(int kind, int variant);

}  // namespace panels

// One entry of the device selector list: the options "device_select" and "synchro_device_select" and
// the label "device_select_name" inside it, the device's icon set, its bound pages and the timers that
// drive the attached device.
//
// The device picture is not redrawn on a fixed 5 ms beat: the device reports each computed frame
// (FrameComputed, any thread) and the entry redraws the preview when the frame is new, no more often
// than every kPreviewIntervalMs, and not while the window is off screen. With nothing new to show no
// timer is armed at all.
class CDeviceOptionUI : public ui::HorizontalLayout,
                        public ui::INotifyListener,
                        public ui::IOnScreenListener {
  public:
    CDeviceOptionUI();
    ~CDeviceOptionUI() override;

    std::string_view GetClass() const override { return "DeviceOption"; }

    // The visibility is the linked state: every show or hide of the entry goes through here.
    void SetLinked(bool linked);
    bool IsLinked() const { return linked_; }
    void SetVisible(bool visible) override;

    void SetDeviceIcon(int kind, int variant);
    int GetIconKind() const { return iconKind_; }
    int GetIconVariant() const { return iconVariant_; }
    const std::string& GetNormalImage() const { return normalImage_; }
    const std::string& GetSelectedImage() const { return selectedImage_; }
    const std::string& GetSynchroNormalImage() const { return synchroNormalImage_; }
    const std::string& GetSynchroSelectedImage() const { return synchroSelectedImage_; }

    void ShowSynchroOption(bool show);
    void SetSynchro(bool synchro);
    bool IsSynchro() const;
    void SelectEntry(bool select);
    bool IsEntrySelected() const;
    void BindDevicePage(std::string tabLayoutName, int index);
    int GetBoundPageIndex() const;
    std::string GetBoundPageName() const;
    void SetPowerPage(const std::string& name, int index);
    int GetPowerPageIndex() const { return powerPageIndex_; }
    const std::string& GetPowerPageName() const { return powerPageName_; }
    void SetEntryGroup(std::string group);
    void SetEntryName(std::string text);

    void SetPreviewControl(ui::Control* preview);
    ui::Control* GetPreviewControl() const { return preview_; }
    void AttachDevice(panels::IDeviceEntryTarget* device);
    panels::IDeviceEntryTarget* GetDevice() const { return device_; }
    void StartRefresh();

    // Any thread: the device computed a lighting frame.
    void FrameComputed();
    // Any thread: start one of the entry's timers (the notification thread asks for 1002 this way).
    void RequestTimer(uintptr_t id, uint32_t elapseMs);
    // Whether the window shows the entry (not hidden, not minimised): the paint manager's state, which
    // the entry follows.
    void SetOnScreen(bool onScreen);
    bool IsOnScreen() const { return onScreen_; }
    // The device's display flag changed.
    void PreviewConditionsChanged();

    bool Activate() override;
    void DoEvent(ui::UiEvent& event) override;
    void SetManager(ui::PaintManager* manager, ui::Container* parent) override;
    void Notify(ui::Notification& notification) override;
    void OnScreenChanged(bool onScreen) override { SetOnScreen(onScreen); }

  private:
    ui::Option* SelectOption() const;
    ui::Option* SynchroOption() const;
    void ApplyDeviceImages(bool synchro);
    bool PreviewWanted() const;
    void OnFrameWake();
    void ArmPreview();
    void OnPreviewTimer();
    bool ChannelOpen() const { return device_ != nullptr && device_->IsCommandChannelOpen(); }

    std::shared_ptr<panels::EntryMailbox> mailbox_;
    ui::Control* preview_ = nullptr;
    panels::IDeviceEntryTarget* device_ = nullptr;
    int iconKind_ = 0;
    int iconVariant_ = 0;
    std::string normalImage_;
    std::string selectedImage_;
    std::string synchroNormalImage_;
    std::string synchroSelectedImage_;
    std::string powerPageName_;
    int powerPageIndex_ = -1;
    bool linked_ = true;
    bool onScreen_ = true;
    bool previewParked_ = false;         // a frame waits for the conditions to allow drawing it
    bool previewEveryInterval_ = false;  // the preview timer runs on for frames computed ahead
    uint64_t drawnSerial_ = 0;
    bool drawnAny_ = false;
    uint64_t lastDrawMs_ = 0;
    ui::PaintManager* listeningTo_ = nullptr;
};
