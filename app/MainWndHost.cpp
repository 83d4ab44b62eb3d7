// What the main window does for the device routes and for a mouse with old firmware.
#include <fmt/format.h>

#include "app/MainWnd.h"
#include "app/MessageKeys.h"
#include "app/MsgWnd.h"
#include "panels/DeviceProfileUI.h"
#include "platform/Diagnostics.h"
#include "platform/linux/StartProgram.h"
#include "ui/Container.h"
#include "ui/Menu.h"

// Null when there is no device list yet or the list has no current device, so callers such as
// EnableControls and ShowCaptureFailure check the result before using it.
CHalvenorUSBDevice* CMainWnd::CurrentDevice() {
    return deviceList_ ? deviceList_->CurrentDevice() : nullptr;
}

// Only the confirm button counts as consent. A box that cannot be created returns 0, so it reads
// as a cancel.
bool CMainWnd::Confirm(std::string_view key) {
    return app::ShowMessage(*this, "", key, dpi_, true, CMsgWnd::kButtonsConfirmCancel) == 1;
}

// The box's 1 comes from the confirm button, which this mode labels yes. kAnswerNo comes from the
// no button. 0 comes from cancel, the close button, or a box that never opened, and becomes
// Cancel.
app::IRouteHost::Answer CMainWnd::Ask(std::string_view key) {
    switch (app::ShowMessage(*this, "", key, dpi_, true, CMsgWnd::kButtonsYesNoCancel)) {
        case 1:
            return Answer::Yes;
        case CMsgWnd::kAnswerNo:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

void CMainWnd::Inform(std::string_view text, bool textIsKey) {
    app::ShowMessage(*this, "", text, dpi_, textIsKey, CMsgWnd::kButtonsOk);
}

// The language text of key, with "%d" replaced by value; a key without a translation is formatted
// as written.
std::string CMainWnd::NumberMessage(std::string_view key, long long value) {
    return app::FormatNumberMessage(*GetPaintManager().GetResources(), key, value);
}

std::optional<std::string> CMainWnd::OpenPath(const ui::FileDialogOptions& options) {
    return desktop_.OpenFileDialog(this, options);
}

std::optional<std::string> CMainWnd::SavePath(const ui::FileDialogOptions& options) {
    return desktop_.SaveFileDialog(this, options);
}

void CMainWnd::StartTimer(uintptr_t id, unsigned ms) {
    SetTimer(id, ms);
}

// A menu layout that cannot be loaded leaves only a diagnostic and opens nothing; each command
// chosen from the menu goes to OnMenuCommand.
void CMainWnd::OpenMenu(std::string_view file) {
    std::string error;
    auto menu = ui::Menu::Load(*GetPaintManager().GetResources(), file, &error);
    if (!menu) {
        diag::Write(error);
        return;
    }
    desktop_.PopupMenu(*menu, std::nullopt,
                       [this](const ui::MenuCommand& command) { OnMenuCommand(command); });
}

// controlsEnabled_ records the state even when selector is false and no control is touched.
void CMainWnd::EnableControls(bool selector, bool enabled) {
    if (selector) {
        if (ui::Control* list = FindControl("device_select_layout")) {
            list->SetEnabled(enabled);
        }
        if (CHalvenorUSBDevice* device = CurrentDevice()) {
            if (CDeviceProfileUI* panel = app::DeviceRoutes::ProfilePanel(*device)) {
                panel->SetEnabled(enabled);
            }
        }
    }
    controlsEnabled_ = enabled;
}

bool CMainWnd::ConfirmFirmwareUpdate() {
    return Confirm(app::kMessageFirmwareTooOld);
}

void CMainWnd::EndProgram() {
    // Posted: the device that asked is still inside its connection sequence, and closing now would
    // destroy it under its own feet. The close then ends the program as "exit" does.
    diag::Write("firmware too old and its update declined: the program ends");
    PostMessage(ui::kMsgClose);
}

// The program receives argument as its one argument; folder is passed on unchanged to
// platform::StartProgram.
bool CMainWnd::StartUpdater(const std::string& program, const std::string& argument,
                            const std::string& folder) {
    return platform::StartProgram(program, {argument}, folder);
}

void CMainWnd::ShowUpdaterMissing() {
    Inform(app::kMessageUpdaterMissing, true);
}
