#include "devices/USBDevice.h"

#include <algorithm>
#include <charconv>

#include "device/lighting/LightingRunner.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeyButtons.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace {

constexpr auto kIdlePoll = std::chrono::milliseconds(100);
// A look, new settings or a stop end this sleep; the limit is only a safety net.
constexpr auto kUnwatchedSleep = std::chrono::minutes(10);
// Frames computed at one wake while the picture is watched: each wake of the thread costs more than the
// passes it runs, and a few frames ahead keep it to one wake in this many frames.
constexpr int kFramesAhead = 6;
constexpr uint16_t kUsageSettingsChanged = 0x401;
constexpr uint16_t kUsageOther = 0x404;
constexpr size_t kMaxInputReport = 1024;

// "light_12" -> ("light_", 12); nothing when the name has no "_" or no number after the last one.
bool SplitButtonName(const std::string& name, std::string& prefix, int& number) {
    const auto underscore = name.find_last_of('_');
    if (underscore == std::string::npos) {
        return false;
    }
    prefix = name.substr(0, underscore + 1);
    const char* first = name.data() + underscore + 1;
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last && first != last;
}

ui::Control* FindByClass(const ui::Container& root, std::string_view cls) {
    for (int i = 0; i < root.GetCount(); ++i) {
        ui::Control* child = root.GetItemAt(i);
        if (child->GetClass() == cls) {
            return child;
        }
        if (auto* container = dynamic_cast<ui::Container*>(child)) {
            if (ui::Control* found = FindByClass(*container, cls)) {
                return found;
            }
        }
    }
    return nullptr;
}

void CollectKeyButtons(const ui::Container& root, std::vector<CDeviceKeyButtonUI*>& out) {
    for (int i = 0; i < root.GetCount(); ++i) {
        ui::Control* child = root.GetItemAt(i);
        if (auto* button = dynamic_cast<CDeviceKeyButtonUI*>(child)) {
            out.push_back(button);
        } else if (auto* container = dynamic_cast<ui::Container*>(child)) {
            CollectKeyButtons(*container, out);
        }
    }
}

}  // namespace

CHalvenorUSBDevice::CHalvenorUSBDevice(std::shared_ptr<IHidBus> bus) : command_(bus), notification_(bus) {
    keyMaps_.fill(std::vector<uint8_t>(kReactiveSize, kNoSlot));
}

CHalvenorUSBDevice::~CHalvenorUSBDevice() {
    StopThreads();
    CDeviceOptionUI* entry = nullptr;
    {
        std::lock_guard lock(entryLock_);
        entry = entry_;
        entry_ = nullptr;
    }
    if (entry != nullptr) {
        entry->AttachDevice(nullptr);
    }
    CloseNotificationChannel();
    CloseCommandChannel();
}

void CHalvenorUSBDevice::SetBus(std::shared_ptr<IHidBus> bus) {
    command_.Channel().SetBus(bus);
    notification_.Channel().SetBus(std::move(bus));
}

void CHalvenorUSBDevice::SetIdentity(const DeviceIdentityRow& row) {
    identity_ = row;
    kind_ = row.kind;
    role_ = row.role;
}

void CHalvenorUSBDevice::SetKeyCount(int count) {
    keyButtons_.assign(static_cast<size_t>(std::max(count, 0)), nullptr);
}

void CHalvenorUSBDevice::SetLightCount(int count) {
    const auto n = static_cast<size_t>(std::clamp<int>(count, 0, lighting::kMaxLights));
    lightButtons_.assign(n, nullptr);
    std::lock_guard lock(areaLock_);
    lightValues_.assign(n, 0);
    areaSettings_.assign(n, {});
}

std::string CHalvenorUSBDevice::DefaultDataFolder() const {
    return folders::DefaultDataFolder();
}

std::string CHalvenorUSBDevice::DefaultProfilePath() const {
    return DefaultDataFolder() + deviceFolderName_ + ".Json";
}

