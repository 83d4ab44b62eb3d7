/*
 * Builds one selector entry, one device page and one power panel for each option row that has a
 * matching slot, pairing option row i with layout row i. It then follows the devices as their
 * slots arrive and leave. A command slot opens the device's command channel and shows its entry; a
 * notification slot only opens or closes the matching device's notification channel. Every show
 * and hide goes through ShowEntry, which also keeps the no-device control, the page tabs, the
 * light pause and the synchro flags in step with the number of linked entries.
 */
#include "app/DeviceList.h"

#include <fmt/format.h>

#include "devices/KeyboardDevice.h"
#include "devices/MouseDevice.h"
#include "panels/DeviceOption.h"
#include "panels/MpDevicePowerUI.h"
#include "platform/Diagnostics.h"
#include "ui/Container.h"
#include "ui/LayoutBuilder.h"
#include "ui/WindowBase.h"

namespace app {
namespace {

constexpr const char* kEntryList = "device_select_layout";
constexpr const char* kPageTab = "device_switch";
constexpr const char* kPowerTab = "device_power_switch";
constexpr const char* kNoDevice = "No_device_Link";

// Kind 6 is a mouse behind a receiver: the same entry and page as the wired one.
DeviceKind EntryKind(DeviceKind kind) {
    return kind == DeviceKind::WirelessMouse ? DeviceKind::Mouse : kind;
}

// The identity fields that name an interface; the in-use flag and the path change with the plug.
bool SameInterface(const DeviceIdentityRow& a, const DeviceIdentityRow& b) {
    // Example: a replug gives the same slot a new path, yet it still matches the device that was
    // built from it.
    return a.vendorId == b.vendorId && a.productId == b.productId && a.interfaceNumber == b.interfaceNumber &&
           a.collection == b.collection && a.kind == b.kind && a.role == b.role &&
           a.usagePage == b.usagePage && a.usage == b.usage;
}

}  // namespace

const DeviceOptionRow* DeviceList::FindOptionRow(uint16_t vendorId, uint16_t productId, DeviceKind kind,
                                                 int variant) const {
    // Kinds are folded before they are compared, so a wireless-mouse slot finds a wired-mouse row
    // with the same ids and variant.
    for (const DeviceOptionRow& row : optionRows_) {
        if (row.vendorId == vendorId && row.productId == productId &&
            EntryKind(static_cast<DeviceKind>(row.kind)) == EntryKind(kind) && row.variant == variant) {
            return &row;
        }
    }
    return nullptr;
}

DeviceList::DeviceList(ui::WindowBase& window, std::shared_ptr<IHidBus> bus,
                       std::function<void()> closeChildWindows)
    : window_(window),
      bus_(std::move(bus)),
      closeChildWindows_(std::move(closeChildWindows)),
      optionRows_(kDeviceOptionTable.begin(), kDeviceOptionTable.end()) {}

std::vector<CHalvenorUSBDevice*>* DeviceList::ListOf(DeviceKind kind) {
    // Only the kinds whose device object exists; the others' arrivals are ignored.
    switch (kind) {
        case DeviceKind::Mouse:
        case DeviceKind::WirelessMouse:
            // Wired and wireless mice share one list, so both kinds reach the same device objects.
            return &devices_[kMice];
        case DeviceKind::Keyboard:
            return &devices_[kKeyboards];
        default:
            return nullptr;
    }
}

bool DeviceList::Build(const std::vector<DeviceIdentityRow>& slots) {
    entries_ = dynamic_cast<ui::Container*>(window_.FindControl(kEntryList));
    pages_ = dynamic_cast<ui::TabLayout*>(window_.FindControl(kPageTab));
    powerPages_ = dynamic_cast<ui::TabLayout*>(window_.FindControl(kPowerTab));
    noDevice_ = window_.FindControl(kNoDevice);
    // The no-device control is optional; only the three containers are required.
    if (entries_ == nullptr || pages_ == nullptr || powerPages_ == nullptr) {
        diag::Write("device list: the main layout lacks the device selector or its page tabs");
        return false;
    }
    // Row i of the option table pairs with row i of the layout table, so rows past the end of the
    // shorter table are skipped.
    for (size_t row = 0; row < optionRows_.size() && row < kDeviceLayoutTable.size(); ++row) {
        const DeviceOptionRow& option = optionRows_[row];
        for (const DeviceIdentityRow& slot : slots) {
            // A slot matches on ids, kind and role, with the role compared to the row's variant.
            // Only the first match is built, so each row gets at most one entry.
            if (slot.vendorId == option.vendorId && slot.productId == option.productId &&
                static_cast<int>(slot.kind) == option.kind && static_cast<int>(slot.role) == option.variant) {
                BuildRow(row, slot);
                break;
            }
        }
    }
    RefreshNoDeviceLink();
    return true;
}

bool DeviceList::BuildRow(size_t row, const DeviceIdentityRow& slot) {
    std::vector<CHalvenorUSBDevice*>* list = ListOf(slot.kind);
    const DeviceOptionRow* option =
        FindOptionRow(slot.vendorId, slot.productId, slot.kind, optionRows_[row].variant);
    if (list == nullptr || option == nullptr) {
        return false;
    }
    const DeviceLayoutRow& layout = kDeviceLayoutTable[row];
    ui::LayoutBuilder builder(window_.GetPaintManager(), *window_.GetPaintManager().GetResources());
    // Each tree is built only if the one before it was built. None is added to the window until
    // all three cast, so a failure leaves the containers unchanged.
    std::unique_ptr<ui::Control> powerTree = builder.Build(kPowerPanelLayout, &window_);
    std::unique_ptr<ui::Control> entryTree =
        powerTree ? builder.Build(option->optionLayout, &window_) : nullptr;
    std::unique_ptr<ui::Control> pageTree = entryTree ? builder.Build(layout.layoutFile, &window_) : nullptr;
    auto* power = dynamic_cast<CMpDevicePowerUI*>(powerTree.get());
    auto* entry = dynamic_cast<CDeviceOptionUI*>(entryTree.get());
    auto* device = dynamic_cast<CHalvenorUSBDevice*>(pageTree.get());
    if (power == nullptr || entry == nullptr || device == nullptr) {
        diag::Write(fmt::format("device list: no entry for {}: {}", option->kindName, builder.GetError()));
        return false;
    }
    // The power panel and the page are added before the entry, because the entry's bindings read
    // their indices from those tabs.
    powerPages_->Add(std::move(powerTree));
    power->SetKind(static_cast<int>(slot.kind), option->variant);
    powerPanels_.push_back(power);

    pages_->Add(std::move(pageTree));
    device->SetBus(bus_);
    device->SetLayoutFile(layout.layoutFile);
    device->SetMainWindow(&window_);
    device->SetKeyCount(layout.keyCount);
    device->SetLightCount(layout.lightCount);
    device->SetPowerParameter(layout.powerParameter);
    device->SetProfileBaseName("");
    device->SetDeviceFolderName(option->kindName);
    device->SetPowerPanel(power);
    // The stored identity keeps only the fields SameInterface compares; the in-use flag and the
    // path are cleared because they belong to one plug.
    DeviceIdentityRow identity = slot;
    identity.inUse = 0;
    identity.path.clear();
    device->SetIdentity(identity);
    device->SetModelIndex(option->modelIndex);
    device->SetLightConfigName(layout.lightConfigName);
    if (auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(device)) {
        mouse->SetFirmwareHost(firmwareHost_);
        mouse->BuildPanels();  // the picture, and the profile panel on the page
    } else if (auto* keyboard = dynamic_cast<CHalvenorKeyboardDevice*>(device)) {
        keyboard->SetKeyRepeatTarget(keyRepeat_);
        keyboard->BuildPanels();
    } else {
        device->BindDevicePicture();
    }
    // The device joins its kind's list here, and DeviceWithIdentity and the per-device loops
    // search that list.
    list->push_back(device);

    entries_->Add(std::move(entryTree));
    entry->ShowSynchroOption(false);
    entry->SetEntryGroup(option->groupName);
    entry->BindDevicePage(kPageTab, pages_->GetItemIndex(device));
    entry->SetPowerPage(option->powerTabName, powerPages_->GetItemIndex(power));
    entry->SetDeviceIcon(option->kind, option->variant);
    // Entries start unlinked, and so hidden, until their command channel opens.
    entry->SetLinked(false);
    entry->SetEntryName(option->kindName);
    entry->AttachDevice(device);
    entry->SetPreviewControl(device->FindControlByClass("SelectPanel"));
    return true;
}

CDeviceOptionUI* DeviceList::Entry(int index) const {
    if (entries_ == nullptr || index < 0 || index >= entries_->GetCount()) {
        return nullptr;
    }
    return dynamic_cast<CDeviceOptionUI*>(entries_->GetItemAt(index));
}

int DeviceList::EntryCount() const {
    return entries_ != nullptr ? entries_->GetCount() : 0;
}

CHalvenorUSBDevice* DeviceList::DeviceWithIdentity(const DeviceIdentityRow& slot) {
    std::vector<CHalvenorUSBDevice*>* list = ListOf(slot.kind);
    if (list == nullptr) {
        return nullptr;
    }
    // The first device in the kind's list with the same interface fields wins.
    for (CHalvenorUSBDevice* device : *list) {
        if (SameInterface(device->GetIdentity(), slot)) {
            return device;
        }
    }
    return nullptr;
}

int DeviceList::EntryOf(const CHalvenorUSBDevice* device) const {
    for (int i = 0; i < EntryCount(); ++i) {
        const CDeviceOptionUI* entry = Entry(i);
        // The device pointer is converted to the interface type that the entry stores before the
        // two are compared.
        if (entry != nullptr &&
            entry->GetDevice() == static_cast<const panels::IDeviceEntryTarget*>(device)) {
            return i;
        }
    }
    return -1;
}

// The device object of a notification slot: same identity and kind, its notification channel in the given
// state.
CHalvenorUSBDevice* DeviceList::NotificationPartner(std::vector<CHalvenorUSBDevice*>& list,
                                                    const DeviceIdentityRow& slot, bool channelOpen) {
    // Interface fields are not compared. The first device with the same ids and folded kind whose
    // channel is in the wanted state is taken: closed for an arrival, open for a departure.
    for (CHalvenorUSBDevice* device : list) {
        const DeviceIdentityRow& identity = device->GetIdentity();
        if (identity.vendorId == slot.vendorId && identity.productId == slot.productId &&
            EntryKind(identity.kind) == EntryKind(slot.kind) &&
            device->Notification().IsOpen() == channelOpen) {
            return device;
        }
    }
    return nullptr;
}

void DeviceList::SlotConnected(const DeviceIdentityRow& slot) {
    std::vector<CHalvenorUSBDevice*>* list = ListOf(slot.kind);
    if (list == nullptr) {
        return;
    }
    // A notification slot never changes what is shown.
    if (slot.role == ChannelRole::Notification) {
        if (CHalvenorUSBDevice* device = NotificationPartner(*list, slot, false)) {
            device->OpenNotificationChannel(slot.path);
        }
        return;
    }
    CHalvenorUSBDevice* device = DeviceWithIdentity(slot);
    // A repeated arrival for a device whose command channel is already open does nothing.
    if (device == nullptr || device->IsCommandChannelOpen()) {
        return;
    }
    // A device whose channel does not open stays hidden; its slot stays claimed until it is gone.
    if (!device->OpenCommandChannel(slot)) {
        return;
    }
    const int index = EntryOf(device);
    if (index < 0) {
        return;
    }
    // LinkedCount is read before the entry is linked, so the new entry is selected only when it is
    // the first device shown.
    ShowEntry(index, true, LinkedCount() == 0);
    Entry(index)->StartRefresh();
}

void DeviceList::SlotDisconnected(const DeviceIdentityRow& slot) {
    std::vector<CHalvenorUSBDevice*>* list = ListOf(slot.kind);
    if (list == nullptr) {
        return;
    }
    if (slot.role == ChannelRole::Notification) {
        if (CHalvenorUSBDevice* device = NotificationPartner(*list, slot, true)) {
            device->CloseNotificationChannel();
        }
        return;
    }
    CHalvenorUSBDevice* device = DeviceWithIdentity(slot);
    if (device == nullptr) {
        return;
    }
    // Only the command channel closes here; the notification channel closes when its own slot
    // leaves.
    device->CloseCommandChannel();
    if (auto* keyboard = dynamic_cast<CHalvenorKeyboardDevice*>(device)) {
        keyboard->Disconnected();
    }
    // The page index serves as the entry index because the selector and the page tab keep the same
    // order.
    RemoveFromView(pages_->GetItemIndex(device));
}

void DeviceList::RemoveFromView(int index) {
    CDeviceOptionUI* entry = Entry(index);
    if (entry == nullptr) {
        return;
    }
    int other = -1;
    // Only removing the linked, selected entry needs a replacement. Child windows close and the
    // first other linked entry is picked: with 0, 1 and 2 linked and 1 selected, that is entry 0.
    if (entry->IsLinked() && entry->IsEntrySelected()) {
        if (closeChildWindows_) {
            closeChildWindows_();
        }
        for (int i = 0; i < EntryCount() && other < 0; ++i) {
            if (i != index && Entry(i)->IsLinked()) {
                other = i;
            }
        }
    }
    // The entry is hidden and deselected before the replacement is selected.
    ShowEntry(index, false, false);
    if (other >= 0) {
        ShowEntry(other, true, true);
    }
}

void DeviceList::SelectPage(const CDeviceOptionUI& entry) {
    if (auto* tab = dynamic_cast<ui::TabLayout*>(window_.FindControl(entry.GetBoundPageName()))) {
        tab->SelectItem(entry.GetBoundPageIndex());
    }
    if (auto* power = dynamic_cast<ui::TabLayout*>(window_.FindControl(entry.GetPowerPageName()))) {
        // A negative power index hides the power tab instead of selecting an item in it.
        if (entry.GetPowerPageIndex() < 0) {
            power->SetVisible(false);
        } else {
            power->SetVisible(true);
            power->SelectItem(entry.GetPowerPageIndex());
        }
    }
}

void DeviceList::ShowEntry(int index, bool visible, bool select) {
    CDeviceOptionUI* entry = Entry(index);
    if (entry == nullptr) {
        return;
    }
    entry->SetLinked(visible);
    if (select) {
        SelectPage(*entry);
        // The entry is marked selected before SelectionChanged looks for the selected entry.
        entry->SelectEntry(true);
        SelectionChanged();
    } else {
        entry->SelectEntry(false);
    }
    // The counts are taken after this entry's change, so hiding the last linked entry gives 0
    // here.
    const int linked = LinkedCount();
    int synchro = 0;
    for (int i = 0; i < EntryCount(); ++i) {
        synchro += Entry(i)->IsLinked() && Entry(i)->IsSynchro() ? 1 : 0;
    }
    RefreshNoDeviceLink();
    // With nothing linked, both tabs fall back to their first page.
    if (linked == 0) {
        pages_->SelectItem(0);
        powerPages_->SelectItem(0);
    }
    if (linked < 2) {
        // One device alone has nothing to hold its lighting for.
        ForEachDevice([](CHalvenorUSBDevice& device) { device.Command().SetLightPause(0); });
    }
    // Synchro needs two linked entries. With fewer, for example after the other device is
    // unplugged, every entry's flag is cleared, the unlinked ones included.
    if (synchro < 2) {
        for (int i = 0; i < EntryCount(); ++i) {
            Entry(i)->SetSynchro(false);
        }
    }
}

void DeviceList::SelectPrevious() {
    int selected = -1;
    // This finds the first entry that is both linked and selected, or -1 when none is; -1 makes
    // both moves do nothing.
    for (int i = 0; i < EntryCount() && selected < 0; ++i) {
        selected = Entry(i)->IsLinked() && Entry(i)->IsEntrySelected() ? i : -1;
    }
    // Unlinked entries are skipped: with 0 and 2 linked and 2 selected, entry 0 is selected. At
    // entry 0 nothing happens.
    for (int i = selected - 1; selected > 0 && i >= 0; --i) {
        if (Entry(i)->IsLinked()) {
            ShowEntry(i, true, true);
            return;
        }
    }
}

void DeviceList::SelectNext() {
    int selected = -1;
    for (int i = 0; i < EntryCount() && selected < 0; ++i) {
        selected = Entry(i)->IsLinked() && Entry(i)->IsEntrySelected() ? i : -1;
    }
    // Searches forward past unlinked entries; at the last linked entry nothing changes.
    for (int i = selected + 1; selected >= 0 && i < EntryCount(); ++i) {
        if (Entry(i)->IsLinked()) {
            ShowEntry(i, true, true);
            return;
        }
    }
}

void DeviceList::SelectionChanged() {
    for (int i = 0; i < EntryCount(); ++i) {
        CDeviceOptionUI* entry = Entry(i);
        // The first selected entry wins whether it is linked or not. With none selected, the
        // current entry and icon stay as they were.
        if (entry->IsEntrySelected()) {
            currentEntry_ = i;
            currentIconKind_ = entry->GetIconKind();
            currentIconVariant_ = entry->GetIconVariant();
            if (auto* power = dynamic_cast<ui::TabLayout*>(window_.FindControl(entry->GetPowerPageName()))) {
                // The power tab is shown only for a non-negative power index, the same rule
                // SelectPage uses.
                power->SetVisible(entry->GetPowerPageIndex() >= 0);
                if (entry->GetPowerPageIndex() >= 0) {
                    power->SelectItem(entry->GetPowerPageIndex());
                }
            }
            return;
        }
    }
}

CHalvenorUSBDevice* DeviceList::CurrentDevice() const {
    for (int i = 0; i < EntryCount(); ++i) {
        const CDeviceOptionUI* entry = Entry(i);
        if (entry->IsLinked() && entry->IsEntrySelected()) {
            // The cast goes back from the entry's target interface; an attached object that is not
            // a device gives nullptr.
            return dynamic_cast<CHalvenorUSBDevice*>(entry->GetDevice());
        }
    }
    return nullptr;
}

int DeviceList::FirstLinkedEntry() const {
    for (int i = 0; i < EntryCount(); ++i) {
        if (Entry(i)->IsLinked()) {
            return i;
        }
    }
    return -1;
}

int DeviceList::LinkedCount() const {
    int count = 0;
    for (int i = 0; i < EntryCount(); ++i) {
        count += Entry(i)->IsLinked() ? 1 : 0;
    }
    return count;
}

void DeviceList::RefreshNoDeviceLink() {
    if (noDevice_ != nullptr) {
        noDevice_->SetVisible(LinkedCount() == 0);
    }
}

void DeviceList::SetPresentEnabled(bool on) {
    // The headset has no lights to present.
    for (ListIndex list : {kKeyboards, kMice, kMousePads}) {
        for (CHalvenorUSBDevice* device : devices_[list]) {
            device->SetPresentEnabled(on);
        }
    }
    // Entries re-check their pictures only after every device has the new flag.
    PreviewConditionsChanged();
}

void DeviceList::SetDisplayEnabled(bool on) {
    for (ListIndex list : {kKeyboards, kMice, kMousePads}) {
        for (CHalvenorUSBDevice* device : devices_[list]) {
            device->SetDisplayEnabled(on);
        }
    }
    PreviewConditionsChanged();
}

// A picture that stopped for a flag starts again once the flags allow it.
void DeviceList::PreviewConditionsChanged() {
    for (int i = 0; i < EntryCount(); ++i) {
        Entry(i)->PreviewConditionsChanged();
    }
}

void DeviceList::RebuildKeyInfo() {
    // Only mice rebuild their key texts; keyboards redraw their panels.
    for (CHalvenorUSBDevice* device : devices_[kMice]) {
        if (auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(device)) {
            mouse->RebuildKeyInfo();
        }
    }
    for (CHalvenorUSBDevice* device : devices_[kKeyboards]) {
        device->RefreshPanels();
    }
}

void DeviceList::ForEachDevice(const std::function<void(CHalvenorUSBDevice&)>& run) {
    // Unlike the two flag setters, this loop includes headsets.
    for (ListIndex list : {kKeyboards, kMice, kMousePads, kHeadsets}) {
        for (CHalvenorUSBDevice* device : devices_[list]) {
            run(*device);
        }
    }
}

}  // namespace app
