/*
 * Shows the program's message box and builds number-bearing texts. ShowMessage creates a CMsgWnd
 * on the owner's event loop and resources, then fills in the title and text, applies the DPI and
 * sets the button mode, in that order. Run then centres the box and blocks in ShowModal until
 * Notify closes it with 1, kAnswerNo or 0. HandleCustomMessage rescales the open box when it
 * reaches a monitor of another DPI. FormatNumberText puts a value into a translated format, and
 * only "%d" and "%%" are treated as directives.
 */
#include "app/MsgWnd.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app/FontTable.h"
#include "base/CaseBlind.h"
#include "platform/Diagnostics.h"
#include "ui/Control.h"
#include "ui/Names.h"
#include "ui/ResourceManager.h"

namespace {

// The DPIs that ApplyDpi accepts as given; any other value is replaced by 96.
constexpr std::array<int, 7> kAcceptedDpis{48, 72, 96, 120, 144, 168, 192};

}  // namespace

void CMsgWnd::InitWindow() {
    app::InstallFontTable(GetPaintManager());
}

// Only clicks from a named sender act. Names are compared without case, so "Confirm_Btn" in a
// layout also closes the box with 1.
void CMsgWnd::Notify(ui::Notification& notification) {
    if (notification.type != "click" || notification.sender == nullptr) {
        return;
    }
    const std::string& name = notification.sender->GetName();
    if (base::EqualsNoCase(name, "confirm_btn")) {
        Close(1);
    } else if (base::EqualsNoCase(name, "no_btn")) {
        Close(kAnswerNo);
    } else if (base::EqualsNoCase(name, "closebtn") || base::EqualsNoCase(name, "cancel_btn")) {
        Close(0);
    } else if (base::EqualsNoCase(name, "minbtn")) {
        Minimize();
    } else if (base::EqualsNoCase(name, "restorebtn")) {
        Restore();
    }
}

// The DPI travels in the low 16 bits of wParam: for example, 0x00780078 gives 120. A zero low word
// leaves the box as it is, and handled is left false in every case.
intptr_t CMsgWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t, bool& handled) {
    handled = false;
    if (message == ui::kMsgDpiChanged && (wParam & 0xFFFF) != 0) {
        // The box moved to a monitor of another DPI (the low word): it scales and stays over its owner.
        dpi_ = static_cast<int>(wParam & 0xFFFF);
        SetDpi(dpi_);
        CenterWindow();
        GetPaintManager().NeedUpdate();
    }
    return 0;
}

void CMsgWnd::SetTitle(std::string_view title) {
    if (title.empty()) {
        return;
    }
    if (ui::Control* control = FindControl("MessageTitle")) {
        control->SetText(std::string(title));
    }
}

// The key flag is set on every call before the text, so a literal text shown after a keyed one is
// not looked up as a key.
void CMsgWnd::SetMessage(std::string_view text, bool textIsKey) {
    if (text.empty()) {
        return;
    }
    if (ui::Control* control = FindControl("MessageText")) {
        control->SetResourceText(textIsKey);
        control->SetText(std::string(text));
    }
}

// An equal DPI returns before the check. An unaccepted one, for example 100, writes a diagnostic
// and becomes 96, and SetDpi(96) then runs even if dpi_ was already 96.
void CMsgWnd::ApplyDpi(int dpi) {
    if (dpi == dpi_) {
        return;
    }
    if (std::find(kAcceptedDpis.begin(), kAcceptedDpis.end(), dpi) == kAcceptedDpis.end()) {
        diag::Write("MSG_WND DPI SET ERROR");
        dpi = 96;
    }
    dpi_ = dpi;
    SetDpi(dpi);
}

// An unknown mode returns before any button changes. The confirm button is always made visible and
// gets the yes text only in yes-no-cancel mode. The no button is visible only in that mode, and
// cancel in both two-choice modes.
void CMsgWnd::SetButtonMode(int mode) {
    if (mode != kButtonsOk && mode != kButtonsConfirmCancel && mode != kButtonsYesNoCancel) {
        return;
    }
    if (ui::Control* confirm = FindControl("confirm_btn")) {
        confirm->SetVisible(true);
        if (mode == kButtonsYesNoCancel) {
            confirm->SetAttribute("textid", "msg_yes_btn");
        }
    }
    if (ui::Control* no = FindControl("no_btn")) {
        no->SetVisible(mode == kButtonsYesNoCancel);
    }
    if (ui::Control* cancel = FindControl("cancel_btn")) {
        cancel->SetVisible(mode != kButtonsOk);
    }
}

// Any other code from ShowModal, such as a negative one, becomes 0, so callers only ever see 1,
// kAnswerNo or 0.
int CMsgWnd::Run() {
    CenterWindow();
    const int code = ShowModal();
    return code == 1 || code == kAnswerNo ? code : 0;
}

namespace app {

// Without a loop or resources no box is shown and 0 is returned, which callers read as a cancel.
int ShowMessage(ui::WindowBase& owner, std::string_view title, std::string_view text, int dpi, bool textIsKey,
                int buttonMode) {
    ui::IEventLoop* loop = owner.GetEventLoop();
    ui::ResourceManager* resources = owner.GetPaintManager().GetResources();
    if (loop == nullptr || resources == nullptr) {
        diag::Write("message box: the owner window has no loop yet");
        return 0;
    }
    return ShowMessage(*loop, *resources, &owner, title, text, dpi, textIsKey, buttonMode);
}

int ShowMessage(ui::IEventLoop& loop, ui::ResourceManager& resources, ui::WindowBase* owner,
                std::string_view title, std::string_view text, int dpi, bool textIsKey, int buttonMode) {
    // The box lives on the stack and is destroyed when this returns, after ShowModal has ended.
    CMsgWnd box;
    if (!box.Create(loop, resources, owner)) {
        diag::Write(fmt::format("message box: {}", box.GetError()));
        return 0;
    }
    box.SetTitle(title);
    box.SetMessage(text, textIsKey);
    box.ApplyDpi(dpi);
    box.SetButtonMode(buttonMode);
    return box.Run();
}

// Example: format "over by %d, 100%% of %s" with value 7 gives "over by 7, 100% of %s". A lone
// trailing '%' is copied as written. The 20 reserved characters hold one long long with its sign.
std::string FormatNumberText(std::string_view format, long long value) {
    std::string text;
    text.reserve(format.size() + 20);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == '%')) {
            text += format[i + 1] == 'd' ? std::to_string(value) : std::string("%");
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

// A key that has no translation is used as its own format.
std::string FormatNumberMessage(const ui::ResourceManager& resources, std::string_view key, long long value) {
    return FormatNumberText(resources.Translate(key, {}).value_or(std::string(key)), value);
}

}  // namespace app
