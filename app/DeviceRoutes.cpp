/*
 * Routes UI notifications from the current device's pages to handlers, using one static table per
 * notification type. Handle picks the table by type, takes the first route whose name matches the
 * sender, and runs it with a Context that holds this router, the notification, the current device
 * and the number taken from a numbered name. The handlers are static and reach the host through
 * the Context. Most pass the work to the device, its profile panel or its key-set panel, then
 * report failed or oversized downloads through ReportDownloads. A profile combo pick only starts a
 * timer, while SwitchToSelectedProfile reads the panel's selection and does the switch.
 */
#include "app/DeviceRoutes.h"

#include <json/value.h>

#include "app/MessageKeys.h"
#include "base/CaseBlind.h"
#include "devices/KeyboardDevice.h"
#include "devices/MouseDevice.h"
#include "macro/KeyCodeTable.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeySetControlUI.h"
#include "platform/Diagnostics.h"
#include "profiles/JsonFile.h"
#include "profiles/ProfileStore.h"
#include "ui/Button.h"
#include "ui/Names.h"
#include "ui/Slider.h"

namespace app {

namespace {

using Match = DeviceRoutes::Match;

const ui::FileDialogOptions& ProfileFilter() {
    // Built once on first use and shared by import and export, which both filter on .json files.
    static const ui::FileDialogOptions options{"", {{"Profile Files(*.json)", "*.json"}}, "", ""};
    return options;
}

bool IsSelected(const ui::Control* control) {
    // A control that is not an option counts as unselected, so handlers that need a selection do
    // nothing for it.
    const auto* option = dynamic_cast<const ui::Option*>(control);
    return option != nullptr && option->IsSelected();
}

int SliderValue(const ui::Control* control) {
    // A sender that is not a slider reads as 0.
    const auto* slider = dynamic_cast<const ui::Progress*>(control);
    return slider != nullptr ? slider->GetValue() : 0;
}

}  // namespace

// Each table is searched in order and the first match wins, so a name is tried against the
// specific key_butt_ routes before the numbered key_ route.
const DeviceRoutes::Route DeviceRoutes::kClickRoutes[] = {
    {"default_btn", Match::NoCase, &DeviceRoutes::RestoreDefaults},
    {"device_add_btn", Match::NoCase, &DeviceRoutes::AddProfile},
    {"device_sub_btn", Match::NoCase, &DeviceRoutes::DeleteProfile},
    {"device_copy_btn", Match::NoCase, &DeviceRoutes::CopyProfile},
    {"device_import_btn", Match::NoCase, &DeviceRoutes::ImportProfile},
    {"device_export_btn", Match::NoCase, &DeviceRoutes::ExportProfile},
    {"device_reset_btn", Match::NoCase, &DeviceRoutes::ResetProfile},
    {"device_profile_edit_save_btn", Match::NoCase, &DeviceRoutes::RenameProfile},
    {"profile_fun_spread_btn", Match::Exact, &DeviceRoutes::ToggleProfileMenu},
    {"key_butt_keysave", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"key_butt_keydefalut", Match::NoCase, &DeviceRoutes::DefaultKey},
    {"key_butt_keycancel", Match::NoCase, &DeviceRoutes::CancelKey},
    {"key_butt_prosave", Match::NoCase, &DeviceRoutes::WriteKeys},
    {"key_", Match::Numbered, &DeviceRoutes::SelectKey},
    {"reset_repeat_btn", Match::NoCase, &DeviceRoutes::ResetRepeat},
    {"macro_btn_name_add", Match::NoCase, &DeviceRoutes::AddMacro},
    {"macro_btn_name_sub", Match::NoCase, &DeviceRoutes::DeleteMacro},
    {"macro_btn_name_edit", Match::NoCase, &DeviceRoutes::RenameMacro},
    {"macro_btn_save", Match::NoCase, &DeviceRoutes::SaveMacro},
    {"macro_btn_cancel", Match::NoCase, &DeviceRoutes::RevertMacro},
    {"macro_btn_import", Match::NoCase, &DeviceRoutes::ImportMacro},
    {"macro_btn_export", Match::NoCase, &DeviceRoutes::ExportMacro},
    {"macro_btn_up", Match::NoCase, &DeviceRoutes::EditMacroRows},
    {"macro_btn_down", Match::NoCase, &DeviceRoutes::EditMacroRows},
    {"macro_btn_uptop", Match::NoCase, &DeviceRoutes::EditMacroRows},
    {"macro_btn_downbottom", Match::NoCase, &DeviceRoutes::EditMacroRows},
    {"macro_btn_delete", Match::NoCase, &DeviceRoutes::EditMacroRows},
    {"macro_btn_deleteall", Match::NoCase, &DeviceRoutes::EditMacroRows},
    {"macro_inset_moveleftkey_btn", Match::Exact, &DeviceRoutes::InsertMacroMove},
    {"macro_inset_moverightkey_btn", Match::Exact, &DeviceRoutes::InsertMacroMove},
    {"macro_inset_moveupkey_btn", Match::Exact, &DeviceRoutes::InsertMacroMove},
    {"macro_inset_movedownkey_btn", Match::Exact, &DeviceRoutes::InsertMacroMove},
    {"macro_btn_insert", Match::NoCase, &DeviceRoutes::OpenMacroActionMenu},
    {"color_option_", Match::Numbered, &DeviceRoutes::PresetColorPicked},
};

// Several names share one handler, which then tells them apart by the sender's name or reads all
// its controls at once.
const DeviceRoutes::Route DeviceRoutes::kSelectRoutes[] = {
    {"DPI_enable_check_", Match::Numbered, &DeviceRoutes::StageEnabled},
    {"polling_rate_option_", Match::Numbered, &DeviceRoutes::PollingRate},
    {"repeat_delay_check_", Match::Numbered, &DeviceRoutes::RepeatDelay},
    {"6flag_option", Match::NoCase, &DeviceRoutes::KeyboardFlag},
    {"wflag_option", Match::NoCase, &DeviceRoutes::KeyboardFlag},
    {"winlockflag_option", Match::NoCase, &DeviceRoutes::KeyboardFlag},
    {"pointer_precision_check", Match::NoCase, &DeviceRoutes::PointerSettings},
    {"scrolls_page_check", Match::NoCase, &DeviceRoutes::PointerSettings},
    {"key_ComBox_check_", Match::Numbered, &DeviceRoutes::ApplyKeyOption},
    {"deng_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"key_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"macro_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"system_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"cursor_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"6533_voice_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"magic_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"Virtual7.1_Op_tab", Match::NoCase, &DeviceRoutes::SelectFunctionTab},
    {"deng_FXL_check", Match::NoCase, &DeviceRoutes::LightOptionChanged},
    {"deng_FXR_check", Match::NoCase, &DeviceRoutes::LightOptionChanged},
    {"deng_7color_check", Match::NoCase, &DeviceRoutes::LightChanged},
};

// Value changes arrive when a slider is released, while kMoveRoutes gets the values during a drag.
// A DPI stage is therefore shown while the slider moves and applied on release.
const DeviceRoutes::Route DeviceRoutes::kValueRoutes[] = {
    {"DPI_slider_", Match::Numbered, &DeviceRoutes::StageSliderReleased},
    {"pointer_speed_slider", Match::NoCase, &DeviceRoutes::PointerSettings},
    {"scroll_speed_slider", Match::NoCase, &DeviceRoutes::PointerSettings},
    {"double_click_slider", Match::NoCase, &DeviceRoutes::PointerSettings},
    {"repeat_rate_slider", Match::NoCase, &DeviceRoutes::RepeatRate},
    {"deng_light_slider", Match::NoCase, &DeviceRoutes::LightChanged},
    {"deng_speed_slider", Match::NoCase, &DeviceRoutes::LightChanged},
};

const DeviceRoutes::Route DeviceRoutes::kMoveRoutes[] = {
    {"DPI_slider_", Match::Numbered, &DeviceRoutes::StageSliderMoving},
    {"deng_light_slider", Match::NoCase, &DeviceRoutes::LightSliderMoving},
    {"deng_speed_slider", Match::NoCase, &DeviceRoutes::LightSliderMoving},
};

const DeviceRoutes::Route DeviceRoutes::kItemSelectRoutes[] = {
    {"device_profile_combo", Match::NoCase, &DeviceRoutes::StartProfileSwitch},
    {"light_combo_modeSelect", Match::NoCase, &DeviceRoutes::LightModePicked},
    {"light_combo_custommodeSelect", Match::NoCase, &DeviceRoutes::CustomLightPicked},
    {"keyset_function_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_macro_over_combo", Match::NoCase, &DeviceRoutes::ApplyKeyRepeat},
    {"keyset_mousekey_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mouseswing_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mousewheel_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mousedpi_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_media_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_system_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_macro_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_gunkey_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_combokey_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    // the key list that stands in for capturing a pressed key
    {"keyset_keyboard_key_combo", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"macro_name_list", Match::NoCase, &DeviceRoutes::ShowMacro},
};

// An entry's typed value is taken when the entry loses focus.
const DeviceRoutes::Route DeviceRoutes::kKillFocusRoutes[] = {
    {"DPI_edit_", Match::Numbered, &DeviceRoutes::StageTyped},
    {"deng_edit_R", Match::NoCase, &DeviceRoutes::ColorComponentTyped},
    {"deng_edit_G", Match::NoCase, &DeviceRoutes::ColorComponentTyped},
    {"deng_edit_B", Match::NoCase, &DeviceRoutes::ColorComponentTyped},
    {"deng_edit_hex", Match::NoCase, &DeviceRoutes::HexColorTyped},
    {"keyset_mouseswing_num_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mouseswing_delay_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mouseswing_speed_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mousewheel_num_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mousewheel_delay_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mousewheel_speed_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mousefire_interval_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_mousefire_num_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"keyset_macro_cycle_edit", Match::NoCase, &DeviceRoutes::ApplyKey},
    {"macro_delay", Match::NoCase, &DeviceRoutes::SaveMacro},
};

const DeviceRoutes::Route DeviceRoutes::kActivateRoutes[] = {
    {"macro_action", Match::NoCase, &DeviceRoutes::OpenMacroActionMenu},
};

// Return in an entry confirms it as leaving it does.
const DeviceRoutes::Route DeviceRoutes::kReturnRoutes[] = {
    {"deng_edit_R", Match::NoCase, &DeviceRoutes::ColorComponentTyped},
    {"deng_edit_G", Match::NoCase, &DeviceRoutes::ColorComponentTyped},
    {"deng_edit_B", Match::NoCase, &DeviceRoutes::ColorComponentTyped},
    {"deng_edit_hex", Match::NoCase, &DeviceRoutes::HexColorTyped},
    {"macro_delay", Match::NoCase, &DeviceRoutes::SaveMacro},
};

// A number typed but not yet kept gives Save something to do.
const DeviceRoutes::Route DeviceRoutes::kTextChangedRoutes[] = {
    {"keyset_mouseswing_num_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_mouseswing_delay_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_mouseswing_speed_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_mousewheel_num_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_mousewheel_delay_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_mousewheel_speed_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_mousefire_interval_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_mousefire_num_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
    {"keyset_macro_cycle_edit", Match::NoCase, &DeviceRoutes::KeyNumberTyped},
};

// Palette picks use two tables: colorchanged carries the picked colour, and movecolorchanged
// carries the colour while dragging.
const DeviceRoutes::Route DeviceRoutes::kColorRoutes[] = {
    {"deng_Color_Pallet", Match::NoCase, &DeviceRoutes::PaletteColorPicked},
};

const DeviceRoutes::Route DeviceRoutes::kMoveColorRoutes[] = {
    {"deng_Color_Pallet", Match::NoCase, &DeviceRoutes::PaletteColorMoving},
};

// Unknown types get an empty span, so Handle returns false for them.
std::span<const DeviceRoutes::Route> DeviceRoutes::RoutesFor(std::string_view type) {
    if (type == "click") {
        return kClickRoutes;
    }
    if (type == "selectchanged") {
        return kSelectRoutes;
    }
    if (type == "valuechanged") {
        return kValueRoutes;
    }
    if (type == "movevaluechanged") {
        return kMoveRoutes;
    }
    if (type == "itemselect") {
        return kItemSelectRoutes;
    }
    if (type == "killfocus") {
        return kKillFocusRoutes;
    }
    if (type == "itemactivate") {
        return kActivateRoutes;
    }
    if (type == "return") {
        return kReturnRoutes;
    }
    if (type == "textchanged") {
        return kTextChangedRoutes;
    }
    if (type == "colorchanged") {
        return kColorRoutes;
    }
    if (type == "movecolorchanged") {
        return kMoveColorRoutes;
    }
    return {};
}

bool DeviceRoutes::Matches(const Route& route, std::string_view name, int& index) {
    // Only a numbered match sets an index; the other match kinds leave -1.
    index = -1;
    switch (route.match) {
        case Match::Exact:
            return name == route.name;
        case Match::NoCase:
            return base::EqualsNoCase(name, route.name);
        case Match::Numbered:
            if (const auto n = ui::MatchIndexedName(name, route.name)) {
                index = *n;
                return true;
            }
            return false;
    }
    return false;
}

bool DeviceRoutes::Handle(const ui::Notification& notification) {
    if (notification.sender == nullptr) {
        return false;
    }
    const std::string& name = notification.sender->GetName();
    // A sender without a name can match no route.
    if (name.empty()) {
        return false;
    }
    for (const auto& route : RoutesFor(notification.type)) {
        int index = -1;
        if (!Matches(route, name, index)) {
            continue;
        }
        // Every route acts on the current device; without one there is nothing to act on.
        if (CHalvenorUSBDevice* device = host_.CurrentDevice()) {
            // The Context holds references that are valid only for this call.
            Context context{*this, notification, *device, index};
            route.run(context);
        }
        // A matched route returns true even when no device ran it, so the notification still
        // counts as handled.
        return true;
    }
    return false;
}

CDeviceProfileUI* DeviceRoutes::ProfilePanel(CHalvenorUSBDevice& device) {
    // The profile panel is found by control class on the device's page; a device without one makes
    // the profile routes do nothing.
    return dynamic_cast<CDeviceProfileUI*>(device.FindControlByClass("DeviceProfile"));
}

CHalvenorMouseDevice* DeviceRoutes::Mouse(Context& c) {
    // Gives nullptr for a device that is not a mouse, which makes the mouse-only routes do
    // nothing.
    return dynamic_cast<CHalvenorMouseDevice*>(&c.device);
}

void DeviceRoutes::DownloadSettings(CHalvenorUSBDevice& device) {
    // Every settings download here passes the same three leading values and the host's screen
    // size.
    device.DownloadSettings(0, 0, 1, host_.ScreenWidth(), host_.ScreenHeight());
}

void DeviceRoutes::ReportDownloads(int macros, int keys) {
    // A macro result of -1 or an unread key table gives the write-failure message. A positive
    // macro count, for example 3, gives the too-large message with 3 in it. A macro result of 0
    // together with a read key table reports nothing.
    if (macros == -1 || keys == CHalvenorUSBDevice::kKeyTableUnread) {
        host_.Inform(kMessageDeviceWriteFailed, true);
    }
    if (macros > 0) {
        host_.Inform(host_.NumberMessage(kMessageMacrosTooLarge, macros), false);
    }
}

void DeviceRoutes::SwitchToNewProfile(CDeviceProfileUI& panel) {
    // The new profile is taken to be the last one: with 4 profiles, index 3 is selected and
    // switched to.
    panel.SelectProfile(panel.GetProfileCount() - 1, false);
    SwitchToSelectedProfile();
}

// ---- device

void DeviceRoutes::RestoreDefaults(Context& c) {
    if (!c.routes.host_.Confirm("message_text_22")) {
        return;
    }
    // Defaults are restored in the device before anything is written to it.
    c.device.RestoreDefaults();
    const int keys = c.device.DownloadKeyAssignments(0);
    c.routes.DownloadSettings(c.device);
    // Macros are passed as 0, so only a key table the device did not take is reported.
    c.routes.ReportDownloads(0, keys);
}

void DeviceRoutes::SelectKey(Context& c) {
    c.device.SelectKey(c.index);
}

void DeviceRoutes::SelectFunctionTab(Context& c) {
    const std::string& name = c.notification.sender->GetName();
    // The panel's tabs in index order are the function-page types 1-8.
    for (size_t i = 0; i < profiles::kOptionTabs.size(); ++i) {
        // There is no break. Names are compared without regard to case, so the third tab gives
        // type 3.
        if (base::EqualsNoCase(name, profiles::kOptionTabs[i])) {
            const int type = static_cast<int>(i) + 1;
            c.device.SetFunctionPage(type);
            // The panel counts its tabs from 0; handing it the type would select the tab after the one
            // the user chose.
            if (CDeviceProfileUI* panel = ProfilePanel(c.device)) {
                panel->SelectTab(type - 1);
            }
        }
    }
}

// ---- profile panel

void DeviceRoutes::AddProfile(Context& c) {
    // The switch runs only when the panel added the profile.
    if (CDeviceProfileUI* panel = ProfilePanel(c.device); panel != nullptr && panel->AddProfile()) {
        c.routes.SwitchToNewProfile(*panel);
    }
}

void DeviceRoutes::DeleteProfile(Context& c) {
    // Deleting does not switch profiles here.
    if (CDeviceProfileUI* panel = ProfilePanel(c.device)) {
        panel->DeleteProfile();
    }
}

void DeviceRoutes::CopyProfile(Context& c) {
    // Copying, like adding, switches to the new last profile.
    if (CDeviceProfileUI* panel = ProfilePanel(c.device); panel != nullptr && panel->CopyProfile()) {
        c.routes.SwitchToNewProfile(*panel);
    }
}

void DeviceRoutes::RenameProfile(Context& c) {
    CDeviceProfileUI* panel = ProfilePanel(c.device);
    if (panel == nullptr) {
        return;
    }
    const std::string name = panel->GetProfileNameEdit();
    // An empty name is ignored; a refused rename shows message_text_5.
    if (!name.empty() && !panel->RenameProfile(name)) {
        c.routes.host_.Inform("message_text_5", true);
    }
}

void DeviceRoutes::ImportProfile(Context& c) {
    CDeviceProfileUI* panel = ProfilePanel(c.device);
    // Import needs a selected profile. A cancelled dialog gives no path, or an empty one, and ends
    // here.
    if (panel == nullptr || panel->GetSelectedProfile() < 0) {
        return;
    }
    const auto path = c.routes.host_.OpenPath(ProfileFilter());
    if (!path || path->empty()) {
        return;
    }
    // The file is read here only to check its shape; the panel is handed the path, not this value.
    const Json::Value profile = CJsonFile().ReadJsonFile(*path);
    if (!profile.isObject() || !profile.isMember("profilename") || !profile.isMember("profileUUID")) {
        return;  // not one of our profiles
    }
    if (!panel->ImportProfile(*path)) {
        // The file was a profile, so the refusal is ours (a full list or a failed write): say so.
        c.routes.host_.Inform(panel->GetLastError(), false);
        return;
    }
    c.routes.SwitchToNewProfile(*panel);
}

void DeviceRoutes::ExportProfile(Context& c) {
    CDeviceProfileUI* panel = ProfilePanel(c.device);
    if (panel == nullptr || panel->GetSelectedProfile() < 0) {
        return;
    }
    const auto path = c.routes.host_.SavePath(ProfileFilter());
    // A cancelled save dialog writes nothing.
    if (!path || path->empty()) {
        return;
    }
    if (!panel->ExportProfile(*path)) {
        // Reporting nothing would let the user believe the file was written.
        c.routes.host_.Inform(panel->GetLastError(), false);
    }
}

void DeviceRoutes::ResetProfile(Context& c) {
    CDeviceProfileUI* panel = ProfilePanel(c.device);
    IRouteHost& host = c.routes.host_;
    // Nothing is reset unless the user confirms.
    if (panel == nullptr || !host.Confirm("message_text_22")) {
        return;
    }
    if (!panel->ResetProfile()) {
        host.Inform(panel->GetLastError(), false);
        return;
    }
    // After the reset, the profile is reloaded and the panels redrawn before the settings go to
    // the device.
    c.device.LoadProfile();
    c.device.RefreshPanels();
    c.routes.DownloadSettings(c.device);
    // Only keyboards and mice get their macros and keys written again.
    if (c.device.GetKind() == DeviceKind::Keyboard || c.device.GetKind() == DeviceKind::Mouse ||
        c.device.GetKind() == DeviceKind::WirelessMouse) {
        const int macros = c.device.DownloadMacros();
        c.routes.ReportDownloads(macros, c.device.DownloadKeyAssignments(0));
    }
    host.EnableControls(false, true);
}

void DeviceRoutes::ToggleProfileMenu(Context& c) {
    if (CDeviceProfileUI* panel = ProfilePanel(c.device)) {
        // Each click flips the menu between shown and hidden.
        panel->ShowProfileMenu(!panel->IsProfileMenuVisible());
    }
}

void DeviceRoutes::StartProfileSwitch(Context& c) {
    // A pick only starts kTimerProfileSwitch with kProfileSwitchDelayMs; nothing is applied here.
    c.routes.host_.StartTimer(kTimerProfileSwitch, kProfileSwitchDelayMs);
}

void DeviceRoutes::SwitchToSelectedProfile() {
    CHalvenorUSBDevice* device = host_.CurrentDevice();
    CDeviceProfileUI* panel = device != nullptr ? ProfilePanel(*device) : nullptr;
    // Needs a current device with a profile panel and a selected profile.
    if (panel == nullptr || panel->GetSelectedProfile() < 0) {
        return;
    }
    // A deleted profile has nothing left to write its keys into.
    const int shown = panel->FindProfile(device->GetProfileBaseName());
    // The user may stop the switch only while the device's own profile is still listed.
    if (shown >= 0 && !ConfirmLeavingKeys(device)) {
        panel->SelectProfile(shown, false);  // the pick is undone: the device keeps its profile
        return;
    }
    // The pick is selected again before GetCurrentProfileId is read, so the id comes from the
    // panel's current profile.
    panel->SelectProfile(panel->GetSelectedProfile(), false);
    const std::string& id = panel->GetCurrentProfileId();
    // Mice and keyboards apply the profile themselves and return their macro and key results;
    // other devices go through the steps below.
    if (auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(device)) {
        const auto result = mouse->ApplyProfile(id);
        ReportDownloads(result.macros, result.keys);
        return;
    }
    if (auto* keyboard = dynamic_cast<CHalvenorKeyboardDevice*>(device)) {
        const auto result = keyboard->ApplyProfile(id);
        ReportDownloads(result.macros, result.keys);
        return;
    }
    // For other kinds: set the profile, load it and repair its keys, redraw, then write settings,
    // macros and keys in that order.
    device->SetProfileBaseName(id);
    device->LoadProfile();
    device->RepairKeyAssignments();
    device->RefreshPanels();
    DownloadSettings(*device);
    const int macros = device->DownloadMacros();
    ReportDownloads(macros, device->DownloadKeyAssignments(0));
}

// ---- mouse page

void DeviceRoutes::StageEnabled(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        // The stage number from the sender's name and the sender's check state go to the mouse.
        mouse->ApplyStageEnabled(c.index, IsSelected(c.notification.sender));
    }
}

void DeviceRoutes::PollingRate(Context& c) {
    // The group also reports the option that lost its selection.
    if (!IsSelected(c.notification.sender)) {
        return;
    }
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        // A mouse applies the rate itself; a keyboard's result goes through KeyboardWritten.
        mouse->ApplyPollingRate(c.index);
    } else if (CHalvenorKeyboardDevice* keyboard = Keyboard(c)) {
        KeyboardWritten(c, keyboard->ApplyPollingRate(c.index));
    }
}

void DeviceRoutes::PointerSettings(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        // All the pointer checkboxes and sliders share this handler, which reads no value from the
        // sender.
        mouse->ApplyPointerControls();
    }
}

void DeviceRoutes::StageSliderMoving(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        // During a drag only the shown resolution changes; the release route applies the slider's
        // value.
        mouse->ShowSliderResolution(c.index, SliderValue(c.notification.sender));
    }
}

void DeviceRoutes::StageSliderReleased(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        mouse->ApplyStageIndex(c.index, SliderValue(c.notification.sender));
    }
}

