#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/Control.h"
#include "ui/Keys.h"

namespace ui {

// "#RRGGBB" of a colour; and back, with the '#' and surrounding blanks optional (nothing for any
// other text).
std::string RgbText(uint32_t argb);
std::optional<uint32_t> ParseRgbText(std::string_view text);

// A colour as hue (0-359), saturation and value (0-255).
struct Hsv {
    int hue = 0;
    int saturation = 0;
    int value = 0;
    bool operator==(const Hsv&) const = default;
};
Hsv ToHsv(uint32_t argb);
uint32_t FromHsv(const Hsv& hsv);  // opaque

// A colour picker: a field of hue (across) and saturation (full at the top), and under it a bar of
// value. Code sets the colour silently; a user's pick sends "colorchanged" (a drag sends
// "movecolorchanged" while it moves and "colorchanged" once, on release). From the keyboard: left and
// right move the hue, up and down the saturation, page up and down, home and end the value; with
// Shift in single steps.
class ColorPalette : public Control {
  public:
    static constexpr int kGap = 8;  // between the field and the bar, 96 dpi

    std::string_view GetClass() const override { return "ColorPalette"; }
    bool IsFocusable() const override { return true; }

    uint32_t GetSelectColor() const { return color_; }  // ARGB
    void SetSelectColor(uint32_t argb);
    void PickColor(uint32_t argb);  // as a user
    // The selection's hue and saturation are kept where the colour has none (greys, black).
    const Hsv& GetHsv() const { return hsv_; }
    int GetPaletteHeight() const { return paletteHeight_; }
    int GetBarHeight() const { return barHeight_; }
    bool IsDragging() const { return drag_ != Drag::None; }

    // Window pixels of the field and the bar.
    Rect FieldRect() const;
    Rect BarRect() const;
    // The selection a press at `point` makes, in the field or on the bar.
    Hsv FieldAt(Point point) const;
    Hsv BarAt(Point point) const;

    void DoEvent(UiEvent& event) override;
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    bool AcceptsImageSlot(std::string_view slot) const override {
        return slot == "thumbimage" || Control::AcceptsImageSlot(slot);
    }

  private:
    enum class Drag { None, Field, Bar };
    void Select(const Hsv& hsv, const char* notification);
    void Key(int key, uint32_t modifiers);

    uint32_t color_ = 0xFF000000;
    Hsv hsv_{};
    int paletteHeight_ = 0;
    int barHeight_ = 0;
    Drag drag_ = Drag::None;
    uint32_t dragStartColor_ = 0;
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
