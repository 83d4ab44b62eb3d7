// The macro editor's routes of DeviceRoutes: every edit of a macro is saved at once and the device's
// macro memory then takes the whole list, so it always holds what the list says.
#include "app/DeviceRoutes.h"
#include "app/MessageKeys.h"
#include "base/CaseBlind.h"
#include "devices/MouseDevice.h"
#include "macro/MacroEdits.h"
#include "panels/MacroControlUI.h"

namespace app {

namespace {

// Message keys handed to Inform; the full-list key serves both the early refusal and a refusal by
// the panel on import.
constexpr const char* kSaveFailed = "macro_save_failed";
constexpr const char* kImportRefusedFull = "macro_import_full";
constexpr const char* kExportFailed = "macro_export_failed";

// The macro panel of the device's page, found by class name; every route returns early when there
// is none.
CMacroControlUI* Panel(CHalvenorUSBDevice& device) {
    return dynamic_cast<CMacroControlUI*>(device.FindControlByClass("MacroControl"));
}

// Offers only .mac files; the export passes the macro's name plus ".mac" as the suggested name,
// the import none.
ui::FileDialogOptions MacroFilter(std::string suggestedName = {}) {
    return {"", {{"Macro Files(*.mac)", "*.mac"}}, "", std::move(suggestedName)};
}

}  // namespace

// Sends the whole macro list; 1 takes the key result's place, the value DeleteMacro reports when a
// key table was written.
void DeviceRoutes::WriteMacroMemory(CHalvenorUSBDevice& device) {
    // The key table stays as it is: it would carry the key panel's edits the user has not applied.
    ReportDownloads(device.DownloadMacros(), 1);
}

// Nothing happens when no macro is shown; the device memory is rewritten only after the panel
// saved, so a failed save only informs the user.
void DeviceRoutes::SaveMacros(CHalvenorUSBDevice& device, CMacroControlUI& panel) {
    if (!panel.ShowsMacro()) {
        return;
    }
    if (!panel.Save()) {
        host_.Inform(kSaveFailed, true);
        return;
    }
    WriteMacroMemory(device);
}

// False whenever nothing was inserted: no current device, no macro panel, no selected macro, or
// the panel refused the item; only an inserted item is saved and written.
bool DeviceRoutes::HandleMenuCommand(std::string_view item) {
    CHalvenorUSBDevice* device = host_.CurrentDevice();
    CMacroControlUI* panel = device != nullptr ? Panel(*device) : nullptr;
    if (panel == nullptr || panel->SelectedMacro() < 0 || !panel->InsertMenuItem(item)) {
        return false;
    }
    SaveMacros(*device, *panel);
    return true;
}

void DeviceRoutes::AddMacro(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    if (panel == nullptr || !panel->AddMacro()) {
        return;  // a full list takes no more
    }
    c.device.MacroListChanged();
    c.routes.WriteMacroMemory(c.device);
}

void DeviceRoutes::DeleteMacro(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    IRouteHost& host = c.routes.host_;
    // Deleting asks once, and a second time when keys play the macro; declining either leaves
    // everything as it was.
    if (panel == nullptr || !host.Confirm(kMessageDeleteMacro)) {
        return;
    }
    const int index = panel->SelectedMacro();
    if (index < 0) {
        return;
    }
    const auto macro = static_cast<size_t>(index);
    if (c.device.KeysUseMacro(macro) && !host.Confirm(kMessageDeleteAssignedMacro)) {
        return;
    }
    // The list first: when it cannot be written nothing has changed, and no key was renumbered.
    if (!panel->RemoveSelectedMacro()) {
        host.Inform(kSaveFailed, true);
        return;
    }
    // Its result picks the path below: when no key changed, only the macro memory is rewritten.
    const bool keysChanged = c.device.RemoveMacroFromKeys(macro);
    c.device.MacroListChanged();
    if (!keysChanged) {
        c.routes.WriteMacroMemory(c.device);
        return;
    }
    // Keys now play other macro numbers: the mouse must learn them with the macros it plays.
    if (CHalvenorMouseDevice* mouse = Mouse(c)) {
        const CHalvenorMouseDevice::KeyWrite result = mouse->WriteKeyAssignments();
        c.routes.ReportDownloads(result.macros, result.written ? 1 : CHalvenorUSBDevice::kKeyTableUnread);
        return;
    }
    // Other devices get macros, then key assignments, as separate downloads, and only on this path
    // is the profile saved.
    const int macros = c.device.DownloadMacros();
    c.routes.ReportDownloads(macros, c.device.DownloadKeyAssignments(0));
    c.device.SaveProfile();
}

void DeviceRoutes::RenameMacro(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    if (panel == nullptr) {
        return;
    }
    // Only a rename that took effect tells the device; an empty name or a missing entry is ignored
    // without a message.
    switch (panel->RenameMacro()) {
        case macro::RenameResult::kRenamed:
            c.device.MacroListChanged();
            break;
        case macro::RenameResult::kNameTaken:
            c.routes.host_.Inform(kMessageNameTaken, true);
            break;
        case macro::RenameResult::kWriteFailed:
            c.routes.host_.Inform(kSaveFailed, true);
            break;
        case macro::RenameResult::kEmptyName:
        case macro::RenameResult::kNoEntry:
            break;
    }
}

void DeviceRoutes::ImportMacro(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    IRouteHost& host = c.routes.host_;
    if (panel == nullptr) {
        return;
    }
    // Refused before the dialog opens once the list holds kMaxMacros or more, so the user picks no
    // file in vain.
    if (panel->MacroNames().size() >= macro::kMaxMacros) {
        host.Inform(kImportRefusedFull, true);
        return;
    }
    const auto path = host.OpenPath(MacroFilter());
    if (!path || path->empty()) {
        return;
    }
    // A file that cannot be read as a macro is reported with the text for its problem, and the
    // list is not touched.
    const macro::ImportedMacro imported = macro::ReadImportFile(*path);
    if (imported.problem != macro::ImportProblem::kNone) {
        host.Inform(macro::ImportProblemText(imported.problem), true);
        return;
    }
    if (!panel->ImportMacro(imported.events)) {
        host.Inform(kImportRefusedFull, true);
        return;
    }
    c.device.MacroListChanged();
    c.routes.WriteMacroMemory(c.device);
}

void DeviceRoutes::ExportMacro(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    // No panel counts as no selection; a macro named "Combo" is suggested as "Combo.mac".
    const int index = panel != nullptr ? panel->SelectedMacro() : -1;
    if (index < 0) {
        return;  // nothing to export: not even the dialog opens
    }
    const std::string name = panel->MacroNames()[static_cast<size_t>(index)];
    const auto path = c.routes.host_.SavePath(MacroFilter(name + ".mac"));
    if (!path || path->empty()) {
        return;
    }
    // A failed export only informs; the list and the device stay unchanged.
    if (!panel->ExportMacro(*path)) {
        c.routes.host_.Inform(kExportFailed, true);
    }
}

void DeviceRoutes::ShowMacro(Context& c) {
    if (CMacroControlUI* panel = Panel(c.device)) {
        panel->LoadMacro();
    }
}

void DeviceRoutes::SaveMacro(Context& c) {
    if (CMacroControlUI* panel = Panel(c.device)) {
        c.routes.SaveMacros(c.device, *panel);
    }
}

// Reverting is the same call as showing: the panel loads the selected macro again.
void DeviceRoutes::RevertMacro(Context& c) {
    if (CMacroControlUI* panel = Panel(c.device)) {
        panel->LoadMacro();
    }
}

void DeviceRoutes::EditMacroRows(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    if (panel == nullptr || panel->SelectedMacro() < 0) {
        return;
    }
    const std::string& name = c.notification.sender->GetName();
    using Move = CMacroControlUI::RowMove;
    // Names are compared without case; any sender matching none of the five clears all rows, so a
    // new button routed here needs its own branch.
    if (base::EqualsNoCase(name, "macro_btn_up")) {
        panel->MoveRow(Move::kUp);
    } else if (base::EqualsNoCase(name, "macro_btn_down")) {
        panel->MoveRow(Move::kDown);
    } else if (base::EqualsNoCase(name, "macro_btn_uptop")) {
        panel->MoveRow(Move::kTop);
    } else if (base::EqualsNoCase(name, "macro_btn_downbottom")) {
        panel->MoveRow(Move::kBottom);
    } else if (base::EqualsNoCase(name, "macro_btn_delete")) {
        panel->DeleteRow();
    } else {
        panel->DeleteAllRows();
    }
    c.routes.SaveMacros(c.device, *panel);
}

void DeviceRoutes::InsertMacroMove(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    if (panel == nullptr || panel->SelectedMacro() < 0) {
        return;
    }
    const std::string& name = c.notification.sender->GetName();
    using Direction = CMacroControlUI::Direction;
    // These names are compared with exact case, unlike EditMacroRows; any unmatched name inserts a
    // downward move.
    panel->InsertMove(name == "macro_inset_moveleftkey_btn"    ? Direction::kLeft
                      : name == "macro_inset_moverightkey_btn" ? Direction::kRight
                      : name == "macro_inset_moveupkey_btn"    ? Direction::kUp
                                                               : Direction::kDown);
    c.routes.SaveMacros(c.device, *panel);
}

// Opens only while a macro is selected, which HandleMenuCommand also requires before inserting.
void DeviceRoutes::OpenMacroActionMenu(Context& c) {
    CMacroControlUI* panel = Panel(c.device);
    if (panel != nullptr && panel->SelectedMacro() >= 0) {
        c.routes.host_.OpenMenu(CMacroControlUI::kActionMenu);
    }
}

}  // namespace app