std::string CHalvenorUSBDevice::Translate(std::string_view id) const {
    ui::PaintManager* manager = GetManager();
    if (manager != nullptr && manager->GetResources() != nullptr) {
        if (auto text = manager->GetResources()->Translate(id, "text_test")) {
            return *text;
        }
    }
    return std::string(id);
}

std::string CHalvenorUSBDevice::UserFolder() const {
    const std::string folder = folders::UserFolder() + deviceFolderName_ + "/";
    folders::EnsureFolder(folder);
    return folder;
}

std::string CHalvenorUSBDevice::ProfilePath() const {
    return UserFolder() + profileBaseName_ + ".Json";
}

std::string CHalvenorUSBDevice::LightConfigPath() const {
    return UserFolder() + lightConfigName_ + ".config";
}

// ---- channels and threads

bool CHalvenorUSBDevice::OpenCommandChannel(const DeviceIdentityRow& row) {
    if (!command_.OpenChannel(row.path)) {
        return false;
    }
    command_.SetLongTimeout(row.kind == DeviceKind::WirelessMouse);
    SetIdentity(row);
    keyTableSlots_.reset();  // the table read last may be another device's
    return true;
}

bool CHalvenorUSBDevice::OpenNotificationChannel(const std::string& path) {
    {
        std::lock_guard io(notification_.IoLock());
        if (notification_.IsOpen()) {
            return true;
        }
    }
    if (!notification_.OpenChannel(path)) {
        return false;
    }
    notifyThread_.Start([this](devices::WorkerThread& t) { NotificationLoop(t); },
                        [this] { notification_.CloseChannel(); });
    return true;
}

void CHalvenorUSBDevice::CloseCommandChannel() {
    command_.CloseChannel();
}

void CHalvenorUSBDevice::CloseNotificationChannel() {
    // Stopping closes the channel, which is what ends a read that waits without limit.
    notifyThread_.Stop();
    notification_.CloseChannel();
}

void CHalvenorUSBDevice::StopThreads() {
    lightThread_.Stop();
    notifyThread_.Stop();
}

uint32_t CHalvenorUSBDevice::NotificationCount(uint16_t usage) const {
    return usage == kUsageSettingsChanged ? settingsRequests_.load() : otherNotifications_.load();
}

void CHalvenorUSBDevice::NotificationLoop(devices::WorkerThread& thread) {
    CHidTransport& channel = notification_.Channel();
    // Larger than any input report of the devices: a read takes one whole report, whatever its length.
    std::vector<uint8_t> report(kMaxInputReport);
    while (!thread.StopRequested()) {
        size_t got = 0;
        if (!notification_.IsOpen() || channel.ReadReport(report.data(), report.size(), -1, got) == 0) {
            // Closed or gone: nothing to read until the device list closes the channel.
            if (!thread.WaitFor(kIdlePoll)) {
                break;
            }
            continue;
        }
        channel.DecodeInputReport(report.data(), got);
        diag::Write("接收到自动添加设备的同步信息要求  TEST");
        const std::vector<DecodeItem> items = channel.InputDecodeItemsSnapshot();
        if (items.empty()) {
            continue;
        }
        const DecodeItem& item = items.front();
        const uint16_t usage = item.isButton ? (item.usages.empty() ? 0 : item.usages.front()) : item.usage;
        if (usage == kUsageSettingsChanged) {
            diag::Write("接收到自动添加设备的同步信息要求");
            ++settingsRequests_;
            RequestEntryTimer(panels::kTimerReload, ReloadDelayMs());
        } else if (usage == kUsageOther) {
            ++otherNotifications_;
        } else {
            OnNotification(usage);
        }
    }
    diag::Write("MS设备同步线程设定退出");
}

void CHalvenorUSBDevice::SetLighting(std::unique_ptr<lighting::DeviceLighting> lighting) {
    lightThread_.Stop();
    lighting_ = std::move(lighting);
}

void CHalvenorUSBDevice::StartLightingThread() {
    lightThread_.Stop();
    if (lighting_ == nullptr) {
        return;
    }
    lightThread_.Start([this](devices::WorkerThread& t) { LightingLoop(t); });
}

