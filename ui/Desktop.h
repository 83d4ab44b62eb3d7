#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

class WindowBase;
class Menu;

// What a chosen menu item hands to the code that opened the menu.
struct MenuCommand {
    std::string name;
    std::string userData;
    std::string text;
};

enum class TrayClick { Left, Right };

struct FileDialogOptions {
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // label, pattern such as "*.json"
    std::string directory;
    std::string suggestedName;
};

// What the desktop gives a window beyond its own area. Qt implements it; tests fake it.
class IDesktopServices {
  public:
    virtual ~IDesktopServices() = default;
    virtual bool HasNotificationArea() const = 0;
    virtual void ShowTrayIcon(const std::string& iconPath, const std::string& tooltip,
                              std::function<void(TrayClick)> onClick) = 0;
    virtual void RemoveTrayIcon() = 0;
    // At the cursor when `at` is empty, else at that point of the screen (pixels); kept on screen.
    // onCommand runs on the loop thread after the menu closed; a menu closed without a choice calls nothing.
    virtual void PopupMenu(const Menu& menu, std::optional<Point> at,
                           std::function<void(const MenuCommand&)> onCommand) = 0;
    virtual std::optional<std::string> OpenFileDialog(WindowBase* owner,
                                                      const FileDialogOptions& options) = 0;
    virtual std::optional<std::string> SaveFileDialog(WindowBase* owner,
                                                      const FileDialogOptions& options) = 0;
};

// Installed once by the program; WindowBase::Create hands each new window to it so it gets its on-screen
// form.
class IWindowPresenter {
  public:
    virtual ~IWindowPresenter() = default;
    virtual void Present(WindowBase& window) = 0;
    virtual void Forget(WindowBase& window) = 0;
};

void SetWindowPresenter(IWindowPresenter* presenter);
IWindowPresenter* GetWindowPresenter();

}  // namespace ui
