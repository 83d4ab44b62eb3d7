/*
 * Implements the main window: it builds custom layout controls, routes notifications and window
 * messages, and runs device scanning and update checking on worker threads. InitWindow runs first:
 * it loads the initial language and hides title buttons that have no action. The "windowinit"
 * notification then applies the saved language, starts the device list and both workers, and arms
 * a one-shot placement timer. Workers reach the window only through sent or posted messages, which
 * HandleCustomMessage dispatches; most of those are acted on only while powerOn_ is true.
 * OnDestroy removes the hook and tray icon, stops the workers, and quits the event loop.
 */
#include "app/MainWnd.h"

#include <fmt/format.h>

#include "app/AboutWnd.h"
#include "app/SettingsFile.h"
#include "base/CaseBlind.h"
#include "devices/DeviceControls.h"
#include "devices/USBDevice.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "ui/Container.h"
#include "ui/LayoutBuilder.h"
#include "ui/Menu.h"
#include "ui/Names.h"
#include "ui/ResourceManager.h"
#include "update/UpdateProducts.h"
#include "update/UpdateSettings.h"

namespace {

// Indexed in step with titleButtons_, whose size InitWindow and HandleClick loop over, so both
// must keep nine entries in this order; index 8, "setbtn", carries the update badge in
// HandleAwakeMessage.
constexpr const char* kTitleButtonNames[] = {"closebtn",    "maxbtn",   "restorebtn",   "minbtn", "skinbtn",
                                             "gamemodebtn", "cloudbtn", "smarteyesbtn", "setbtn"};

// Layout elements the main window makes itself, compared without regard to case. Each later part adds
// its controls and sub-layouts here.
constexpr std::string_view kBuiltElements[] = {
    "CircleProgress",
    "SelectPanel",
    "DeviceKeyButton",
    "HandImgButton",
    "HandImgSelectButton",
    "RedioMacroButton",
    "ComboEditContainerElement",
    "DeviceProfile",
    "LightControl",
    "KeySetControl",
    "MacroControl",
};

}  // namespace

// Only these three names have actions, so InitWindow hides the other six title buttons wherever
// the layout has them; "closebtn" hides to the notification area and does not end the program.
const CMainWnd::Action CMainWnd::kTitleButtonActions[] = {
    {"closebtn", &CMainWnd::HideToNotificationArea},
    {"minbtn", &CMainWnd::Minimize},
    {"restorebtn", &CMainWnd::Restore},
};

// OpenMainMenu hides plain menu items whose name is not in this table; OnMenuCommand also tests
// "exit" by name before searching here.
const CMainWnd::Action CMainWnd::kMenuActions[] = {
    {"exit", &CMainWnd::Exit},
    {"about_menu", &CMainWnd::OpenAbout},
};

// Linear, case-blind search. With duplicate names the first entry wins. The returned pointer
// refers into the static table, or is nullptr when no entry matches.
const CMainWnd::Action* CMainWnd::FindAction(std::span<const Action> actions, std::string_view name) {
    for (const Action& action : actions) {
        if (base::EqualsNoCase(action.name, name)) {
            return &action;
        }
    }
    return nullptr;
}

CMainWnd::CMainWnd(ui::IDesktopServices& desktop)
    : desktop_(desktop),
      // Registering a name again gives its number: the entry registered them first, in the system's order.
      instanceMessage_(ui::MessageRegistry::Register(app::kInstanceName)),
      guidMessages_(app::RegisterGuidMessages()) {
    // The caption the system gives its window, shown in the desktop's task lists; a title in the
    // layout would replace it.
    GetPaintManager().SetWindowAttribute("title", app::kInstanceName);
}

CMainWnd::~CMainWnd() = default;

