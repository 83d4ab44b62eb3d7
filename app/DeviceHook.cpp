/*
 * Maps each capture mode to the window messages it sends, and drives an input capture that feeds
 * those messages. Install stops any running capture, starts a new one whose events go through
 * Forward, and only then stores the target window and mode that Forward reads. The capture's end
 * callback is passed on to whatever SetEndHandler stored. Without a keyboard hook, Install starts
 * nothing and only records the target and mode.
 */
#include "app/DeviceHook.h"

#include "app/HookMessages.h"
#include "ui/WindowBase.h"

namespace {

struct ModeMessages {
    int mode;
    uint32_t key;
    uint32_t mouse;
};

// The hook's side knows the messages only by name; by the time a hook is installed they are registered.
const ModeMessages kModeMessages[] = {
    {1, WM_HOOK_KEY_SINGLEKEY_MSG, 0},
    {2, WM_HOOK_KEY_HITKEY_MSG, 0},
    {4, WM_HOOK_KEY_KBMACRO_MSG, WM_HOOK_KEY_MSMACRO_MSG},
    {8, WM_HOOK_KEY_KBMACROPREVIOUS_MSG, WM_HOOK_KEY_MSMACROPREVIOUS_MSG},
    {16, WM_HOOK_KEY_KBMACROLATER_MSG, WM_HOOK_KEY_MSMACROLATER_MSG},
    {32, WM_HOOK_KEY_KBMACROSINGLE_MSG, WM_HOOK_KEY_MSMACROSINGLE_MSG},
    {256, WM_HOOK_MOU_SINGLEKEY_MSG, 0},
    {512, WM_HOOK_MOU_HITKEY_MSG, 0},
    {1024, WM_HOOK_MOU_KBMACRO_MSG, 0},
};

// A mode that is not in the table, such as 3, gives nullptr, so both message lookups return 0 for
// it.
const ModeMessages* FindMode(int mode) {
    for (const ModeMessages& row : kModeMessages) {
        if (row.mode == mode) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

CDeviceHook::~CDeviceHook() {
    Uninstall();
}

void CDeviceHook::SetCapture(capture::IInputCapture* capture) {
    // The old capture is stopped before it is replaced, so no capture keeps sending events to
    // Forward unseen.
    Uninstall();
    capture_ = capture;
}

uint32_t CDeviceHook::KeyMessage(int mode) {
    const ModeMessages* row = FindMode(mode);
    return row != nullptr ? row->key : 0;
}

uint32_t CDeviceHook::MouseMessage(int mode) {
    const ModeMessages* row = FindMode(mode);
    return row != nullptr ? row->mouse : 0;
}

bool CDeviceHook::Install(int mode, ui::WindowBase* target, bool keyboardHook, bool libraryHook) {
    Uninstall();
    if (keyboardHook) {
        if (capture_ == nullptr) {
            lastFailure_ = capture::Failure::NotAvailable;
            return false;
        }
        capture::Options options;
        // Buttons are captured only for a library hook whose mode has a mouse message: mode 4 has
        // one, mode 1 does not.
        options.buttons = libraryHook && MouseMessage(mode) != 0;
        lastFailure_ = capture_->Start(
            options, [this](const capture::InputEvent& event) { Forward(event); },
            [this](capture::Failure why) {
                if (onEnd_) {
                    onEnd_(why);
                }
            });
        if (lastFailure_ != capture::Failure::Ok) {
            return false;
        }
    }
    target_ = target;
    mode_ = mode;
    return true;
}

bool CDeviceHook::Uninstall() {
    // False when nothing was running, and also when no capture is set.
    if (capture_ == nullptr || !capture_->IsRunning()) {
        return false;
    }
    capture_->Stop();
    return true;
}

void CDeviceHook::Forward(const capture::InputEvent& event) {
    if (target_ == nullptr) {
        return;
    }
    const bool key = event.kind == capture::EventKind::Key;
    const uint32_t message = key ? KeyMessage(mode_) : MouseMessage(mode_);
    // Pointer moves and modes without a message for this kind of event are dropped.
    if (message == 0 || event.kind == capture::EventKind::Move) {
        return;
    }
    // lParam points at the capture's event, so the receiver must not keep the pointer once the
    // message returns.
    const uintptr_t wParam = key ? (event.down ? capture::kKeyDown : capture::kKeyUp) : event.message;
    target_->SendMessage(message, wParam, reinterpret_cast<intptr_t>(&event));
}
