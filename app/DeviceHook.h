#pragma once

#include <cstdint>
#include <functional>

#include "macro/InputCapture.h"

namespace ui {
class WindowBase;
}

// The input hooks of the main window: while installed, every captured keystroke (and, for the macro
// recording modes, every mouse button) is sent to the target window as the capture mode's message, on
// the UI thread. wParam is kKeyDown/kKeyUp for a key and the button's message for a button; lParam points
// to the capture::InputEvent for the duration of the message.
class CDeviceHook {
  public:
    static constexpr int kModeSingleKey = 1;

    CDeviceHook() = default;
    virtual ~CDeviceHook();
    CDeviceHook(const CDeviceHook&) = delete;
    CDeviceHook& operator=(const CDeviceHook&) = delete;

    // What captures the input; none makes every install fail with Failure::NotAvailable.
    void SetCapture(capture::IInputCapture* capture);
    // Told when a capture ends by itself (the window lost the focus, the display went away).
    void SetEndHandler(std::function<void(capture::Failure)> onEnd) { onEnd_ = std::move(onEnd); }

    // Removes the current hooks, then captures for `mode`. On failure nothing is captured, the stored
    // window and mode stay, and LastFailure says why.
    bool Install(int mode, ui::WindowBase* target, bool keyboardHook, bool libraryHook);
    bool Uninstall();
    bool IsInstalled() const { return capture_ != nullptr && capture_->IsRunning(); }
    int Mode() const { return mode_; }
    capture::Failure LastFailure() const { return lastFailure_; }

    // The messages a mode sends for keystrokes and for mouse buttons; 0 for none.
    static uint32_t KeyMessage(int mode);
    static uint32_t MouseMessage(int mode);

  private:
    void Forward(const capture::InputEvent& event);

    capture::IInputCapture* capture_ = nullptr;
    std::function<void(capture::Failure)> onEnd_;
    ui::WindowBase* target_ = nullptr;
    int mode_ = 0;
    capture::Failure lastFailure_ = capture::Failure::Ok;
};
