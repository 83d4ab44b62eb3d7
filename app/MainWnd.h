#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/DeviceBus.h"
#include "app/DeviceList.h"
#include "app/DeviceScanner.h"
#include "app/LanguageManager.h"
#include "app/StartupMessages.h"
#include "app/WorkerSlots.h"
#include "ui/Desktop.h"
#include "ui/WindowBase.h"

// The application's one top-level window: the title bar, the notification-area icon and its menu, the
// messages of other processes, and the workers' shutdown when it is destroyed.
class CMainWnd : public ui::WindowBase {
  public:
    static constexpr uintptr_t kTimerTrayMenu = 1032;
    // Ends the brief top-most spell of bringing the window to the front.
    static constexpr uintptr_t kTimerEndTopMost = 1033;
    // From the scan worker, sent: a slot was just claimed / its interface is gone (wParam: the slot).
    static constexpr uint32_t kMsgSlotConnected = 0xC12;
    static constexpr uint32_t kMsgSlotDisconnected = 0xC13;
    static constexpr int kScanWorkerSlot = 0;

    explicit CMainWnd(ui::IDesktopServices& desktop);
    ~CMainWnd() override;

    std::string GetSkinFile() override { return "XML_MAIN"; }
    std::string_view GetWindowClassName() const override { return "MainWnd"; }
    void InitWindow() override;
    void Notify(ui::Notification& notification) override;
    std::unique_ptr<ui::Control> CreateControl(std::string_view elementName) override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) override;

    bool IsLightControl() const { return lightControl_ != 0; }

    // Where the device list looks for devices; before Create. Without it the environment decides.
    void UseDeviceBus(app::DeviceBus bus) { deviceBus_ = std::move(bus); }
    // Null until "windowinit".
    app::DeviceList* GetDeviceList() const { return deviceList_.get(); }
    const app::DeviceScanner* GetDeviceScanner() const { return scanner_.get(); }

    // What a title button or a menu item does. One without an action is hidden rather than shown dead.
    struct Action {
        std::string_view name;
        void (CMainWnd::*run)();
    };

  private:
    static const Action kTitleButtonActions[];
    static const Action kMenuActions[];
    static const Action* FindAction(std::span<const Action> actions, std::string_view name);

    void BringToFront();
    void ToggleFromTray();
    void HideToNotificationArea();
    void RefreshNoDeviceLink();
    void OpenMainMenu();
    void OnMenuCommand(const ui::MenuCommand& command);
    void OpenAbout();
    void Exit();
    void CloseChildWindows();
    void OnLightControl(uintptr_t wParam, intptr_t lParam);
    void OnDestroy();
    void StartDeviceList();
    void OnSlotMessage(uint32_t message, uintptr_t slot);

    ui::IDesktopServices& desktop_;
    const uint32_t instanceMessage_;
    const app::GuidMessages guidMessages_;
    std::array<ui::Control*, 9> titleButtons_{};
    std::unique_ptr<app::LanguageManager> language_;
    ui::WindowBase* about_ = nullptr;  // while the About window runs
    int lightControl_ = 1;
    std::optional<app::DeviceBus> deviceBus_;
    std::unique_ptr<app::DeviceScanner> scanner_;
    std::unique_ptr<app::DeviceList> deviceList_;
    // Last: stopped before the scanner and the device pages it reaches go.
    app::WorkerSlots workers_;
};
