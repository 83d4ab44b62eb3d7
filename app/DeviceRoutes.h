#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "macro/InputCapture.h"
#include "ui/Desktop.h"
#include "ui/Events.h"

class CHalvenorUSBDevice;
class CHalvenorMouseDevice;
class CHalvenorKeyboardDevice;
class CDeviceProfileUI;
class CMacroControlUI;

namespace app {

// What the routes need of the main window: the current device, the message box, the file dialogs and
// the window's timers. Faked in tests.
class IRouteHost {
  public:
    virtual CHalvenorUSBDevice* CurrentDevice() = 0;
    // The confirm/cancel box with a language key; true on confirm.
    virtual bool Confirm(std::string_view key) = 0;
    // The box with yes, no and cancel for a language key.
    enum class Answer { Yes, No, Cancel };
    virtual Answer Ask(std::string_view key) = 0;
    // The OK box: a language key, or a text shown as it is.
    virtual void Inform(std::string_view text, bool textIsKey) = 0;
    // The language text of key used as a format for value.
    virtual std::string NumberMessage(std::string_view key, long long value) = 0;
    virtual std::optional<std::string> OpenPath(const ui::FileDialogOptions& options) = 0;
    virtual std::optional<std::string> SavePath(const ui::FileDialogOptions& options) = 0;
    virtual void StartTimer(uintptr_t id, unsigned ms) = 0;
    // A popup menu of the skin at the pointer; its command comes back through HandleMenuCommand.
    virtual void OpenMenu(std::string_view file) = 0;
    // Disables the device selector and the profile panel while a change is in progress (b = 0) and
    // enables them again (b = 1); `selector` says whether the selector is meant at all.
    virtual void EnableControls(bool selector, bool enabled) = 0;
    // The extra values every settings download carries.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;

  protected:
    ~IRouteHost() = default;
};

// The notifications of the device pages, from the control's name to the operation on the current device
// or on one of its panels. The panels never act on a click themselves.
class DeviceRoutes {
  public:
    // Starts after a pick in the profile combo, so that scrolling through the list does not load each
    // profile on the way.
    static constexpr uintptr_t kTimerProfileSwitch = 1055;
    static constexpr unsigned kProfileSwitchDelayMs = 400;

    explicit DeviceRoutes(IRouteHost& host) : host_(host) {}

    // True when a route took the notification.
    bool Handle(const ui::Notification& notification);
    // An item of a menu the routes opened; true when a route took it.
    bool HandleMenuCommand(std::string_view item);
    // Timer 1055: the current device takes the profile its panel shows.
    void SwitchToSelectedProfile();
    // Before the current device's profile is left (a profile or device switch, Exit): key changes not
    // yet written are written, as Apply does, or left as they are, as the user answers. False when the
    // user cancels or the write they asked for fails; then nothing is left.
    bool ConfirmLeavingKeys(CHalvenorUSBDevice* device);
    // A key pressed into the key assignment field: a modifier selects its option, any other key becomes
    // the key; the assignment is then applied as Save does.
    void CaptureKey(const capture::InputEvent& event);

    static CDeviceProfileUI* ProfilePanel(CHalvenorUSBDevice& device);

    struct Context {
        DeviceRoutes& routes;
        const ui::Notification& notification;
        CHalvenorUSBDevice& device;
        int index;  // of a numbered control, else -1
    };
    enum class Match { NoCase, Exact, Numbered };
    struct Route {
        std::string_view name;  // the prefix for Numbered
        Match match;
        void (*run)(Context&);
    };

  private:
    static bool Matches(const Route& route, std::string_view name, int& index);
    static std::span<const Route> RoutesFor(std::string_view type);

