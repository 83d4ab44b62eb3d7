#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/WindowBase.h"

namespace app {
class GallerySampleDevice;
}

// Every control of the program's own with sample data, so a person checks the look at a glance
// (`mousesorvek --gallery`). The selected device entry drives a sample device that lights the picture
// once when it "connects"; after that nothing in the window wakes until the user does something.
class GalleryWnd : public ui::WindowBase {
  public:
    GalleryWnd();
    ~GalleryWnd() override;

    std::string GetSkinFile() override { return "XML_GALLERY"; }
    std::string_view GetWindowClassName() const override { return "GalleryWnd"; }
    void InitWindow() override;
    std::unique_ptr<ui::Control> CreateControl(std::string_view elementName) override;
    // Closing the gallery ends the program.
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) override;

  private:
    void FillDeviceList();
    void FillCharts();
    void FillRows();

    std::unique_ptr<app::GallerySampleDevice> device_;
};
