/*
 * Drives one device selector entry: its images and options, and when the attached device's
 * lighting picture is redrawn. Device threads report frames through FrameComputed and ask for
 * timers through RequestTimer, both through the shared EntryMailbox, which posts at most one frame
 * wake at a time to the UI loop. On the UI thread, OnFrameWake either draws at once or arms the
 * preview timer, and OnPreviewTimer draws, then keeps its timer only while frames wait ahead. When
 * PreviewWanted fails the entry parks, and PreviewConditionsChanged resumes it.
 */
#include "panels/DeviceOption.h"

#include <algorithm>

#include "ui/Button.h"
#include "ui/EventLoop.h"
#include "ui/Label.h"
#include "ui/PaintManager.h"

namespace panels {

// Kind 3 needs variant 0 or 1, and any other variant gives an empty prefix. Unlisted kinds give
// "unknow". Example: (3, 1) gives "soft_mp", while (3, 2) gives "".
std::string DeviceIconPrefix(int kind, int variant) {
    switch (kind) {
        case 1:
            return "kb";
        case 2:
            return "ms";
        case 3:
            return variant == 0 ? "hard_mp" : variant == 1 ? "soft_mp" : "";
        case 4:
        case 7:
            return "hd";
        case 5:
            return "hub";
        default:
            return "unknow";
    }
}

// Example: (2, 0) gives "ms_device_name_text". An empty prefix stays empty rather than becoming a
// bare suffix.
std::string DeviceNameTextId(int kind, int variant) {
    const std::string prefix = DeviceIconPrefix(kind, variant);
    return prefix.empty() ? prefix : prefix + "_device_name_text";
}

}  // namespace panels

namespace {

std::string IconPath(const std::string& prefix, const char* suffix) {
    return "common/device_ico/" + prefix + suffix;
}

}  // namespace

// The mailbox points back at the entry until the destructor clears it. The images start as the
// "unknow" set until SetDeviceIcon chooses another.
CDeviceOptionUI::CDeviceOptionUI() : mailbox_(std::make_shared<panels::EntryMailbox>()) {
    mailbox_->entry = this;
    normalImage_ = IconPath("unknow", "_device_normal.png");
    selectedImage_ = IconPath("unknow", "_device_selected.png");
    synchroNormalImage_ = IconPath("unknow", "_device_synchro_normal.png");
    synchroSelectedImage_ = IconPath("unknow", "_device_synchro_selected.png");
}

CDeviceOptionUI::~CDeviceOptionUI() {
    {
        // This is cleared first and under the lock, so tasks already posted find no entry and
        // device threads can post nothing more.
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->entry = nullptr;
        mailbox_->loop = nullptr;
    }
    if (device_ != nullptr) {
        device_->SetSelectorEntry(nullptr);
    }
    if (listeningTo_ != nullptr) {
        listeningTo_->RemoveNotifier(this);
        listeningTo_->RemoveOnScreenListener(this);
    }
}

void CDeviceOptionUI::SetManager(ui::PaintManager* manager, ui::Container* parent) {
    // Listeners move only when the manager changes, so a repeated call with the same manager adds
    // nothing twice.
    if (manager != listeningTo_) {
        if (listeningTo_ != nullptr) {
            listeningTo_->RemoveNotifier(this);
            listeningTo_->RemoveOnScreenListener(this);
        }
        listeningTo_ = manager;
        if (manager != nullptr) {
            manager->AddNotifier(this);
            manager->AddOnScreenListener(this);
        }
    }
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->loop = manager != nullptr ? manager->GetEventLoop() : nullptr;
    }
    HorizontalLayout::SetManager(manager, parent);
    if (manager != nullptr) {
        // The entry takes the new manager's screen state, which may start or park the preview.
        SetOnScreen(manager->IsOnScreen());
    }
}

ui::Option* CDeviceOptionUI::SelectOption() const {
    return dynamic_cast<ui::Option*>(FindSubControl("device_select"));
}

ui::Option* CDeviceOptionUI::SynchroOption() const {
    return dynamic_cast<ui::Option*>(FindSubControl("synchro_device_select"));
}

void CDeviceOptionUI::SetLinked(bool linked) {
    SetVisible(linked);
}

void CDeviceOptionUI::SetVisible(bool visible) {
    // Visibility and the linked flag stay one value, whichever of SetLinked and SetVisible is
    // called.
    linked_ = visible;
    HorizontalLayout::SetVisible(visible);
}

