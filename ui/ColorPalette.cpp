#include "ui/ColorPalette.h"

#include "ui/PaintManager.h"

namespace ui {

void ColorPalette::SetSelectColor(uint32_t argb) {
    if (argb != color_) {
        color_ = argb;
        Changed();
    }
}

void ColorPalette::PickColor(uint32_t argb) {
    if (!IsEnabledInTree() || argb == color_) {
        return;
    }
    SetSelectColor(argb);
    SendNotify("colorchanged", argb);
}

AttrResult ColorPalette::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "palletheight" || name == "barheight") {
        auto v = attr::Int(value);
        if (!v || *v < 0) {
            return AttrResult::BadValue;
        }
        (name == "palletheight" ? paletteHeight_ : barHeight_) = *v;
        NeedLayout();
        return AttrResult::Ok;
    }
    if (name == "color") {
        auto c = attr::Color(value);
        if (!c) {
            return AttrResult::BadValue;
        }
        SetSelectColor(*c);
        return AttrResult::Ok;
    }
    return Control::SetAttribute(name, value);
}

void NativeHost::SetNativeHandle(uintptr_t handle) {
    handle_ = handle;
    Changed();
}

void NativeHost::SetPos(const Rect& rect) {
    const bool moved = rect != PosRef();
    Control::SetPos(rect);
    if (moved) {
        Changed();
    }
}

}  // namespace ui