void CMainWnd::InitWindow() {
    diag::Write("InitWindow");
    ui::ResourceManager* resources = GetPaintManager().GetResources();
    language_ = std::make_unique<app::LanguageManager>(GetPaintManager(), *resources,
                                                       app::LanguageManager::DefaultLanguageListPath(),
                                                       app::SettingsFile::InUserFolder());
    // Only the initial language is loaded here; the user's saved choice is applied later, on
    // "windowinit".
    language_->LoadInitialLanguage();
    for (size_t i = 0; i < titleButtons_.size(); ++i) {
        titleButtons_[i] = FindControl(kTitleButtonNames[i]);
        if (titleButtons_[i] != nullptr && FindAction(kTitleButtonActions, kTitleButtonNames[i]) == nullptr) {
            titleButtons_[i]->SetVisible(false);
        }
    }
    // A left click toggles the window. Any other click arms the 10 ms tray-menu timer, so the menu
    // opens from HandleAwakeMessage after this callback has returned.
    desktop_.ShowTrayIcon(folders::DataFolder() + "icons/mousesorvek.svg", app::kInstanceName,
                          [this](ui::TrayClick click) {
                              if (click == ui::TrayClick::Left) {
                                  ToggleFromTray();
                              } else {
                                  SetTimer(kTimerTrayMenu, 10);
                              }
                          });
}

// Creation is tried in order: device controls, then the three named panels built from their own
// layouts with this window as handler, then the custom elements. An unknown name yields nullptr.
// "DeviceProfileUI" and "DeviceProfile" stay distinct because names must match in full.
std::unique_ptr<ui::Control> CMainWnd::CreateControl(std::string_view elementName) {
    if (auto device = devices::CreateDeviceControl(elementName)) {
        return device;
    }
    if (base::EqualsNoCase(elementName, "DeviceProfileUI")) {
        ui::LayoutBuilder builder(GetPaintManager(), *GetPaintManager().GetResources());
        return builder.Build(CDeviceProfileUI::kLayout, this);
    }
    if (base::EqualsNoCase(elementName, "KeySetControlUI")) {
        ui::LayoutBuilder builder(GetPaintManager(), *GetPaintManager().GetResources());
        return builder.Build(CKeySetControlUI::kLayout, this);
    }
    if (base::EqualsNoCase(elementName, "MacroSetControlUI")) {
        ui::LayoutBuilder builder(GetPaintManager(), *GetPaintManager().GetResources());
        return builder.Build(CMacroControlUI::kLayout, this);
    }
    for (std::string_view element : kBuiltElements) {
        if (base::EqualsNoCase(element, elementName)) {
            // The table's spelling is passed on, not the layout's, so "circleprogress" reaches the
            // factory as "CircleProgress".
            return panels::CreateCustomControl(element);
        }
    }
    return nullptr;
}

void CMainWnd::Notify(ui::Notification& notification) {
    // The focus still moves while the window is taken down; nothing is routed or logged from it any more.
    if (IsDestroyed()) {
        return;
    }
    const std::string_view type = notification.type;
    // A notification without a sender gets an empty name, which matches none of the names tested
    // below.
    const std::string_view name = notification.sender != nullptr
                                      ? std::string_view(notification.sender->GetName())
                                      : std::string_view();
    if (type != "timer" && diag::Enabled()) {
        diag::Write(fmt::format("{} {}", type, name));
    }
    // Runs once the layout exists. From here deviceList_ is non-null, the workers run, and the 100
    // ms placement timer fires a single time.
    if (type == "windowinit") {
        language_->ApplyLanguage(language_->ReadSavedLanguage());
        StartDeviceList();
        SetTimer(kTimerPlacement, 100);
        initialised_ = true;
    } else if (type == "windowsize") {
        // The placement's own resizing is not the resize it waits for.
        if (base::EqualsNoCase(name, "root") && displayChanged_ && !placing_) {
            displayChanged_ = false;
            Placement();
        }
    } else if (type == "selectchanged" && base::EqualsNoCase(name, "device_select")) {
        // Before "windowinit" there is no list to move. ConfirmDeviceSwitch can veto the change
        // and puts the old entry back itself.
        if (deviceList_ && ConfirmDeviceSwitch()) {
            deviceList_->SelectionChanged();
        }
    } else if (type == "menu") {
        // The title bar's own menu: the way to "exit" where the desktop has no notification area.
        OpenMainMenu();
    } else if (type == "click" && HandleClick(notification)) {
        return;
    } else if ((type == "setfocus" || type == "killfocus") &&
               base::EqualsNoCase(name, CKeySetControlUI::kKeyCaptureEdit)) {
        // Focus entering the key capture edit sends 1 and focus leaving sends 0; HandleHookMessage
        // receives it.
        SendMessage(kMsgHookControl, type == "setfocus" ? 1 : 0);
    } else {
        routes_.Handle(notification);
    }
}