// The lighting's clock, moved ahead to compute frames before they fall due.
class CHalvenorUSBDevice::AheadClock final : public lighting::ILightClock {
  public:
    explicit AheadClock(const lighting::ILightClock& clock) : clock_(clock) {}
    uint64_t NowMs() const override { return clock_.NowMs() + aheadMs_; }
    void SetAhead(uint64_t ms) { aheadMs_ = ms; }

  private:
    const lighting::ILightClock& clock_;
    uint64_t aheadMs_ = 0;
};

void CHalvenorUSBDevice::LightingLoop(devices::WorkerThread& thread) {
    AheadClock clock(clock_);
    lighting::LightingRunner runner(*lighting_, clock);
    runner.Start();
    bool idle = false;
    bool published = false;
    while (!thread.StopRequested()) {
        if (!command_.IsOpen() || command_.LightPause() != 0) {
            idle = true;
            if (!thread.WaitFor(kIdlePoll)) {
                break;
            }
            continue;
        }
        if (idle) {
            // Passes missed while closed, paused or unwatched are not caught up: nobody saw them.
            runner.Resync();
            idle = false;
        }
        const uint64_t now = clock_.NowMs();
        // The frames reach only the picture, which shows one every kPreviewIntervalMs at most: waking
        // more often (a pass every millisecond, fast speeds) computes frames nobody sees. The passes
        // in between are caught up at the next wake with the times they would have had. While the
        // frames of the last wake were not taken (the window hidden, minimised or not in use, the entry
        // not selected) the thread sleeps until the entry takes a frame again.
        framesUnwatched_ = true;
        const bool unwatched = shownSerial_.load() < firstAheadSerial_.load();
        framesUnwatched_ = unwatched;
        // New settings: a frame of them at once, and the frames computed ahead under the old ones go.
        const bool requested = frameRequested_.exchange(false);
        if (requested) {
            lighting_->ComputeFrame(now);
            runner.Resync();
        }
        const int count = unwatched ? 1 : kFramesAhead;
        if (ComputeFrames(runner, clock, now, count, !published || requested)) {
            published = true;
            std::lock_guard lock(entryLock_);
            if (entry_ != nullptr) {
                entry_->FrameComputed();
            }
        }
        if (unwatched && published && !requested) {
            // Nobody takes the frames: sleep until a look, new settings or a stop, then start from then.
            idle = true;
            if (!thread.WaitFor(kUnwatchedSleep)) {
                break;
            }
            continue;
        }
        const uint64_t last = now + static_cast<uint64_t>(count - 1) * panels::kPreviewIntervalMs;
        const uint64_t wakeMs = std::max(runner.NextWakeMs(), last + panels::kPreviewIntervalMs);
        const auto wake = std::chrono::steady_clock::time_point(std::chrono::milliseconds(wakeMs));
        if (!thread.WaitUntil(wake)) {
            break;
        }
    }
    diag::Write("MS灯光线程设定退出");
}

bool CHalvenorUSBDevice::ComputeFrames(lighting::LightingRunner& runner, AheadClock& clock, uint64_t now,
                                       int count, bool always) {
    std::vector<AheadFrame> frames;
    std::array<uint32_t, lighting::kMaxLights> previous{};
    std::array<lighting::LightValue, lighting::kMaxLights> values{};
    const size_t n = std::min(lighting_->LightCount(), values.size());
    {
        std::lock_guard lock(areaLock_);
        std::copy_n(lightValues_.begin(), std::min(n, lightValues_.size()), previous.begin());
    }
    for (int k = 0; k < count; ++k) {
        const uint64_t ahead = static_cast<uint64_t>(k) * panels::kPreviewIntervalMs;
        clock.SetAhead(ahead);
        if (runner.RunDue() == 0 && !lighting_->NeedsEveryPass()) {
            continue;
        }
        lighting_->CopyValues(std::span(values.data(), n));
        AheadFrame frame;
        // The first is shown at once, also when the passes of this very moment were run already.
        frame.dueMs = frames.empty() ? now : now + ahead;
        for (size_t i = 0; i < n; ++i) {
            frame.values[i] = lighting::PackLightValue(values[i]);
        }
        // A frame that leaves every light as it was is not announced: the picture would redraw nothing.
        if (always || frame.values != previous) {
            previous = frame.values;
            frames.push_back(frame);
            always = false;
        }
    }
    clock.SetAhead(0);
    if (frames.empty()) {
        return false;
    }
    std::lock_guard lock(areaLock_);
    for (AheadFrame& frame : frames) {
        frame.serial = ++frameSerial_;
    }
    firstAheadSerial_ = frames.front().serial;
    std::copy_n(frames.back().values.begin(), std::min(n, lightValues_.size()), lightValues_.begin());
    std::erase_if(ahead_, [&](const AheadFrame& f) { return f.dueMs >= frames.front().dueMs; });
    ahead_.insert(ahead_.end(), frames.begin(), frames.end());
    return true;
}

