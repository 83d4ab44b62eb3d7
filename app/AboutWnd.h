#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/WindowBase.h"

namespace ui {
class Control;
}

// The About window: the program's version under its name. Modal over the main window, which opens at
// most one.
class CAboutWnd : public ui::WindowBase {
  public:
    std::string GetSkinFile() override { return "XML_ABOUT"; }
    std::string_view GetWindowClassName() const override { return "AboutWnd"; }
    void InitWindow() override;
    void Notify(ui::Notification& notification) override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) override;

    // The language key of the text before the version.
    static constexpr const char* kVersionTextId = "software_rev_text";

    // The application's version text ("V" and four digits), shown after the translated kVersionTextId.
    void SetVersionText(std::string version);

  private:
    void ShowVersion();

    ui::Control* closeButton_ = nullptr;
    ui::Control* minButton_ = nullptr;
    std::string version_;
};