    // Each is a route's body; the tables in the .cpp file name them.
    static void RestoreDefaults(Context& c);
    static void AddProfile(Context& c);
    static void DeleteProfile(Context& c);
    static void CopyProfile(Context& c);
    static void RenameProfile(Context& c);
    static void ImportProfile(Context& c);
    static void ExportProfile(Context& c);
    static void ResetProfile(Context& c);
    static void ToggleProfileMenu(Context& c);
    static void SelectKey(Context& c);
    static void SelectFunctionTab(Context& c);
    static void StartProfileSwitch(Context& c);
    static void StageEnabled(Context& c);
    static void PollingRate(Context& c);
    static void PointerSettings(Context& c);
    static void StageSliderMoving(Context& c);
    static void StageSliderReleased(Context& c);
    static void StageTyped(Context& c);
    // The lighting panel (LightRoutes.cpp).
    static void LightModePicked(Context& c);
    static void CustomLightPicked(Context& c);
    static void LightOptionChanged(Context& c);
    static void LightSliderMoving(Context& c);
    static void LightChanged(Context& c);
    static void PresetColorPicked(Context& c);
    static void PaletteColorMoving(Context& c);
    static void PaletteColorPicked(Context& c);
    static void ColorComponentTyped(Context& c);
    static void HexColorTyped(Context& c);
    // What the lighting panel shows goes to the picture, and with `keep` to the profile and the mouse;
    // a write the mouse did not take is reported.
    void ApplyLight(Context& c, bool keep);
    static void ApplyKey(Context& c);
    static void ApplyKeyOption(Context& c);
    static void ApplyKeyRepeat(Context& c);
    static void DefaultKey(Context& c);
    static void CancelKey(Context& c);
    static void WriteKeys(Context& c);
    static void KeyNumberTyped(Context& c);
    // Apply's write and its messages; true when the mouse took the key table.
    bool WriteKeys(CHalvenorMouseDevice& mouse);

    // The keyboard's system page (KeyboardRoutes.cpp).
    static void RepeatDelay(Context& c);
    static void RepeatRate(Context& c);
    static void ResetRepeat(Context& c);
    static void KeyboardFlag(Context& c);
    // A settings record the keyboard did not take is reported.
    static void KeyboardWritten(Context& c, bool written);
    // The macro editor (MacroRoutes.cpp).
    static void AddMacro(Context& c);
    static void DeleteMacro(Context& c);
    static void RenameMacro(Context& c);
    static void ImportMacro(Context& c);
    static void ExportMacro(Context& c);
    static void ShowMacro(Context& c);
    static void SaveMacro(Context& c);
    static void RevertMacro(Context& c);
    static void EditMacroRows(Context& c);
    static void InsertMacroMove(Context& c);
    static void OpenMacroActionMenu(Context& c);
    // The panel's rows into the macro file, then the device's macro memory; what failed is said.
    void SaveMacros(CHalvenorUSBDevice& device, CMacroControlUI& panel);
    // The device's macro memory takes the list; a refusal or overflow is said.
    void WriteMacroMemory(CHalvenorUSBDevice& device);

    static CHalvenorMouseDevice* Mouse(Context& c);
    static CHalvenorKeyboardDevice* Keyboard(Context& c);
    void DownloadSettings(CHalvenorUSBDevice& device);
    // The downloads' results as the user hears of them: macros -1 not sent, k > 0 too large; keys not
    // written because the device's own key table could not be read.
    void ReportDownloads(int macros, int keys);
    // A profile the panel just made: selected and applied as a pick in the combo would be.
    void SwitchToNewProfile(CDeviceProfileUI& panel);

    static const Route kClickRoutes[];
    static const Route kSelectRoutes[];
    static const Route kValueRoutes[];
    static const Route kMoveRoutes[];
    static const Route kItemSelectRoutes[];
    static const Route kKillFocusRoutes[];
    static const Route kActivateRoutes[];
    static const Route kReturnRoutes[];
    static const Route kTextChangedRoutes[];
    static const Route kColorRoutes[];
    static const Route kMoveColorRoutes[];

    IRouteHost& host_;
};

}  // namespace app