// Title buttons are checked by pointer first. One without an action still counts as handled, so
// its click never reaches routes_. Device stepping asks about unwritten keys before it moves.
bool CMainWnd::HandleClick(const ui::Notification& notification) {
    for (size_t i = 0; i < titleButtons_.size(); ++i) {
        if (notification.sender == titleButtons_[i]) {
            if (const Action* action = FindAction(kTitleButtonActions, kTitleButtonNames[i])) {
                (this->*action->run)();
            }
            return true;
        }
    }
    const std::string& name = notification.sender->GetName();
    if (base::EqualsNoCase(name, "nodevice_ok_btn")) {
        HideToNotificationArea();
    } else if (base::EqualsNoCase(name, "control_light_status")) {
        ToggleLightControl();
    } else if (base::EqualsNoCase(name, "device_select_prev") && deviceList_) {
        if (routes_.ConfirmLeavingKeys(CurrentDevice())) {
            deviceList_->SelectPrevious();
        }
    } else if (base::EqualsNoCase(name, "device_select_next") && deviceList_) {
        if (routes_.ConfirmLeavingKeys(CurrentDevice())) {
            deviceList_->SelectNext();
        }
    } else {
        return false;
    }
    return true;
}

// The order of tests matters: close, destroy, hook, update-list and power messages are taken in
// any power state, while the rest of the known messages are dispatched only while powerOn_ holds.
// The return value is 0 except for the update-list answer.
intptr_t CMainWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) {
    handled = false;
    // The scan worker also posts this message after its first scan, so the window hidden by
    // StartDeviceList comes back up here.
    if (message == instanceMessage_) {
        if (diag::Enabled()) {
            diag::Write(fmt::format("软件标示 {}，{:x}d{:x}d", message, static_cast<uint32_t>(wParam),
                                    static_cast<uint32_t>(lParam)));
        }
        BringToFront();
    } else if (message == guidMessages_.lightControl) {
        OnLightControl(wParam, lParam);
    } else if (message == ui::kMsgClose && static_cast<int>(wParam) != kCloseUnasked && !IsDestroyed()) {
        // Exit, from the menus or the window manager: the current device's unwritten keys first.
        handled = !routes_.ConfirmLeavingKeys(CurrentDevice());
    } else if (message == ui::kMsgDestroy) {
        OnDestroy();
        handled = true;
    } else if (HandleHookMessage(message, wParam, lParam)) {
        handled = true;
    } else if (message == app::kMsgBuildUpdateList) {
        // Answered also while the system sleeps: the worker waits for it.
        handled = true;
        // Before "windowinit" the list pointer passed here is null.
        return app::AnswerUpdateQueryList(lParam, deviceList_.get());
    } else if (message == ui::kMsgPowerBroadcast) {
        OnPowerBroadcast(wParam);
    } else if (message == ui::kMsgActivate) {
        // An active window always counts as hovered; the capture hook follows activation through
        // CaptureActivation.
        active_ = wParam != 0;
        SetHovered(active_);
        CaptureActivation(active_);
    } else if (message == ui::kMsgMouseLeave || message == ui::kMsgMouseHover) {
        diag::Write(message == ui::kMsgMouseLeave ? "鼠标移出" : "鼠标移入");
        // Pointer enter and leave change the animation only while the window is inactive.
        if (!active_) {
            SetHovered(message == ui::kMsgMouseHover);
        }
    } else if (powerOn_) {
        handled = HandleAwakeMessage(message, wParam, lParam);
    }
    return 0;
}

