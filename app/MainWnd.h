#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/DeviceBus.h"
#include "app/DeviceHook.h"
#include "app/DeviceList.h"
#include "app/DeviceRoutes.h"
#include "app/DeviceScanner.h"
#include "app/LanguageManager.h"
#include "app/StartupMessages.h"
#include "app/UpdateCheck.h"
#include "app/WorkerSlots.h"
#include "devices/MouseDevice.h"
#include "macro/InputCapture.h"
#include "ui/Desktop.h"
#include "ui/WindowBase.h"

// The application's one top-level window: the title bar, the notification-area icon and its menu, the
// messages of other processes, the routing of every control's notification to the current device, and
// the workers' shutdown when it is destroyed.
class CMainWnd : public ui::WindowBase, private app::IRouteHost, private IFirmwareUpdateHost {
  public:
    static constexpr uintptr_t kTimerPlacement = 1011;
    static constexpr uintptr_t kTimerTrayMenu = 1032;
    // Ends the brief top-most spell of bringing the window to the front.
    static constexpr uintptr_t kTimerEndTopMost = 1033;
    // From the scan worker, sent: a slot was just claimed / its interface is gone (wParam: the slot).
    static constexpr uint32_t kMsgSlotConnected = 0xC12;
    static constexpr uint32_t kMsgSlotDisconnected = 0xC13;
    static constexpr int kScanWorkerSlot = 0;
    // The power broadcast's wParam values.
    static constexpr uintptr_t kPowerSuspend = 4;
    static constexpr uintptr_t kPowerResume = 0x12;
    // The window's size at 96 dpi.
    static constexpr int kDesignWidth = 800;
    static constexpr int kDesignHeight = 572;
    // The close code of an end the user did not choose (SIGTERM, SIGINT): nothing is asked, and key
    // changes not yet written to a device stay unwritten.
    static constexpr int kCloseUnasked = 0x5157;
    // Hook control: wParam 1 installs the single-key capture for this window, 0 removes it.
    static constexpr uint32_t kMsgHookControl = ui::kMsgUser + 30;
    // Ours: a capture that could not start is reported once the focus change that asked for it is over
    // (wParam: the capture::Failure).
    static constexpr uint32_t kMsgCaptureFailed = ui::kMsgUser + 31;

    explicit CMainWnd(ui::IDesktopServices& desktop);
    ~CMainWnd() override;

    std::string GetSkinFile() override { return "XML_MAIN"; }
    std::string_view GetWindowClassName() const override { return "MainWnd"; }
    void InitWindow() override;
    void Notify(ui::Notification& notification) override;
    std::unique_ptr<ui::Control> CreateControl(std::string_view elementName) override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) override;

    bool IsLightControl() const { return lightControl_ != 0; }
    bool IsPowerOn() const { return powerOn_; }
    int GetDpi() const { return dpi_; }
    int GetLanguageIndex() const { return language_ ? language_->GetCurrentIndex() : -1; }

    // Where the device list looks for devices; before Create. Without it the environment decides.
    void UseDeviceBus(app::DeviceBus bus) { deviceBus_ = std::move(bus); }
    // Where a keyboard's key repeat also takes effect (it outlives the window); before Create.
    void UseKeyRepeat(platform::IKeyRepeat* keyRepeat) { keyRepeat_ = keyRepeat; }
    // What captures a pressed key for the key assignment field. Without it the field says so and offers
    // its list of keys.
    void UseInputCapture(std::unique_ptr<capture::IInputCapture> capture);
    // Null until "windowinit".
    app::DeviceList* GetDeviceList() const { return deviceList_.get(); }
    const app::DeviceScanner* GetDeviceScanner() const { return scanner_.get(); }

    // What a title button or a menu item does. One without an action is hidden rather than shown dead.
    struct Action {
        std::string_view name;
        void (CMainWnd::*run)();
    };

    // Sizes the window for its monitor: 144 dpi on a monitor larger than 1500 x 960 pixels, else 96;
    // centred, and shown or hidden as it was (a minimised one is hidden, or stays minimised where the
    // desktop has no notification area).
    void Placement();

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
    // "device_select" moved away from the current entry: false when the user stays with its device.
    bool ConfirmDeviceSwitch();
    void CloseChildWindows();
    void OnLightControl(uintptr_t wParam, intptr_t lParam);
    void OnDestroy();
    void StartDeviceList();
    void OnSlotMessage(uint32_t message, uintptr_t slot);
    void OnPowerBroadcast(uintptr_t event);
    // The device pictures animate while the window is active or under the pointer.
    void SetHovered(bool hovered);
    void ToggleLightControl();
    void SetLightControl(int value);
    bool HandleClick(const ui::Notification& notification);
    // Control notifications of the second message table are only taken while the system is awake.
    bool HandleAwakeMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The hook control, the captured keys and a capture that could not start (MainWndCapture.cpp).
    bool HandleHookMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // A capture the window's deactivation ended resumes when it is active again.
    void CaptureActivation(bool active);
    void ShowCaptureFailure(capture::Failure failure);

    // app::IRouteHost
    CHalvenorUSBDevice* CurrentDevice() override;
    bool Confirm(std::string_view key) override;
    Answer Ask(std::string_view key) override;
    void Inform(std::string_view text, bool textIsKey) override;
    std::string NumberMessage(std::string_view key, long long value) override;
    std::optional<std::string> OpenPath(const ui::FileDialogOptions& options) override;
    std::optional<std::string> SavePath(const ui::FileDialogOptions& options) override;
    void StartTimer(uintptr_t id, unsigned ms) override;
    void OpenMenu(std::string_view file) override;
    void EnableControls(bool selector, bool enabled) override;
    int ScreenWidth() const override { return screenWidth_; }
    int ScreenHeight() const override { return screenHeight_; }

    // IFirmwareUpdateHost
    bool ConfirmFirmwareUpdate() override;
    void EndProgram() override;
    bool StartUpdater(const std::string& program, const std::string& argument,
                      const std::string& folder) override;
    void ShowUpdaterMissing() override;

    ui::IDesktopServices& desktop_;
    const uint32_t instanceMessage_;
    const app::GuidMessages guidMessages_;
    std::array<ui::Control*, 9> titleButtons_{};
    std::unique_ptr<app::LanguageManager> language_;
    ui::WindowBase* about_ = nullptr;  // while the About window runs
    int lightControl_ = 1;
    bool powerOn_ = true;
    // Until the desktop says otherwise the window counts as in use: a desktop that reports no activation
    // would otherwise never show a light.
    bool active_ = true;
    bool hovered_ = true;
    int dpi_ = 96;
    bool displayChanged_ = false;
    bool placing_ = false;
    bool initialised_ = false;
    bool controlsEnabled_ = true;
    bool askingDeviceSwitch_ = false;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    app::DeviceRoutes routes_{*this};
    std::optional<app::DeviceBus> deviceBus_;
    platform::IKeyRepeat* keyRepeat_ = nullptr;
    std::unique_ptr<app::DeviceScanner> scanner_;
    std::unique_ptr<app::DeviceList> deviceList_;
    std::unique_ptr<app::UpdateChecker> updateChecker_;
    // The hook stops its capture before the capture goes.
    std::unique_ptr<capture::IInputCapture> capture_;
    CDeviceHook hook_;
    bool resumeCapture_ = false;
    // Last: stopped before the scanner and the device pages it reaches go.
    app::WorkerSlots workers_;
};
