/*
 * Provides desktop services and window presentation over Qt: the tray icon, popup menus, file
 * dialogs, and a QtRenderer with a WindowFrame for each presented window. Callbacks from Qt (tray
 * clicks, menu commands, a menu hiding) are queued on context_, so the program's handlers run
 * after Qt's own handling has returned. Forget moves a window's Presented into retired_, and one
 * queued call deletes the whole batch later. windows_ is keyed by address, and a counter in each
 * entry lets Windows return them in presentation order.
 */
#include "ui/qt/QtDesktop.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "ui/ResourceManager.h"
#include "ui/WindowBase.h"
#include "ui/qt/MenuPopup.h"
#include "ui/qt/QtRenderer.h"

namespace ui::qt {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset.
    return value != nullptr && *value != '\0';
}

// "Profile Files(*.json)" with "*.json;" becomes "Profile Files(*.json)": Qt reads the patterns from the
// parentheses that end a filter, so a label that already ends in its own patterns is taken as it is.
QString Filters(const FileDialogOptions& options) {
    QStringList filters;
    for (const auto& [label, pattern] : options.filters) {
        const QString patterns =
            QString::fromStdString(pattern).split(u';', Qt::SkipEmptyParts).join(u' ').simplified();
        const QString text = QString::fromStdString(label);
        // Otherwise the patterns are appended: "Images" with "*.png;*.jpg" gives "Images (*.png
        // *.jpg)".
        filters << (text.endsWith("(" + patterns + ")") ? text : text + " (" + patterns + ")");
    }
    return filters.join(";;");
}

QString Str(const std::string& text) {
    return QString::fromStdString(text);
}

std::optional<std::string> Chosen(const QString& path) {
    // A cancelled dialog returns an empty path.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

}  // namespace

void PrepareEnvironment() {
    // This overwrites any value already set, unlike the platform choice below, which keeps one.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    if (!IsSet("QT_QPA_PLATFORM") && IsSet("DISPLAY")) {
        // Wayland stays the fall-back where the X server does not answer.
        setenv("QT_QPA_PLATFORM", IsSet("WAYLAND_DISPLAY") ? "xcb;wayland" : "xcb", 1);
    }
}

QtDesktop::Presented::~Presented() = default;

QtDesktop::QtDesktop(const ResourceManager& resources)
    : resources_(resources), context_(std::make_unique<QObject>()) {}

QtDesktop::~QtDesktop() {
    // Cleared only if it still points here, so a presenter set since then stays.
    if (GetWindowPresenter() == this) {
        SetWindowPresenter(nullptr);
    }
    menu_.reset();
    tray_.reset();
    for (auto& [window, presented] : windows_) {
        // frame is a QPointer, so a frame the host widget has already deleted reads as null.
        if (presented->frame) {
            presented->frame->Detach();
        }
        presented->renderer->Detach();
    }
    windows_.clear();
    // Deleted here, because a queued deletion would be dropped along with context_.
    retired_.clear();
}

bool QtDesktop::HasNotificationArea() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtDesktop::ShowTrayIcon(const std::string& iconPath, const std::string& tooltip,
                             std::function<void(TrayClick)> onClick) {
    // Replaced on every call, so the latest caller receives the clicks even when the icon already
    // exists.
    onTrayClick_ = std::move(onClick);
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        // No context menu is given to Qt: a right click is the program's to answer, with its own menu.
        QObject::connect(
            tray_.get(), &QSystemTrayIcon::activated, context_.get(),
            [this](QSystemTrayIcon::ActivationReason reason) {
                std::optional<TrayClick> click;
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    click = TrayClick::Left;  // a double click is two clicks, as a release each
                } else if (reason == QSystemTrayIcon::Context) {
                    click = TrayClick::Right;
                }
                if (!click) {
                    return;
                }
                // Outside Qt's handling of the icon, which the answer may remove.
                QMetaObject::invokeMethod(
                    context_.get(),
                    [this, click] {
                        // Copied first, so a handler that calls RemoveTrayIcon does not destroy
                        // itself while it runs. An emptied handler is skipped.
                        if (auto handler = onTrayClick_) {
                            handler(*click);
                        }
                    },
                    Qt::QueuedConnection);
            });
    }
    tray_->setIcon(QIcon(Str(resources_.ResolvePath(iconPath))));
    tray_->setToolTip(Str(tooltip));
    tray_->show();
}

void QtDesktop::RemoveTrayIcon() {
    tray_.reset();
    onTrayClick_ = nullptr;
}