// The result is true only for a DPI change. Every other message it acts on still returns false, so
// handled stays false.
bool CMainWnd::HandleAwakeMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == kMsgSlotConnected || message == kMsgSlotDisconnected) {
        OnSlotMessage(message, wParam);
    } else if (message == app::kMsgUpdateFound || message == app::kMsgClearUpdateBadge) {
        if (ui::Control* settings = titleButtons_[8]) {
            settings->SetImage("foreimage",
                               message == app::kMsgUpdateFound ? std::string(app::kUpdateBadgeImage) : "");
        }
    } else if (message == app::kMsgLanguageChanged) {
        // about_ is passed along so that an open About window is relabelled too.
        language_->ApplyLanguage(static_cast<int>(wParam), {about_});
        if (deviceList_) {
            deviceList_->RebuildKeyInfo();
        }
    } else if (message == ui::kMsgDisplayChange) {
        diag::Write("显示器分辨率发生变化");
        // This flag also lets the next "windowsize" on "root" that placement did not cause place
        // the window again.
        displayChanged_ = true;
        Placement();
    } else if (message == ui::kMsgDpiChanged) {
        // Only the low 16 bits are taken as the dpi: 0x00900090 gives 144.
        SetDpi(static_cast<int>(wParam & 0xFFFF));
        CenterWindow();
        diag::Write("界面 DPI 发生变化");
        return true;
    } else if (message == ui::kMsgTimer) {
        // Every timer of the window fires once.
        if (wParam == kTimerPlacement || wParam == kTimerTrayMenu || wParam == kTimerEndTopMost ||
            wParam == app::DeviceRoutes::kTimerProfileSwitch) {
            KillTimer(wParam);
        }
        if (wParam == kTimerPlacement) {
            Placement();
        } else if (wParam == kTimerTrayMenu) {
            OpenMainMenu();
        } else if (wParam == kTimerEndTopMost) {
            SetTopMost(false);
        } else if (wParam == app::DeviceRoutes::kTimerProfileSwitch) {
            routes_.SwitchToSelectedProfile();
        }
    }
    return false;
}

void CMainWnd::SetHovered(bool hovered) {
    hovered_ = hovered;
    if (deviceList_) {
        deviceList_->SetDisplayEnabled(hovered);
    }
}

// Resume re-enables presentation only if light control is on; suspend always disables it. Other
// events are ignored.
void CMainWnd::OnPowerBroadcast(uintptr_t event) {
    if (event == kPowerResume) {
        powerOn_ = true;
        if (deviceList_) {
            deviceList_->SetPresentEnabled(lightControl_ != 0);
        }
    } else if (event == kPowerSuspend) {
        powerOn_ = false;
        if (deviceList_) {
            deviceList_->SetPresentEnabled(false);
        }
    }
}

// placing_ stays true throughout, so the "windowsize" notifications caused by this resizing do not
// re-enter through Notify.
void CMainWnd::Placement() {
    placing_ = true;
    const bool visible = IsVisible() && !IsMinimized();
    // Without a notification area a hidden window could not be found again: it stays minimised.
    const bool keepMinimized = IsVisible() && IsMinimized() && !desktop_.HasNotificationArea();
    if (!visible && !keepMinimized) {
        Restore();
    }
    const ui::Rect& monitor = GetMonitorRect();
    // For example, 1920 x 1080 gives 144, while 1600 x 900 gives 96 because its height is not
    // above 960.
    dpi_ = monitor.w > 1500 && monitor.h > 960 ? 144 : 96;
    // The client size is set while the dpi is 96, and only then is the monitor's dpi applied.
    SetDpi(96);
    ResizeClient(kDesignWidth, kDesignHeight);
    SetDpi(dpi_);
    CenterWindow();
    ShowWindow(visible || keepMinimized);
    placing_ = false;
}

void CMainWnd::BringToFront() {
    RefreshNoDeviceLink();
    ShowWindow(true);  // also out of the notification area
    Restore();
    // The window stays top-most only until kTimerEndTopMost fires 10 ms later.
    SetTopMost(true);
    SetTimer(kTimerEndTopMost, 10);
}

void CMainWnd::ToggleFromTray() {
    RefreshNoDeviceLink();
    // Shown means visible and not minimised; a minimised window is treated as hidden and is
    // brought back.
    const bool shown = IsVisible() && !IsMinimized();
    CloseChildWindows();
    if (shown) {
        ShowWindow(false);
    } else {
        ShowWindow(true);
        Placement();
        BringToFront();
    }
}

