#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/DeviceTables.h"
#include "device/DeviceIdentity.h"
#include "device/HidBus.h"

namespace ui {
class Container;
class Control;
class TabLayout;
class WindowBase;
}  // namespace ui

class CDeviceOptionUI;
class CMpDevicePowerUI;
class IFirmwareUpdateHost;
namespace platform {
class IKeyRepeat;
}
class CHalvenorUSBDevice;

namespace app {

// The main window's device selector and device pages: one entry and one page per device kind, built
// once, then shown and hidden as the devices come and go. An entry is linked exactly when it is
// visible. The selector and the page tab hold their children in the same order. UI thread only.
class DeviceList {
  public:
    // `bus` is handed to every device object; `closeChildWindows` runs when the selected device goes.
    DeviceList(ui::WindowBase& window, std::shared_ptr<IHidBus> bus, std::function<void()> closeChildWindows);

    // Who decides for a mouse whose firmware is too old; before Build.
    void SetFirmwareHost(IFirmwareUpdateHost* host) { firmwareHost_ = host; }
    // Where a keyboard's key repeat also takes effect; before Build.
    void SetKeyRepeatTarget(platform::IKeyRepeat* target) { keyRepeat_ = target; }
    // The kinds' entries with the identities the bus's devices carry; before Build.
    void SetOptionRows(std::vector<DeviceOptionRow> rows) { optionRows_ = std::move(rows); }

    // Builds the entries and pages for the command slots of `slots` whose kind has a device object.
    // False when the main layout lacks one of the containers.
    bool Build(const std::vector<DeviceIdentityRow>& slots);

    void SlotConnected(const DeviceIdentityRow& slot);
    void SlotDisconnected(const DeviceIdentityRow& slot);

    void ShowEntry(int index, bool visible, bool select);
    void RemoveFromView(int index);
    void SelectPrevious();
    void SelectNext();
    // "device_select" changed: the first selected entry becomes the current one.
    void SelectionChanged();

    // The device of the first entry that is linked and selected; nullptr when none is.
    CHalvenorUSBDevice* CurrentDevice() const;
    int FirstLinkedEntry() const;  // -1 when none is linked
    int LinkedCount() const;
    int EntryCount() const;
    CDeviceOptionUI* Entry(int index) const;
    int CurrentEntry() const { return currentEntry_; }
    // Shows "No_device_Link" exactly when no entry is linked.
    void RefreshNoDeviceLink();
    // Whether the devices present their light frames (the light-control flag, suspend and resume).
    void SetPresentEnabled(bool on);
    // Whether the window is in use (active or under the pointer): the pictures animate only then.
    void SetDisplayEnabled(bool on);
    // After a language change: the texts the devices made themselves.
    void RebuildKeyInfo();

  private:
    static CHalvenorUSBDevice* NotificationPartner(std::vector<CHalvenorUSBDevice*>& list,
                                                   const DeviceIdentityRow& slot, bool channelOpen);
    enum ListIndex { kKeyboards, kMice, kMousePads, kHeadsets, kListCount };
    // The device list of a slot kind; nullptr for a kind without a device object.
    std::vector<CHalvenorUSBDevice*>* ListOf(DeviceKind kind);
    bool BuildRow(size_t row, const DeviceIdentityRow& slot);
    const DeviceOptionRow* FindOptionRow(uint16_t vendorId, uint16_t productId, DeviceKind kind,
                                         int variant) const;
    CHalvenorUSBDevice* DeviceWithIdentity(const DeviceIdentityRow& slot);
    int EntryOf(const CHalvenorUSBDevice* device) const;
    void SelectPage(const CDeviceOptionUI& entry);
    void ForEachDevice(const std::function<void(CHalvenorUSBDevice&)>& run);
    void PreviewConditionsChanged();

    ui::WindowBase& window_;
    std::shared_ptr<IHidBus> bus_;
    std::function<void()> closeChildWindows_;
    ui::Container* entries_ = nullptr;
    ui::TabLayout* pages_ = nullptr;
    ui::TabLayout* powerPages_ = nullptr;
    ui::Control* noDevice_ = nullptr;
    std::vector<CMpDevicePowerUI*> powerPanels_;
    IFirmwareUpdateHost* firmwareHost_ = nullptr;
    platform::IKeyRepeat* keyRepeat_ = nullptr;
    std::vector<DeviceOptionRow> optionRows_;
    std::array<std::vector<CHalvenorUSBDevice*>, kListCount> devices_;
    int currentEntry_ = -1;
    int currentIconKind_ = 0;
    int currentIconVariant_ = 0;
};

}  // namespace app
