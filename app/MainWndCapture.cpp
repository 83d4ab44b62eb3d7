// The key assignment field's capture: installed while the field has the focus and the window is active,
// each pressed key taken as the assignment, and a capture that cannot start said to the user.
#include "app/HookMessages.h"
#include "app/MainWnd.h"
#include "base/CaseBlind.h"
#include "panels/KeySetControlUI.h"
#include "platform/Diagnostics.h"

namespace {

// The language key that says why keys cannot be captured.
std::string_view FailureText(capture::Failure failure) {
    switch (failure) {
        case capture::Failure::WaylandOnly:
            return "keyset_capture_wayland";
        case capture::Failure::NoRecord:
            return "keyset_capture_no_record";
        case capture::Failure::KeyboardGrabbed:
            return "keyset_capture_grabbed";
        default:
            return "keyset_capture_no_display";
    }
}

}  // namespace

void CMainWnd::UseInputCapture(std::unique_ptr<capture::IInputCapture> capture) {
    hook_.SetCapture(capture.get());
    capture_ = std::move(capture);
    hook_.SetEndHandler([this](capture::Failure why) {
        // The window lost the focus: its activation brings the capture back.
        resumeCapture_ = why == capture::Failure::FocusLost && hook_.Mode() == CDeviceHook::kModeSingleKey;
    });
}

bool CMainWnd::HandleHookMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kMsgHookControl) {
        resumeCapture_ = false;
        if (wParam == 0) {
            hook_.Uninstall();
        } else if (!hook_.Install(CDeviceHook::kModeSingleKey, this, true, true)) {
            PostMessage(kMsgCaptureFailed, static_cast<uintptr_t>(hook_.LastFailure()));
        }
        return true;
    }
    if (message == kMsgCaptureFailed) {
        ShowCaptureFailure(static_cast<capture::Failure>(wParam));
        return true;
    }
    if (message == WM_HOOK_KEY_SINGLEKEY_MSG) {
        if (wParam == capture::kKeyDown && lParam != 0) {
            routes_.CaptureKey(*reinterpret_cast<const capture::InputEvent*>(lParam));
        }
        return true;
    }
    return false;
}

void CMainWnd::CaptureActivation(bool active) {
    if (!active && hook_.IsInstalled() && hook_.Mode() == CDeviceHook::kModeSingleKey) {
        hook_.Uninstall();
        resumeCapture_ = true;
    } else if (active && resumeCapture_) {
        resumeCapture_ = false;
        const ui::Control* focus = GetPaintManager().GetFocus();
        if (focus != nullptr && base::EqualsNoCase(focus->GetName(), CKeySetControlUI::kKeyCaptureEdit)) {
            SendMessage(kMsgHookControl, 1);
        }
    }
}

void CMainWnd::ShowCaptureFailure(capture::Failure failure) {
    diag::Write(FailureText(failure));
    // The list of keys stands in for the key that cannot be pressed.
    if (auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(CurrentDevice())) {
        if (CKeySetControlUI* panel = mouse->KeySetPanel()) {
            panel->ShowKeyList(true);
        }
    }
    Inform(FailureText(failure), true);
}
