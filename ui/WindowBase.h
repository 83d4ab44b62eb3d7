#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/EventLoop.h"
#include "ui/Events.h"
#include "ui/LayoutBuilder.h"
#include "ui/Messages.h"
#include "ui/PaintManager.h"

namespace ui {

class IWindowPresenter;
class ResourceManager;

// The model side of a top-level window: builds its layout, receives its controls' notifications (Notify)
// and its window messages (HandleCustomMessage first, then the defaults here), keeps the window state
// that the renderer mirrors, and runs modally on the event loop. Messages reach it from any thread
// through PostMessage and SendMessage.
class WindowBase : public INotifyListener, public IBuilderCallback, public IWindowTimerSink {
  public:
    WindowBase();
    virtual ~WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // Builds GetSkinFile() with this window as builder callback, sizes the window from the layout's
    // <Window size> at the current DPI, hands it to the installed window presenter and calls InitWindow.
    // False with GetError() when the layout fails. Destroying the window takes it from the presenter.
    bool Create(IEventLoop& loop, ResourceManager& resources, WindowBase* owner = nullptr);
    const std::string& GetError() const { return error_; }

    virtual std::string GetSkinFile() = 0;  // a res.xml name or a skin-relative file
    virtual std::string_view GetWindowClassName() const { return "Window"; }
    virtual void InitWindow() {}
    void Notify(Notification& notification) override;
    std::unique_ptr<Control> CreateControl(std::string_view elementName) override;
    // First look at every message; handled=false lets the defaults run (close destroys the window; a DPI
    // change, the new DPI in the low word of wParam, scales it).
    virtual intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled);

    // On the loop's thread.
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // From any thread, while the window lives (its owner stops its workers before destroying it). A
    // message still queued when the window goes is dropped (a send gives 0).
    void PostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    std::optional<intptr_t> SendMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                                        StopToken stop = {});

    PaintManager& GetPaintManager() { return manager_; }
    const PaintManager& GetPaintManager() const { return manager_; }
    IEventLoop* GetEventLoop() const { return loop_; }
    WindowBase* GetOwner() const { return owner_; }
    Control* FindControl(std::string_view name) const { return manager_.FindControl(name); }

    void ShowWindow(bool show = true);
    bool IsVisible() const { return visible_; }
    void Minimize();
    void Restore();
    bool IsMinimized() const { return minimized_; }
    void SetTopMost(bool topMost);
    bool IsTopMost() const { return topMost_; }
    void MoveWindow(int x, int y);
    void ResizeClient(int width, int height);  // pixels
    const Rect& GetWindowRect() const { return rect_; }
    // Over the owner window, else over the monitor.
    void CenterWindow();
    void SetMonitorRect(const Rect& monitor) { monitor_ = monitor; }  // told by the renderer
    const Rect& GetMonitorRect() const { return monitor_; }
    // Changes the DPI and scales the window with it.
    void SetDpi(int dpi);

    // Window timers: their firing arrives as kMsgTimer with the id as wParam.
    bool SetTimer(uintptr_t id, uint32_t elapseMs) { return manager_.SetTimer(nullptr, id, elapseMs); }
    void KillTimer(uintptr_t id) { manager_.KillTimer(nullptr, id); }

    // Shows the window and runs the loop until Close; returns the code given to Close, or -1 when the
    // loop quit or ran out of work first.
    int ShowModal();
    bool IsModal() const { return modal_; }
    // Sends kMsgClose; unless the handler takes it the window is destroyed (kMsgDestroy), hidden and a
    // modal run ends with code.
    void Close(int code = 0);
    bool IsDestroyed() const { return destroyed_; }

  protected:
    void OnWindowTimer(uintptr_t id) override { HandleMessage(kMsgTimer, id, 0); }

  private:
    void Destroy(int code);
    void ForgetPresentation();
    // Tells the tree whether anyone can see it.
    void UpdateOnScreen();
    IRenderObserver* Observer() const { return manager_.GetRenderObserver(); }

    PaintManager manager_;
    IEventLoop* loop_ = nullptr;
    WindowBase* owner_ = nullptr;
    IWindowPresenter* presenter_ = nullptr;  // the one that presented this window, until it forgets it
    std::shared_ptr<bool> alive_;
    std::string error_;
    Rect rect_{};
    Rect monitor_{0, 0, 1920, 1080};
    bool visible_ = false;
    bool minimized_ = false;
    bool topMost_ = false;
    bool initNotified_ = false;
    bool modal_ = false;
    int modalCode_ = 0;
    bool destroyed_ = false;
};

}  // namespace ui
