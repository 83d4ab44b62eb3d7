#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/WindowBase.h"

namespace ui {
class Control;
class IEventLoop;
class ResourceManager;
}  // namespace ui

// The program's only message box: a text with an OK button, or with confirm and cancel buttons.
class CMsgWnd : public ui::WindowBase {
  public:
    // Button modes; any other value leaves the buttons as the layout has them.
    static constexpr int kButtonsOk = 0;
    static constexpr int kButtonsConfirmCancel = 1;
    // The confirm button says yes; "no_btn" closes the box with kAnswerNo.
    static constexpr int kButtonsYesNoCancel = 2;
    static constexpr int kAnswerNo = 2;

    std::string GetSkinFile() override { return "XML_MSG"; }
    std::string_view GetWindowClassName() const override { return "MsgWnd"; }
    void InitWindow() override;
    void Notify(ui::Notification& notification) override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) override;

    // Empty leaves the layout's title or text in place. A literal text is shown as it is, even when it
    // looks like a language key.
    void SetTitle(std::string_view title);
    void SetMessage(std::string_view text, bool textIsKey);
    // 48, 72, 96, 120, 144, 168 or 192; anything else is taken as 96 (with a diagnostic).
    void ApplyDpi(int dpi);
    int GetDpi() const { return dpi_; }
    void SetButtonMode(int mode);
    // Centres the box on its owner (on the screen without one) and runs it modally: 1 when "confirm_btn"
    // closed it, kAnswerNo for "no_btn", 0 for anything else (cancel, the close button, the loop ending).
    int Run();

  private:
    int dpi_ = 96;
};

namespace app {

// Shows the message box modally over owner (the box shares its loop and resources) and returns 1 when
// the user confirmed, CMsgWnd::kAnswerNo for no, 0 otherwise. text is a language key when textIsKey, else
// shown as it is.
int ShowMessage(ui::WindowBase& owner, std::string_view title, std::string_view text, int dpi, bool textIsKey,
                int buttonMode);
// The same with no owner, or before the owner has its loop; centred on the screen without an owner.
int ShowMessage(ui::IEventLoop& loop, ui::ResourceManager& resources, ui::WindowBase* owner,
                std::string_view title, std::string_view text, int dpi, bool textIsKey, int buttonMode);

// A message text that carries a number: "%d" in the language's text of key becomes value, "%%" a per
// cent sign; every other '%' stays as written, so a translation can never make formatting read
// arguments that are not there.
std::string FormatNumberMessage(const ui::ResourceManager& resources, std::string_view key, long long value);
std::string FormatNumberText(std::string_view format, long long value);

}  // namespace app
