#include "app/MainWnd.h"

#include <fmt/format.h>

#include "app/AboutWnd.h"
#include "app/SettingsFile.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "ui/Container.h"
#include "ui/Menu.h"
#include "ui/Names.h"
#include "ui/ResourceManager.h"
#include "update/UpdateProducts.h"

namespace {

constexpr const char* kTitleButtonNames[] = {"closebtn",    "maxbtn",   "restorebtn",   "minbtn", "skinbtn",
                                             "gamemodebtn", "cloudbtn", "smarteyesbtn", "setbtn"};

// Layout elements the main window makes itself, compared without regard to case. Each later part adds
// its controls and sub-layouts here.
constexpr std::string_view kBuiltElements[] = {
    "CircleProgress",      "SelectPanel",      "DeviceKeyButton",           "HandImgButton",
    "HandImgSelectButton", "RedioMacroButton", "ComboEditContainerElement", "DeviceProfile",
};

}  // namespace

const CMainWnd::Action CMainWnd::kTitleButtonActions[] = {
    {"closebtn", &CMainWnd::HideToNotificationArea},
    {"minbtn", &CMainWnd::Minimize},
    {"restorebtn", &CMainWnd::Restore},
};

const CMainWnd::Action CMainWnd::kMenuActions[] = {
    {"exit", &CMainWnd::Exit},
    {"about_menu", &CMainWnd::OpenAbout},
};

const CMainWnd::Action* CMainWnd::FindAction(std::span<const Action> actions, std::string_view name) {
    for (const Action& action : actions) {
        if (ui::EqualsNoCase(action.name, name)) {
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
    language_->LoadInitialLanguage();
    for (size_t i = 0; i < titleButtons_.size(); ++i) {
        titleButtons_[i] = FindControl(kTitleButtonNames[i]);
        if (titleButtons_[i] != nullptr && FindAction(kTitleButtonActions, kTitleButtonNames[i]) == nullptr) {
            titleButtons_[i]->SetVisible(false);
        }
    }
    desktop_.ShowTrayIcon(folders::DataFolder() + "icons/mousesorvek.svg", app::kInstanceName,
                          [this](ui::TrayClick click) {
                              if (click == ui::TrayClick::Left) {
                                  ToggleFromTray();
                              } else {
                                  SetTimer(kTimerTrayMenu, 10);
                              }
                          });
}

std::unique_ptr<ui::Control> CMainWnd::CreateControl(std::string_view elementName) {
    for (std::string_view element : kBuiltElements) {
        if (ui::EqualsNoCase(element, elementName)) {
            return panels::CreateCustomControl(element);
        }
    }
    return nullptr;
}

void CMainWnd::Notify(ui::Notification& notification) {
    if (notification.type == "windowinit") {
        language_->ApplyLanguage(language_->ReadSavedLanguage());
    } else if (notification.type == "menu") {
        // The title bar's own menu: the way to "exit" where the desktop has no notification area.
        OpenMainMenu();
    } else if (notification.type == "click" && notification.sender != nullptr) {
        for (size_t i = 0; i < titleButtons_.size(); ++i) {
            if (notification.sender == titleButtons_[i]) {
                if (const Action* action = FindAction(kTitleButtonActions, kTitleButtonNames[i])) {
                    (this->*action->run)();
                }
            }
        }
    }
}

intptr_t CMainWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) {
    handled = false;
    if (message == instanceMessage_) {
        if (diag::Enabled()) {
            diag::Write(fmt::format("软件标示 {}，{:x}d{:x}d", message, static_cast<uint32_t>(wParam),
                                    static_cast<uint32_t>(lParam)));
        }
        BringToFront();
    } else if (message == guidMessages_.lightControl) {
        OnLightControl(wParam, lParam);
    } else if (message == ui::kMsgDestroy) {
        OnDestroy();
        handled = true;
    } else if (message == ui::kMsgTimer && wParam == kTimerTrayMenu) {
        KillTimer(kTimerTrayMenu);
        OpenMainMenu();
    } else if (message == ui::kMsgTimer && wParam == kTimerEndTopMost) {
        KillTimer(kTimerEndTopMost);
        SetTopMost(false);
    }
    return 0;
}

void CMainWnd::BringToFront() {
    RefreshNoDeviceLink();
    ShowWindow(true);  // also out of the notification area
    Restore();
    SetTopMost(true);
    SetTimer(kTimerEndTopMost, 10);
}

void CMainWnd::ToggleFromTray() {
    RefreshNoDeviceLink();
    const bool shown = IsVisible() && !IsMinimized();
    CloseChildWindows();
    if (shown) {
        ShowWindow(false);
    } else {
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

int CMainWnd::LinkedEntryCount() const {
    const auto* entries = dynamic_cast<const ui::Container*>(FindControl("device_select_layout"));
    int count = 0;
    for (int i = 0; entries != nullptr && i < entries->GetCount(); ++i) {
        const auto* entry = dynamic_cast<const CDeviceOptionUI*>(entries->GetItemAt(i));
        count += entry != nullptr && entry->IsLinked() ? 1 : 0;
    }
    return count;
}

void CMainWnd::RefreshNoDeviceLink() {
    if (ui::Control* placeholder = FindControl("No_device_Link")) {
        placeholder->SetVisible(LinkedEntryCount() == 0);
    }
}

void CMainWnd::OpenMainMenu() {
    std::string error;
    auto menu = ui::Menu::Load(*GetPaintManager().GetResources(), "menu.xml", &error);
    if (!menu) {
        diag::Write(error);
        return;
    }
    for (const ui::MenuItem& item : menu->GetItems()) {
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
    }
}

void CMainWnd::Exit() {
    Close();
}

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
    if (wParam != 1) {
        return;
    }
    const char* status = nullptr;
    if (lParam == 0) {
        lightControl_ = 0;
        status = "不控制灯光";
    } else if (lParam == 1) {
        lightControl_ = 1;
        status = "控制灯光";
    }
    if (status != nullptr) {
        if (ui::Control* control = FindControl("control_light_status")) {
            control->SetText(status);
        }
    }
}

void CMainWnd::OnDestroy() {
    diag::Write("退出测试");
    CloseChildWindows();
    desktop_.RemoveTrayIcon();
    // Already hidden by the toolkit's destroy handling, so no worker's last message shows.
    workers_.StopAll();
    if (ui::IEventLoop* loop = GetEventLoop()) {
        loop->Quit(0);
    }
}