void CDeviceOptionUI::SetDeviceIcon(int kind, int variant) {
    iconKind_ = kind;
    iconVariant_ = variant;
    const std::string prefix = panels::DeviceIconPrefix(kind, variant);
    // The kind and variant are kept even on this path, while the images and tooltip stay as they
    // were.
    if (prefix.empty()) {
        return;
    }
    normalImage_ = IconPath(prefix, "_device_normal.png");
    selectedImage_ = IconPath(prefix, "_device_selected.png");
    synchroNormalImage_ = IconPath(prefix, "_device_synchro_normal.png");
    synchroSelectedImage_ = IconPath(prefix, "_device_synchro_selected.png");
    if (ui::Option* option = SelectOption()) {
        option->SetImage("normalimage", normalImage_);
        option->SetImage("disabledimage", normalImage_);
        option->SetImage("selectedimage", selectedImage_);
        option->SetToolTip(panels::DeviceNameTextId(kind, variant));
    }
}

// Only the normal and selected images change. The disabled image stays the plain normal one that
// SetDeviceIcon set.
void CDeviceOptionUI::ApplyDeviceImages(bool synchro) {
    if (ui::Option* option = SelectOption()) {
        option->SetImage("normalimage", synchro ? synchroNormalImage_ : normalImage_);
        option->SetImage("selectedimage", synchro ? synchroSelectedImage_ : selectedImage_);
    }
}

void CDeviceOptionUI::ShowSynchroOption(bool show) {
    ui::Option* synchro = SynchroOption();
    if (synchro != nullptr) {
        synchro->SetVisible(show);
    }
    ApplyDeviceImages(synchro != nullptr && synchro->IsSelected());
}

void CDeviceOptionUI::SetSynchro(bool synchro) {
    if (ui::Option* option = SynchroOption()) {
        option->Selected(synchro, true);
    }
    ApplyDeviceImages(synchro);
}

bool CDeviceOptionUI::IsSynchro() const {
    const ui::Option* option = SynchroOption();
    return option != nullptr && option->IsSelected();
}

void CDeviceOptionUI::SelectEntry(bool select) {
    if (ui::Option* option = SelectOption()) {
        option->Selected(select, true);
    }
}

bool CDeviceOptionUI::IsEntrySelected() const {
    const ui::Option* option = SelectOption();
    return option != nullptr && option->IsSelected();
}

void CDeviceOptionUI::BindDevicePage(std::string tabLayoutName, int index) {
    if (ui::Option* option = SelectOption()) {
        option->BindTabLayout(std::move(tabLayoutName), index);
    }
}

int CDeviceOptionUI::GetBoundPageIndex() const {
    const ui::Option* option = SelectOption();
    return option != nullptr ? option->GetBoundTabIndex() : -1;
}

std::string CDeviceOptionUI::GetBoundPageName() const {
    const ui::Option* option = SelectOption();
    return option != nullptr ? option->GetBoundTabLayout() : std::string();
}

// An empty name or a negative index leaves that part unchanged, so either one may be set alone.
void CDeviceOptionUI::SetPowerPage(const std::string& name, int index) {
    if (!name.empty()) {
        powerPageName_ = name;
    }
    if (index >= 0) {
        powerPageIndex_ = index;
    }
}

void CDeviceOptionUI::SetEntryGroup(std::string group) {
    if (ui::Option* option = SelectOption()) {
        option->SetGroup(std::move(group));
    }
}

void CDeviceOptionUI::SetEntryName(std::string text) {
    if (auto* label = dynamic_cast<ui::Label*>(FindSubControl("device_select_name"))) {
        label->SetText(std::move(text));
    }
}

// A new preview control has drawn nothing yet. Parking it lets PreviewConditionsChanged start it
// now if everything else allows.
void CDeviceOptionUI::SetPreviewControl(ui::Control* preview) {
    preview_ = preview;
    drawnAny_ = false;
    previewParked_ = true;
    PreviewConditionsChanged();
}

void CDeviceOptionUI::AttachDevice(panels::IDeviceEntryTarget* device) {
    if (device == device_) {
        return;
    }
    if (device_ != nullptr) {
        device_->SetSelectorEntry(nullptr);
        // All six of the entry's timers, 1000 to 1005, belonged to the old device.
        for (uintptr_t id = panels::kTimerPreview; id <= panels::kTimerStatus; ++id) {
            KillTimer(id);
        }
        std::lock_guard lock(mailbox_->mutex);
        // Clearing the flag lets the new device's first frame post a wake.
        mailbox_->frameWakePending = false;
    }
    device_ = device;
    drawnAny_ = false;
    // The entry is not parked, so the preview for the new device starts from its first frame wake
    // or from kTimerConnected.
    previewParked_ = false;
    if (device_ != nullptr) {
        device_->SetSelectorEntry(this);
    }
}