void DeviceRoutes::StageTyped(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        // The typed text is passed to the mouse unparsed.
        mouse->ApplyTypedResolution(c.index, c.notification.sender->GetText());
    }
}

// ---- key assignment

void DeviceRoutes::ApplyKey(Context& c) {
    // Every key-set control routes here; controls are re-enabled only when ApplyKeyAssignment
    // returns true.
    if (CHalvenorMouseDevice* mouse = Mouse(c); mouse != nullptr && mouse->ApplyKeyAssignment()) {
        c.routes.host_.EnableControls(false, false);
    }
}

void DeviceRoutes::CaptureKey(const capture::InputEvent& event) {
    auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(host_.CurrentDevice());
    CKeySetControlUI* panel = mouse != nullptr ? mouse->KeySetPanel() : nullptr;
    const auto row = keycodes::FindKeyByKeystroke(event.scan, event.extended);
    // Key releases, unknown keystrokes and a current device without a key-set panel are ignored,
    // so one press gives one assignment.
    if (panel == nullptr || !event.down || !row) {
        return;
    }
    // The captured key goes into the panel as if it had been picked from the key list, then it is
    // applied like any other key change.
    panel->TakeCapturedKey(*row);
    if (mouse->ApplyKeyAssignment()) {
        host_.EnableControls(false, false);
    }
}

