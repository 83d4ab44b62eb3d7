#pragma once

#include <cstdint>
#include <functional>

// Live keyboard and mouse input taken from the whole desktop: one key for a key assignment, or a macro
// as it is played. The desktop's own mechanism stands behind the interface; tests hand in a fake.
namespace capture {

enum class EventKind { Key, Button, Move };

// Mouse window messages and key states in the shape the code tables look them up by
// (keycodes::FindKeyByKeystroke, keycodes::FindMouseByMessage).
inline constexpr uintptr_t kKeyDown = 0x0100;
inline constexpr uintptr_t kKeyUp = 0x0101;

struct InputEvent {
    EventKind kind = EventKind::Key;
    bool down = false;       // key or button pressed; false for a release (and for a move)
    uint32_t scan = 0;       // Key: set-1 make code
    bool extended = false;   // Key: the extended flag that tells e.g. right Ctrl from left Ctrl
    uint16_t message = 0;    // Button: the button's message (0x0201 left down ... 0x020C extra up)
    uint32_t mouseData = 0;  // Button: the extra button's number in the high word (1 back, 2 forward)
    int x = 0;               // Button, Move: pointer position on the screen
    int y = 0;
    // The input's own time stamp in milliseconds; it wraps at 2^32. Gaps between events are measured from
    // it, not from when an event reached the program.
    uint32_t timeMs = 0;
};

struct Options {
    bool keys = true;
    bool buttons = false;  // the wheel is never reported
    bool moves = false;
    // Keystrokes reach no other program while the capture runs; Caps, Num and Scroll Lock still toggle.
    bool consumeKeys = true;
};

// Why a capture could not start, or why it ended by itself.
enum class Failure {
    Ok,
    NotAvailable,     // the program has no capture at all
    NoDisplay,        // no X display to connect to
    WaylandOnly,      // a Wayland session without XWayland
    NoRecord,         // the X server lacks the RECORD extension
    KeyboardGrabbed,  // another program holds the keyboard (an open menu, a screen locker)
    FocusLost,        // the window that had the keyboard lost the focus
    ConnectionLost,   // the display went away
};

class IInputCapture {
  public:
    using EventSink = std::function<void(const InputEvent&)>;
    using EndSink = std::function<void(Failure)>;

    virtual ~IInputCapture() = default;

    // Ends any running capture, then starts one. Events reach onEvent, and an end the capture comes to by
    // itself reaches onEnd, on the UI loop's thread, and never after Stop. Returns Failure::Ok, or why
    // nothing was started.
    virtual Failure Start(const Options& options, EventSink onEvent, EndSink onEnd) = 0;
    // Ends the capture; the keyboard is free again when it returns. Safe when none runs.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

}  // namespace capture