uint64_t CHalvenorUSBDevice::GetFrameSerial() const {
    // A frame due within half an interval is shown now: the entry's timer and this clock are not the
    // same clock, and one a moment early beats a wake-up more for it.
    const uint64_t now = clock_.NowMs() + panels::kPreviewIntervalMs / 2;
    std::lock_guard lock(areaLock_);
    auto due = ahead_.end();
    for (auto it = ahead_.begin(); it != ahead_.end() && it->dueMs <= now; ++it) {
        due = it;
    }
    uint64_t serial = shownSerial_.load();
    if (due != ahead_.end()) {
        serial = due->serial;
        for (size_t i = 0; i < lightButtons_.size(); ++i) {
            if (lightButtons_[i] == nullptr) {
                continue;
            }
            const lighting::LightValue v = lighting::UnpackLightValue(due->values[i]);
            const int colour = v.red << 16 | v.green << 8 | v.blue;
            lightButtons_[i]->SetLightOverlay(colour, v.brightness, true);
        }
        ahead_.erase(ahead_.begin(), std::next(due));
    }
    shownSerial_ = serial;
    if (framesUnwatched_) {
        lightThread_.Poke();  // the picture is watched again: frames at its pace from now on
    }
    return serial;
}

bool CHalvenorUSBDevice::HasFramesAhead() const {
    std::lock_guard lock(areaLock_);
    return !ahead_.empty();
}

void CHalvenorUSBDevice::SetSelectorEntry(CDeviceOptionUI* entry) {
    std::lock_guard lock(entryLock_);
    entry_ = entry;
}

void CHalvenorUSBDevice::RequestEntryTimer(uintptr_t id, uint32_t elapseMs) {
    std::lock_guard lock(entryLock_);
    if (entry_ != nullptr) {
        entry_->RequestTimer(id, elapseMs);
    }
}

// ---- picture, lights and pages

CDeviceProfileUI* CHalvenorUSBDevice::OpenProfilePanel(DeviceKind kind, int firstFunctionPage) {
    auto* panel = dynamic_cast<CDeviceProfileUI*>(FindControlByClass("DeviceProfile"));
    if (panel == nullptr) {
        return nullptr;
    }
    panel->SetDeviceKind(static_cast<int>(kind));
    panel->SetProfilePaths(UserFolder(), DefaultProfilePath());
    panel->LoadProfileList();
    SetFunctionPage(firstFunctionPage);
    panel->SelectTab(firstFunctionPage - 1);
    SetProfileBaseName(panel->GetCurrentProfileId());
    return panel;
}

