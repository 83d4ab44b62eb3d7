#pragma once

#include <QMenu>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/Events.h"

class QLineEdit;
class QPlainTextEdit;
class QRect;
class QWidget;

namespace ui {
class Combo;
class PaintManager;
class WindowBase;
}  // namespace ui

namespace ui::qt {

class AccessibleNotifier;
class ControlWidget;
class HostWidget;
class ImageCache;
class TextEditor;
struct Snapshot;

// Mirrors one window's control tree as Qt widgets: one widget per control, at the rectangle the model
// computed, repainted when the model says it changed. The host widget's size is the window's client size;
// mouse input on it becomes the same events a test sends to the model.
class QtRenderer : public IRenderObserver {
  public:
    explicit QtRenderer(PaintManager& manager);
    ~QtRenderer();
    QtRenderer(const QtRenderer&) = delete;
    QtRenderer& operator=(const QtRenderer&) = delete;

    // The client area; the caller shows it as the window or puts it into one. Deleted with the renderer
    // unless Qt deleted it first (with a parent window).
    QWidget* GetHost() const;
    // Makes the host the on-screen form of a top-level window: shown, minimised, top-most, moved and sized
    // as the model says; the window manager's close button asks the model (which may only hide); the
    // monitor the model centres on is the host's screen. The window's paint manager must be this one's.
    void BindWindow(WindowBase* window);
    // Cuts the renderer off its window at once, when the window is destroyed (perhaps from inside one of
    // this renderer's input handlers): no model calls from here on, the host hidden. The renderer is then
    // deleted once the handlers have returned.
    void Detach();
    // The window manager's close request, for the host widget.
    void CloseRequested();
    // The window manager minimised or restored the host: the model follows, so that nothing keeps drawing
    // while the window is out of sight.
    void MinimizedByDesktop(bool minimized);
    QWidget* WidgetFor(const Control* control) const;
    // The Qt editor over an edit or rich edit control; null for other controls.
    QWidget* EditorWidgetFor(const Control* control) const;
    PaintManager& GetManager() const { return manager_; }
    WindowBase* GetWindow() const { return window_; }
    size_t WidgetCount() const { return widgets_.size(); }
    // The Qt editor over a one-line edit control.
    QLineEdit* EditorFor(const Control* control) const;
    // The Qt editor over a rich edit control.
    QPlainTextEdit* RichEditorFor(const Control* control) const;

    // Input on the host in window pixels, for the host widget (and tests that have no pointer).
    void MousePress(Point point, uint32_t modifiers, bool doubleClick = false);
    void MouseMove(Point point, uint32_t modifiers);
    void MouseRelease(Point point, uint32_t modifiers);
    void MouseLeft();
    void ContextMenu(Point point);
    void KeyPress(int key, uint32_t modifiers);
    // Tab (backwards: Shift+Tab): the model's next focusable control takes the focus and shows its ring.
    void MoveFocus(bool backwards);
    void ClientResized(int width, int height);
    // The window's own look changed (palette, style): every picture draws what lies under it again.
    void DropSnapshots();

    void ControlAdded(Control* parent, Control* child) override;
    void ControlRemoving(Control* control) override;
    void ControlChanged(Control* control) override;
    void OpenDropDown(Control* control);
    // The combo whose drop-down is open and the popup showing its rows; null when none is open.
    const Combo* GetDroppedCombo() const;
    QMenu* GetDropDownPopup() const { return comboPopup_; }
    void ControlInvalidated(Control* control) override;
    void LayoutUpdated() override;
    void WindowShown(WindowBase* window, bool shown) override;
    void WindowStateChanged(WindowBase* window) override;
    void WindowMoved(WindowBase* window) override;
    void ModalRun(WindowBase* window, bool begins) override;

  private:
    void AddSubtree(Control* control);
    void RemoveSubtree(Control* control);
    void Sync(Control* control);
    void Restack(Control* control);
    void Deliver(Control* target, EventType type, Point point, uint32_t modifiers, int key = 0);
    void SetHot(Control* control, Point point, uint32_t modifiers);
    void QueueLayout();
    void ShowFocus(bool visible);
    void ApplyModality(bool modal);
    void ApplyTopMost(bool topMost);
    void QueueFirstShow();
    void Touched(ControlWidget* widget, const QRect& before, bool drawn);

    PaintManager& manager_;
    std::unique_ptr<ImageCache> images_;
    std::unique_ptr<Snapshot> snapshot_;
    std::unique_ptr<AccessibleNotifier> accessible_;
    std::vector<ControlWidget*> pictures_;
    HostWidget* host_ = nullptr;  // cleared when Qt destroys it
    bool layoutQueued_ = false;
    std::unordered_map<const Control*, ControlWidget*> widgets_;
    QPointer<QMenu> comboPopup_;     // the open drop-down, if any
    Combo* droppedCombo_ = nullptr;  // whose it is; gone with it, as the popup belongs to the combo's widget
    std::unordered_map<const Control*, TextEditor*> editors_;
    WindowBase* window_ = nullptr;
    Control* hot_ = nullptr;
    Control* captured_ = nullptr;
    bool focusVisible_ = false;  // the keyboard is in use: the focused control shows its ring
    bool detached_ = false;
    bool mapped_ = false;  // the host has been on screen
    bool firstShowQueued_ = false;
};

}  // namespace ui::qt
