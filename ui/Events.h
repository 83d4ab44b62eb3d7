#pragma once

#include <cstdint>
#include <string>

#include "ui/Geometry.h"

namespace ui {

class Control;
class WindowBase;

// Input and timer events a control receives; subclasses override Control::DoEvent to add behaviour.
enum class EventType {
    KeyDown,
    Char,
    MouseMove,
    MouseEnter,
    MouseLeave,
    ButtonDown,
    ButtonUp,
    DoubleClick,
    ContextMenu,
    SetFocus,
    KillFocus,
    Timer,
};

inline constexpr int kKeyReturn = 0x0D;  // the key codes the model itself interprets
inline constexpr int kKeyEscape = 0x1B;

inline constexpr uint32_t kModShift = 1;
inline constexpr uint32_t kModControl = 2;
// The event comes from Control::Click and friends: a press counts as inside whatever the rectangle, so
// tests and keyboard activation work on controls that have no room on screen.
inline constexpr uint32_t kModSynthesised = 0x100;

struct UiEvent {
    EventType type = EventType::MouseMove;
    Point point{};           // window pixels (mouse events)
    int key = 0;             // key code (KeyDown) or character (Char)
    uint32_t modifiers = 0;  // kMod* bits
    uintptr_t wParam = 0;    // timer id for Timer
    intptr_t lParam = 0;
    uint64_t timestamp = 0;  // loop time in ms
};

struct Notification {
    std::string type;  // "click", "selectchanged", "valuechanged", ...
    Control* sender = nullptr;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint64_t timestamp = 0;  // loop time in ms
};

class INotifyListener {
  public:
    virtual void Notify(Notification& notification) = 0;

  protected:
    ~INotifyListener() = default;
};

// The seam a renderer watches: it mirrors the model, never computes layout itself.
class IRenderObserver {
  public:
    virtual void ControlAdded(Control* /*parent*/, Control* /*child*/) {}
    virtual void ControlRemoving(Control* /*control*/) {}  // before the control (and its subtree) goes
    virtual void ControlChanged(Control* /*control*/) {}   // text, state, images, visibility...
    virtual void ControlInvalidated(Control* /*control*/) {}
    virtual void LayoutUpdated() {}  // every rectangle may have moved
    virtual void WindowShown(WindowBase* /*window*/, bool /*shown*/) {}
    virtual void WindowStateChanged(WindowBase* /*window*/) {}  // minimised, restored, top-most
    virtual void WindowMoved(WindowBase* /*window*/) {}         // position or size
    virtual void ModalRun(WindowBase* /*window*/, bool /*begins*/) {}

  protected:
    ~IRenderObserver() = default;
};

}  // namespace ui
