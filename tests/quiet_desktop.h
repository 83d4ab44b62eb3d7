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
    void PopupMenu(const ui::Menu&, std::optional<ui::Point>,
                   std::function<void(const ui::MenuCommand&)>) override {}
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

    std::optional<std::string> openPath;
    std::optional<std::string> savePath;
    int dialogs = 0;
    ui::FileDialogOptions lastOptions;
};

}  // namespace desktoptest