void QtDesktop::PopupMenu(const Menu& menu, std::optional<Point> at,
                          std::function<void(const MenuCommand&)> onCommand) {
    const QPoint position = at ? QPoint(at->x, at->y) : QCursor::pos();
    // Off every screen, the primary screen's DPI is used.
    const QScreen* screen = QGuiApplication::screenAt(position);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    menu_.reset();  // one popup at a time
    // Shared, so each queued command keeps the handler alive even after menu_ moves on to the next
    // popup.
    auto handler = std::make_shared<std::function<void(const MenuCommand&)>>(std::move(onCommand));
    menu_ = BuildMenu(menu, WindowFrame::ScreenDpi(screen), [this, handler](const MenuCommand& command) {
        QMetaObject::invokeMethod(
            context_.get(), [handler, command] { (*handler)(command); }, Qt::QueuedConnection);
    });
    QMenu* shown = menu_.get();
    // Deleting the menu inside its own aboutToHide signal would destroy the sender, so the reset
    // is queued. The check keeps a newer popup from being deleted.
    QObject::connect(shown, &QMenu::aboutToHide, context_.get(), [this, shown] {
        QMetaObject::invokeMethod(
            context_.get(),
            [this, shown] {
                if (menu_.get() == shown) {
                    menu_.reset();
                }
            },
            Qt::QueuedConnection);
    });
    menu_->popup(position);  // Qt keeps it on the screen, opening to the left or upwards where needed
}

std::optional<std::string> QtDesktop::OpenFileDialog(WindowBase* owner, const FileDialogOptions& options) {
    const QString filters = Filters(options);
    // The first filter starts selected; with no filters this is empty.
    QString selected = filters.section(";;", 0, 0);
    return Chosen(QFileDialog::getOpenFileName(HostFor(owner), Str(options.title), Str(options.directory),
                                               filters, &selected));
}

std::optional<std::string> QtDesktop::SaveFileDialog(WindowBase* owner, const FileDialogOptions& options) {
    const QString filters = Filters(options);
    QString selected = filters.section(";;", 0, 0);
    QString start = Str(options.directory);
    if (!options.suggestedName.empty()) {
        // With no directory, the suggested name alone is the starting path.
        start = start.isEmpty() ? Str(options.suggestedName) : start + "/" + Str(options.suggestedName);
    }
    return Chosen(
        QFileDialog::getSaveFileName(HostFor(owner), Str(options.title), start, filters, &selected));
}

void QtDesktop::Present(WindowBase& window) {
    auto presented = std::make_unique<Presented>();
    presented->renderer = std::make_unique<QtRenderer>(window.GetPaintManager());
    QWidget* host = presented->renderer->GetHost();
    // A window with no owner, or with an owner not presented here, stays top-level.
    if (QWidget* ownerHost = HostFor(window.GetOwner())) {
        // Transient for its owner: kept above it by the window manager, and blocking it while modal.
        host->setParent(ownerHost, Qt::Dialog);
    }
    presented->frame = new WindowFrame(window, *host);
    presented->renderer->BindWindow(&window);
    // The counter only grows, so orders stay distinct after earlier windows are forgotten.
    presented->order = ++presentedCount_;
    windows_[&window] = std::move(presented);
}

void QtDesktop::Forget(WindowBase& window) {
    auto it = windows_.find(&window);
    if (it == windows_.end()) {
        return;
    }
    std::unique_ptr<Presented> presented = std::move(it->second);
    // Erased before detaching, so RendererFor and HostFor no longer find the window while it is
    // taken down.
    windows_.erase(it);
    if (presented->frame) {
        presented->frame->Detach();
    }
    presented->renderer->Detach();
    // The window may be going from inside its renderer's own input handling: the renderer and its widgets
    // are deleted once that has returned.
    retired_.push_back(std::move(presented));
    // Only the first retirement of a batch queues the deletion; later ones join the vector until
    // it runs.
    if (retired_.size() == 1) {
        QMetaObject::invokeMethod(
            context_.get(),
            [this] {
                // clear() makes the moved-from vector certainly empty before any destructor runs.
                // A Forget reached from those destructors then starts a new batch.
                auto doomed = std::move(retired_);
                retired_.clear();
            },
            Qt::QueuedConnection);
    }
}

QtRenderer* QtDesktop::RendererFor(const WindowBase& window) const {
    auto it = windows_.find(&window);
    return it != windows_.end() ? it->second->renderer.get() : nullptr;
}

std::vector<const WindowBase*> QtDesktop::Windows() const {
    // The map orders its entries by address. Sorting by the unique counter restores presentation
    // order.
    std::vector<std::pair<uint64_t, const WindowBase*>> ordered;
    for (const auto& [window, presented] : windows_) {
        ordered.emplace_back(presented->order, window);
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<const WindowBase*> windows;
    for (const auto& entry : ordered) {
        windows.push_back(entry.second);
    }
    return windows;
}

QWidget* QtDesktop::HostFor(const WindowBase* window) const {
    if (window == nullptr) {
        return nullptr;
    }
    const QtRenderer* renderer = RendererFor(*window);
    return renderer != nullptr ? renderer->GetHost() : nullptr;
}

QMenu* QtDesktop::GetOpenMenu() const {
    // A menu that is hidden but not yet reset by its queued call counts as closed.
    return menu_ && menu_->isVisible() ? menu_.get() : nullptr;
}

}  // namespace ui::qt