void CMainWnd::HideToNotificationArea() {
    CloseChildWindows();
    // Without a notification area a hidden window could not be found again.
    if (desktop_.HasNotificationArea()) {
        ShowWindow(false);
    } else {
        Minimize();
    }
}

// A bus set through UseDeviceBus takes precedence; otherwise the environment supplies one and any
// error is logged. The scanner is built first because the list's Build reads its slots.
void CMainWnd::StartDeviceList() {
    if (!deviceBus_) {
        std::string error;
        deviceBus_ = app::DeviceBusFromEnvironment(error);
        if (!error.empty()) {
            diag::Write(error);
        }
    }
    scanner_ = std::make_unique<app::DeviceScanner>(deviceBus_->bus, deviceBus_->IdentityRows());
    deviceList_ = std::make_unique<app::DeviceList>(*this, deviceBus_->bus, [this] { CloseChildWindows(); });
    deviceList_->SetFirmwareHost(this);
    deviceList_->SetOptionRows(deviceBus_->OptionRows());
    deviceList_->SetKeyRepeatTarget(keyRepeat_);
    deviceList_->Build(scanner_->Slots());
    // Shown again once the first scan has looked at every interface, with the devices already in it.
    ShowWindow(false);
    // Slot events are sent together with the stop token and are handled on the window's thread by
    // OnSlotMessage. The last event posts instanceMessage_ to show the window again.
    workers_.Start(kScanWorkerSlot, [this](std::stop_token stop) {
        const app::DeviceScanner::Events events{
            [this, &stop](int slot) {
                SendMessage(kMsgSlotConnected, static_cast<uintptr_t>(slot), 0, stop);
            },
            [this, &stop](int slot) {
                SendMessage(kMsgSlotDisconnected, static_cast<uintptr_t>(slot), 0, stop);
            },
            [this] { PostMessage(instanceMessage_, 0, 0); },
        };
        scanner_->Run(stop, events);
    });
    // A found update posts both the badge and the settings request; the third callback only clears
    // the badge.
    updateChecker_ = app::UpdateChecker::FromSettings(
        update::LoadUpdateSettings(folders::UserFolder()),
        {[this](std::stop_token stop) { return app::RequestUpdateQueryList(*this, stop); },
         [this](const app::UpdateChecker::Found&) {
             PostMessage(app::kMsgUpdateFound);
             PostMessage(app::kMsgOpenSettings);
         },
         [this] { PostMessage(app::kMsgClearUpdateBadge); }});
    workers_.Start(app::kUpdateWorkerSlot, [this](std::stop_token stop) { updateChecker_->Run(stop); });
}

void CMainWnd::OnSlotMessage(uint32_t message, uintptr_t slot) {
    // Messages that arrive before the scanner and list exist, or whose slot does not fit in an
    // int, are dropped, and so is a slot the scanner does not know.
    if (!scanner_ || !deviceList_ || slot > static_cast<uintptr_t>(INT32_MAX)) {
        return;
    }
    const auto row = scanner_->Slot(static_cast<int>(slot));
    if (!row) {
        return;
    }
    if (message == kMsgSlotConnected) {
        deviceList_->SlotConnected(*row);
        BringToFront();  // every arrival brings the window up
    } else {
        deviceList_->SlotDisconnected(*row);
    }
}

void CMainWnd::RefreshNoDeviceLink() {
    if (deviceList_) {
        deviceList_->RefreshNoDeviceLink();
    } else if (ui::Control* placeholder = FindControl("No_device_Link")) {
        placeholder->SetVisible(true);  // before "windowinit" no device can be linked
    }
}