void CDeviceOptionUI::StartRefresh() {
    if (device_ != nullptr) {
        SetTimer(panels::kTimerConnected, panels::kRefreshDelayMs);
    }
}

void CDeviceOptionUI::FrameComputed() {
    std::lock_guard lock(mailbox_->mutex);
    // A second frame that arrives before the wake runs posts nothing, and the wake reads the
    // latest frame serial anyway.
    if (mailbox_->frameWakePending || mailbox_->loop == nullptr) {
        return;
    }
    mailbox_->frameWakePending = true;
    // The task holds the mailbox rather than the entry, and it checks on the UI thread that the
    // entry still exists.
    mailbox_->loop->Post([mailbox = mailbox_] {
        if (mailbox->entry != nullptr) {
            mailbox->entry->OnFrameWake();
        }
    });
}

void CDeviceOptionUI::RequestTimer(uintptr_t id, uint32_t elapseMs) {
    ui::IEventLoop* loop = nullptr;
    {
        std::lock_guard lock(mailbox_->mutex);
        loop = mailbox_->loop;
        // From another thread the timer is set by a posted task, which drops it if the entry or
        // its device is gone by then.
        if (loop != nullptr && !loop->IsLoopThread()) {
            loop->Post([mailbox = mailbox_, id, elapseMs] {
                if (mailbox->entry != nullptr && mailbox->entry->device_ != nullptr) {
                    mailbox->entry->SetTimer(id, elapseMs);
                }
            });
            return;
        }
    }
    // On the loop thread the timer is set directly, after the lock has been released.
    if (loop != nullptr && device_ != nullptr) {
        SetTimer(id, elapseMs);
    }
}

// A repeated value changes nothing, so only a real change parks or resumes the preview.
void CDeviceOptionUI::SetOnScreen(bool onScreen) {
    if (onScreen == onScreen_) {
        return;
    }
    onScreen_ = onScreen;
    if (!onScreen) {
        // Nothing wakes while hidden: the next frame parks until the window is back.
        if (GetManager() != nullptr && GetManager()->HasTimer(this, panels::kTimerPreview)) {
            KillTimer(panels::kTimerPreview);
            previewParked_ = true;
        }
        return;
    }
    PreviewConditionsChanged();
}

// Every condition for drawing must hold: a device and a preview control, the window on screen,
// this entry selected, and the device's display on with its command channel open.
bool CDeviceOptionUI::PreviewWanted() const {
    return device_ != nullptr && preview_ != nullptr && onScreen_ && IsEntrySelected() &&
           device_->IsDisplayEnabled() && device_->IsCommandChannelOpen();
}

void CDeviceOptionUI::PreviewConditionsChanged() {
    // Only a parked preview is armed, so a timer that is already running is left alone.
    if (previewParked_ && PreviewWanted()) {
        ArmPreview();
    }
}

void CDeviceOptionUI::OnFrameWake() {
    // Without a device only the pending flag is cleared, so a later device can still wake the
    // entry.
    if (device_ == nullptr) {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->frameWakePending = false;
        return;
    }
    if (!PreviewWanted()) {
        previewParked_ = true;  // the wake stays pending, so further frames post nothing
        return;
    }
    // A frame that may be drawn already is drawn now, not from a timer one more wake later.
    const ui::PaintManager* manager = GetManager();
    // Example: last draw at 1000 and now 1040 gives 1040 >= 1034, so the frame is drawn now. At
    // 1020 the timer is armed for 14 ms instead.
    if (manager != nullptr && !manager->HasTimer(this, panels::kTimerPreview) &&
        (!drawnAny_ || manager->Now() >= lastDrawMs_ + panels::kPreviewIntervalMs)) {
        OnPreviewTimer();
    } else {
        ArmPreview();
    }
}

