#pragma once

#include <cstdint>

#include "ui/Control.h"

namespace ui {

// A colour picker: code sets the colour silently, a user's pick sends "colorchanged".
class ColorPalette : public Control {
  public:
    std::string_view GetClass() const override { return "ColorPalette"; }

    uint32_t GetSelectColor() const { return color_; }  // ARGB
    void SetSelectColor(uint32_t argb);
    void PickColor(uint32_t argb);  // as a user
    int GetPaletteHeight() const { return paletteHeight_; }
    int GetBarHeight() const { return barHeight_; }

    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    bool AcceptsImageSlot(std::string_view slot) const override {
        return slot == "thumbimage" || Control::AcceptsImageSlot(slot);
    }

  private:
    uint32_t color_ = 0xFF000000;
    int paletteHeight_ = 0;
    int barHeight_ = 0;
};

// Keeps a native window (a handle the renderer understands) at the control's rectangle: the renderer
// moves and shows it whenever the control moves, shows or hides.
class NativeHost : public Control {
  public:
    std::string_view GetClass() const override { return "NativeHost"; }

    uintptr_t GetNativeHandle() const { return handle_; }
    void SetNativeHandle(uintptr_t handle);
    void SetPos(const Rect& rect) override;

  private:
    uintptr_t handle_ = 0;
};

}  // namespace ui
