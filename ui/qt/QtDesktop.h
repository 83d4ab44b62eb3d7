#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "ui/Desktop.h"
#include "ui/qt/WindowFrame.h"

class QMenu;
class QObject;
class QSystemTrayIcon;
class QWidget;

namespace ui {
class ResourceManager;
}

namespace ui::qt {

class QtRenderer;

// Sets the process up for Qt; call it before the QApplication exists. Qt's own high-DPI scaling goes
// off, since the toolkit scales every size by the window's DPI and the renderer must not scale again.
// Where an X display is there and no platform was asked for, Qt's X11 platform (XWayland on a Wayland
// desktop) is chosen: placing, raising and keeping windows on top need it. A session with only Wayland
// stays on Wayland.
void PrepareEnvironment();

// The desktop under Qt: the notification-area icon, popup menus from the skin's menu files, the
// system's file dialogs, and the on-screen form of every window (a QtRenderer each). Lives on the loop's
// thread, made after the QApplication, and outlives every window it presented.
class QtDesktop : public IDesktopServices, public IWindowPresenter {
  public:
    // Tray icon paths are resolved through the skin's resources (skin-relative or absolute).
    explicit QtDesktop(const ResourceManager& resources);
    ~QtDesktop() override;
    QtDesktop(const QtDesktop&) = delete;
    QtDesktop& operator=(const QtDesktop&) = delete;

    bool HasNotificationArea() const override;
    void ShowTrayIcon(const std::string& iconPath, const std::string& tooltip,
                      std::function<void(TrayClick)> onClick) override;
    void RemoveTrayIcon() override;
    void PopupMenu(const Menu& menu, std::optional<Point> at,
                   std::function<void(const MenuCommand&)> onCommand) override;
    std::optional<std::string> OpenFileDialog(WindowBase* owner, const FileDialogOptions& options) override;
    std::optional<std::string> SaveFileDialog(WindowBase* owner, const FileDialogOptions& options) override;

    void Present(WindowBase& window) override;
    void Forget(WindowBase& window) override;

    QtRenderer* RendererFor(const WindowBase& window) const;
    // Every window presented and not yet forgotten, in the order they were presented.
    std::vector<const WindowBase*> Windows() const;
    QWidget* HostFor(const WindowBase* window) const;
    QMenu* GetOpenMenu() const;  // the popup menu on screen, if any
    QSystemTrayIcon* GetTrayIcon() const { return tray_.get(); }

  private:
    struct Presented {
        std::unique_ptr<QtRenderer> renderer;
        QPointer<WindowFrame> frame;  // owned by the host widget
        uint64_t order = 0;
        ~Presented();
    };
    void Retire(std::unique_ptr<Presented> presented);

    const ResourceManager& resources_;
    std::unique_ptr<QObject> context_;  // queued work: menu commands, deleting what was retired
    std::map<const WindowBase*, std::unique_ptr<Presented>> windows_;
    std::vector<std::unique_ptr<Presented>> retired_;
    uint64_t presentedCount_ = 0;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::function<void(TrayClick)> onTrayClick_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace ui::qt