void CDeviceOptionUI::ArmPreview() {
    ui::PaintManager* manager = GetManager();
    if (manager == nullptr || manager->HasTimer(this, panels::kTimerPreview)) {
        return;
    }
    // If nothing has been drawn yet, the timer fires after 1 ms. Otherwise it waits out the rest
    // of the interval since the last draw, at least 1 ms: last 1000 and now 1020 give 14.
    uint64_t delay = 1;
    if (drawnAny_) {
        const uint64_t next = lastDrawMs_ + panels::kPreviewIntervalMs;
        const uint64_t now = manager->Now();
        delay = next > now ? next - now : 1;
    }
    SetTimer(panels::kTimerPreview, static_cast<uint32_t>(delay));
    // This marks the timer as a one-off delay, so OnPreviewTimer sets the steady
    // kPreviewIntervalMs timer if frames wait ahead.
    previewEveryInterval_ = false;
}

void CDeviceOptionUI::OnPreviewTimer() {
    if (!PreviewWanted()) {
        KillTimer(panels::kTimerPreview);
        previewParked_ = true;
        return;
    }
    previewParked_ = false;
    {
        // The flag is cleared before the serial is read, so a frame computed after the read posts
        // a new wake and is not missed.
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->frameWakePending = false;
    }
    const uint64_t serial = device_->GetFrameSerial();
    // Only a new frame is redrawn. The first time after a reset, whatever is there gets drawn.
    if (!drawnAny_ || serial != drawnSerial_) {
        drawnAny_ = true;
        drawnSerial_ = serial;
        lastDrawMs_ = GetManager() != nullptr ? GetManager()->Now() : 0;
        preview_->Invalidate();
    }
    // Frames computed ahead fall due one an interval: the timer keeps running for them rather than being
    // made anew for each.
    const ui::PaintManager* manager = GetManager();
    const bool running =
        previewEveryInterval_ && manager != nullptr && manager->HasTimer(this, panels::kTimerPreview);
    // With nothing ahead the timer stops, and the next FrameComputed wakes the entry again.
    if (!device_->HasFramesAhead()) {
        KillTimer(panels::kTimerPreview);
        previewEveryInterval_ = false;
    } else if (!running) {
        SetTimer(panels::kTimerPreview, panels::kPreviewIntervalMs);
        previewEveryInterval_ = true;
    }
}

bool CDeviceOptionUI::Activate() {
    if (!HorizontalLayout::Activate()) {
        return false;
    }
    SendNotify("selectchanged");
    return true;
}

void CDeviceOptionUI::Notify(ui::Notification& notification) {
    // Only a change of its own select option counts, since selection is one of the preview
    // conditions.
    if (notification.type == "selectchanged" && notification.sender != nullptr &&
        notification.sender == SelectOption()) {
        PreviewConditionsChanged();
    }
}

void CDeviceOptionUI::DoEvent(ui::UiEvent& event) {
    if (event.type != ui::EventType::Timer || event.wParam < panels::kTimerPreview ||
        event.wParam > panels::kTimerStatus) {
        HorizontalLayout::DoEvent(event);
        return;
    }
    const uintptr_t id = event.wParam;
    if (id == panels::kTimerPreview) {
        OnPreviewTimer();
        return;
    }
    // The other timers fire once: each is killed before its handler runs, and the status timer is
    // set again below.
    KillTimer(id);
    if (device_ == nullptr) {
        return;
    }
    switch (id) {
        case panels::kTimerConnected:
            device_->OnConnected();
            if (device_ == nullptr) {
                return;  // the handler let the entry go
            }
            // The picture is drawn once as the device comes up, then follows its frames.
            drawnAny_ = false;
            previewParked_ = true;
            PreviewConditionsChanged();
            // The status timer starts only when the power parameter is nonzero and the command
            // channel is open. It then repeats every kStatusIntervalMs while both still hold.
            if (device_->GetPowerParameter() != 0 && ChannelOpen()) {
                SetTimer(panels::kTimerStatus, panels::kStatusIntervalMs);
            }
            break;
        case panels::kTimerReload:
            device_->ReloadFromDevice();
            break;
        case panels::kTimerFirstHook:
            device_->FirstHook();
            break;
        case panels::kTimerSecondHook:
            device_->SecondHook();
            break;
        case panels::kTimerStatus:
            device_->RefreshStatus();
            // RefreshStatus may detach the device, so device_ is checked again.
            if (device_ != nullptr && device_->GetPowerParameter() != 0 && ChannelOpen()) {
                SetTimer(panels::kTimerStatus, panels::kStatusIntervalMs);
            }
            break;
        default:
            break;
    }
}