void CHalvenorUSBDevice::BindDevicePicture() {
    if (layoutFile_.empty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return;
    }
    auto* panel = dynamic_cast<ui::Container*>(FindByClass(*this, "SelectPanel"));
    if (panel == nullptr) {
        return;
    }
    std::vector<CDeviceKeyButtonUI*> buttons;
    CollectKeyButtons(*panel, buttons);
    // A key may also be a light: its user data names the light ("light_12"), so one button shows both.
    for (CDeviceKeyButtonUI* button : buttons) {
        for (const std::string& name : {button->GetName(), button->GetUserData()}) {
            std::string prefix;
            int number = 0;
            if (!SplitButtonName(name, prefix, number) || number < 0) {
                continue;
            }
            if (prefix == "key_" && number < GetKeyCount()) {
                keyButtons_[static_cast<size_t>(number)] = button;
            } else if (prefix == "light_" && number < GetLightCount()) {
                lightButtons_[static_cast<size_t>(number)] = button;
                button->SetLightOverlay(0xFFFFFF, 255, true);
            }
        }
    }
}

void CHalvenorUSBDevice::SetLightValue(int index, uint32_t value) {
    std::lock_guard lock(areaLock_);
    if (index >= 0 && static_cast<size_t>(index) < lightValues_.size()) {
        lightValues_[static_cast<size_t>(index)] = value;
    }
}

uint32_t CHalvenorUSBDevice::GetLightValue(int index) const {
    std::lock_guard lock(areaLock_);
    if (index < 0 || static_cast<size_t>(index) >= lightValues_.size()) {
        return 0;
    }
    return lightValues_[static_cast<size_t>(index)];
}

const std::array<uint8_t, CHalvenorUSBDevice::kAreaSettingSize>& CHalvenorUSBDevice::GetAreaSetting(
    int index) const {
    static const std::array<uint8_t, kAreaSettingSize> kNone{};
    if (index < 0 || static_cast<size_t>(index) >= areaSettings_.size()) {
        return kNone;
    }
    return areaSettings_[static_cast<size_t>(index)];
}

ui::Control* CHalvenorUSBDevice::FindControlByClass(std::string_view cls) const {
    return FindByClass(*this, cls);
}

CDeviceKeyButtonUI* CHalvenorUSBDevice::GetKeyButton(int index) const {
    return index >= 0 && index < GetKeyCount() ? keyButtons_[static_cast<size_t>(index)] : nullptr;
}

CDeviceKeyButtonUI* CHalvenorUSBDevice::GetLightButton(int index) const {
    return index >= 0 && index < GetLightCount() ? lightButtons_[static_cast<size_t>(index)] : nullptr;
}

void CHalvenorUSBDevice::SetKeySlotMap(int which, const std::vector<uint8_t>& map) {
    if (which >= 0 && which < static_cast<int>(keyMaps_.size())) {
        keyMaps_[static_cast<size_t>(which)] = map;
    }
}

void CHalvenorUSBDevice::SetLightColourRecord(uint32_t a, uint32_t b, uint32_t colour) {
    lightRecordA_ = a;
    lightRecordB_ = b;
    lightColour24_ = colour & 0xFFFFFF;
}

void CHalvenorUSBDevice::SetFunctionPage(int type) {
    functionPage_ = type;
    if (!switchesLooked_) {
        functionSwitch_ = dynamic_cast<ui::TabLayout*>(FindSubControl("device_function_switch"));
        keyFunctionSwitch_ = dynamic_cast<ui::TabLayout*>(FindSubControl("device_key_function_switch"));
        switchesLooked_ = functionSwitch_ != nullptr || keyFunctionSwitch_ != nullptr;
    }
    int page = 0;
    int keyPage = -1;
    switch (type) {
        case 2:
        case 6:
            keyPage = 1;
            break;
        case 3:
        case 8:
            page = 1;
            break;
        case 4:
            if (kind_ == DeviceKind::Keyboard || kind_ == DeviceKind::Mouse) {
                page = 3;
            } else {
                keyPage = 2;
            }
            break;
        case 7:
            keyPage = 2;
            break;
        case 5:
            page = 2;
            break;
        default:
            keyPage = 0;
            break;
    }
    if (functionSwitch_ != nullptr) {
        functionSwitch_->SelectItem(page);
    }
    if (keyFunctionSwitch_ != nullptr && keyPage >= 0) {
        keyFunctionSwitch_->SelectItem(keyPage);
    }
}