void DeviceRoutes::ApplyKeyOption(Context& c) {
    // The group also reports the option that lost its selection.
    if (IsSelected(c.notification.sender)) {
        ApplyKey(c);
    }
}

void DeviceRoutes::ApplyKeyRepeat(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        if (CKeySetControlUI* panel = mouse->KeySetPanel()) {
            // The repeat count is shown before the assignment is applied.
            panel->ShowRepeatCount();
        }
        ApplyKey(c);
    }
}

void DeviceRoutes::DefaultKey(Context& c) {
    // This only shows the default assignment; as in ApplyKey, controls are re-enabled when the
    // mouse reports a change.
    if (CHalvenorMouseDevice* mouse = Mouse(c); mouse != nullptr && mouse->ShowDefaultKeyAssignment()) {
        c.routes.host_.EnableControls(false, false);
    }
}

void DeviceRoutes::CancelKey(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c); mouse != nullptr && mouse->CancelKeyAssignment()) {
        // A cancel re-enables the controls with the second flag set, as a write does.
        c.routes.host_.EnableControls(false, true);
    }
}

void DeviceRoutes::WriteKeys(Context& c) {
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        c.routes.WriteKeys(*mouse);
    }
}

bool DeviceRoutes::WriteKeys(CHalvenorMouseDevice& mouse) {
    const CHalvenorMouseDevice::KeyWrite result = mouse.WriteKeyAssignments();
    // Any table the mouse did not take is said once; the keys stay marked as not written.
    ReportDownloads(result.macros, result.written ? 1 : CHalvenorUSBDevice::kKeyTableUnread);
    host_.EnableControls(false, true);
    // The result lets ConfirmLeavingKeys go on only when the keys were written.
    return result.written;
}

void DeviceRoutes::KeyNumberTyped(Context& c) {
    CHalvenorMouseDevice* mouse = Mouse(c);
    CKeySetControlUI* panel = mouse != nullptr ? mouse->KeySetPanel() : nullptr;
    // A number typed in any key-set entry enables the save button before the entry loses focus.
    if (ui::Control* save = panel != nullptr ? panel->FindSubControl("key_butt_keysave") : nullptr) {
        save->SetEnabled(true);
    }
}

bool DeviceRoutes::ConfirmLeavingKeys(CHalvenorUSBDevice* device) {
    auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(device);
    // Devices that are not mice, and mice with nothing unwritten, never ask.
    if (mouse == nullptr || !mouse->HasUnwrittenKeys()) {
        return true;
    }
    switch (host_.Ask(kMessageKeysUnwritten)) {
        // Yes writes first and lets the switch go on only if the write succeeded. No drops the
        // unwritten keys and goes on. Cancel keeps the current profile.
        case IRouteHost::Answer::Yes:
            return WriteKeys(*mouse);
        case IRouteHost::Answer::No:
            return true;
        case IRouteHost::Answer::Cancel:
            break;
    }
    // Cancel falls through to here and returns false.
    return false;
}

}  // namespace app