// The menu is reloaded from "menu.xml" on each opening. A load failure is logged and nothing is
// shown.
void CMainWnd::OpenMainMenu() {
    std::string error;
    auto menu = ui::Menu::Load(*GetPaintManager().GetResources(), "menu.xml", &error);
    if (!menu) {
        diag::Write(error);
        return;
    }
    for (const ui::MenuItem& item : menu->GetItems()) {
        // Separators and submenus stay; only plain items without an action are hidden.
        if (!item.separator && !item.IsSubmenu() && FindAction(kMenuActions, item.name) == nullptr) {
            menu->FindItem(item.name)->visible = false;
        }
    }
    desktop_.PopupMenu(*menu, std::nullopt,
                       [this](const ui::MenuCommand& command) { OnMenuCommand(command); });
}

void CMainWnd::OnMenuCommand(const ui::MenuCommand& command) {
    if (command.name == "exit") {
        Exit();
    } else if (const Action* action = FindAction(kMenuActions, command.name)) {
        (this->*action->run)();
    } else {
        routes_.HandleMenuCommand(command.name);
    }
}

bool CMainWnd::ConfirmDeviceSwitch() {
    // This is the entry being left, since ConfirmDeviceSwitch runs before the list takes the new
    // selection.
    const int left = deviceList_->CurrentEntry();
    CDeviceOptionUI* entry = deviceList_->Entry(left);
    // The entry picked again while the question is open, or the selection going back, asks nothing.
    if (askingDeviceSwitch_ || entry == nullptr || !entry->IsLinked() || entry->IsEntrySelected()) {
        return !askingDeviceSwitch_;
    }
    askingDeviceSwitch_ = true;
    const bool go = routes_.ConfirmLeavingKeys(dynamic_cast<CHalvenorUSBDevice*>(entry->GetDevice()));
    if (!go) {
        deviceList_->ShowEntry(left, true, true);  // the user stays with the device they were on
    }
    askingDeviceSwitch_ = false;
    return go;
}

// Goes through the close message, so unwritten keys are asked about just as for a window-manager
// close.
void CMainWnd::Exit() {
    Close();
}

// Re-entry is refused while the dialog exists. about_ points at this local window only for the
// length of ShowModal, and CloseChildWindows uses it to end the dialog early.
void CMainWnd::OpenAbout() {
    if (about_ != nullptr || GetEventLoop() == nullptr) {
        return;
    }
    CAboutWnd about;
    if (!about.Create(*GetEventLoop(), *GetPaintManager().GetResources(), this)) {
        diag::Write(about.GetError());
        return;
    }
    about.SetVersionText(update::UpdateProductTable()[update::kApplicationRow].versionText);
    about.CenterWindow();
    about_ = &about;
    about.ShowModal();
    about_ = nullptr;
}

void CMainWnd::CloseChildWindows() {
    if (about_ != nullptr) {
        about_->Close();
    }
}

void CMainWnd::OnLightControl(uintptr_t wParam, intptr_t lParam) {
    // Only wParam 1 is acted on. lParam 0 or 1 sets the flag; any other value, such as 2,
    // reapplies the current state to the list.
    if (wParam != 1) {
        return;
    }
    if (lParam == 0 || lParam == 1) {
        SetLightControl(static_cast<int>(lParam));
    } else if (deviceList_) {
        deviceList_->SetPresentEnabled(lightControl_ != 0 && powerOn_);  // the flag again, unchanged
    }
}

void CMainWnd::ToggleLightControl() {
    SetLightControl(lightControl_ != 0 ? 0 : 1);
}

// Presentation is enabled only when light control is on and the system is awake, so a resume or
// suspend applies the same rule.
void CMainWnd::SetLightControl(int value) {
    lightControl_ = value;
    if (ui::Control* control = FindControl("control_light_status")) {
        control->SetText(value != 0 ? "控制灯光" : "不控制灯光");
    }
    if (deviceList_) {
        deviceList_->SetPresentEnabled(value != 0 && powerOn_);
    }
}

// Teardown order: the child window, then the hook, then the tray icon, then the workers, and last
// the event loop's exit.
void CMainWnd::OnDestroy() {
    diag::Write("退出测试");
    CloseChildWindows();
    hook_.Uninstall();
    desktop_.RemoveTrayIcon();
    // Already hidden by the toolkit's destroy handling, so no worker's last message shows.
    workers_.StopAll();
    if (ui::IEventLoop* loop = GetEventLoop()) {
        loop->Quit(0);
    }
}
