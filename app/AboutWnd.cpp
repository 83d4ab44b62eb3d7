#include "app/AboutWnd.h"

#include "app/FontTable.h"
#include "app/LanguageManager.h"
#include "ui/Control.h"

void CAboutWnd::InitWindow() {
    app::InstallFontTable(GetPaintManager());
    closeButton_ = FindControl("closebtn");
    minButton_ = FindControl("minbtn");
}

void CAboutWnd::Notify(ui::Notification& notification) {
    if (notification.type != "click" || notification.sender == nullptr) {
        return;
    }
    if (notification.sender == closeButton_) {
        Close(0);
    } else if (notification.sender == minButton_) {
        Minimize();
    }
}

intptr_t CAboutWnd::HandleCustomMessage(uint32_t message, uintptr_t, intptr_t, bool& handled) {
    handled = false;
    if (message == app::kMsgLanguageChanged) {
        // The version line is put together from a translation, so it is rebuilt in the new language.
        ShowVersion();
        if (ui::Control* root = GetPaintManager().GetRoot()) {
            root->Invalidate();
        }
        GetPaintManager().NeedUpdate();
    }
    return 0;
}

void CAboutWnd::SetVersionText(std::string version) {
    version_ = std::move(version);
    ShowVersion();
}

void CAboutWnd::ShowVersion() {
    ui::Control* probe = FindControl("text_test");
    ui::Control* label = FindControl("software_ver_label");
    if (probe == nullptr || label == nullptr) {
        return;
    }
    // The hidden label translates the prefix the way every control does, window text query included.
    probe->SetResourceText(true);
    probe->SetText(kVersionTextId);
    label->SetResourceText(false);
    label->SetText(probe->GetText() + version_);
}
