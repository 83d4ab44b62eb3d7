#pragma once

// A desktop for windows that run without a screen: no tray, no menus, and file dialogs that answer with
// what a test put in them. Free of the test framework, so benchmarks use it too.
#include <functional>
#include <optional>
#include <string>

#include "ui/Desktop.h"
#include "ui/Menu.h"

namespace desktoptest {

// File dialogs answer with `openPath` / `savePath` and remember what they were asked.
class QuietDesktop : public ui::IDesktopServices {
  public:
    bool HasNotificationArea() const override { return true; }
    void ShowTrayIcon(const std::string&, const std::string&, std::function<void(ui::TrayClick)>) override {}
    void RemoveTrayIcon() override {}
    // Remembers the menu; a test chooses an item with Choose.
    void PopupMenu(const ui::Menu& menu, std::optional<ui::Point>,
                   std::function<void(const ui::MenuCommand&)> onCommand) override {
        menu_ = menu;
        onCommand_ = std::move(onCommand);
    }
    bool MenuOpen() const { return onCommand_ != nullptr; }
    // The open menu's item `name`, as a user picks it; false when no menu is open or it has no such item.
    bool Choose(const std::string& name) {
        if (!onCommand_ || !menu_ || menu_->FindItem(name) == nullptr) {
            return false;
        }
        auto command = std::move(onCommand_);
        onCommand_ = nullptr;
        command({name, "", ""});
        return true;
    }
    std::optional<std::string> OpenFileDialog(ui::WindowBase*,
                                              const ui::FileDialogOptions& options) override {
        ++dialogs;
        lastOptions = options;
        return openPath;
    }
    std::optional<std::string> SaveFileDialog(ui::WindowBase*,
                                              const ui::FileDialogOptions& options) override {
        ++dialogs;
        lastOptions = options;
        return savePath;
    }

    std::optional<ui::Menu> menu_;
    std::function<void(const ui::MenuCommand&)> onCommand_;
    std::optional<std::string> openPath;
    std::optional<std::string> savePath;
    int dialogs = 0;
    ui::FileDialogOptions lastOptions;
};

}  // namespace desktoptest
