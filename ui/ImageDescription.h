#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/Geometry.h"

namespace ui {

// An image description: a plain name, or "key='value' ..." with the keys file or res, restype, dest,
// source, corner, mask, fade, hole, xtiled, ytiled, hsl. Rectangles are left,top,right,bottom.
struct ImageDescription {
    std::string file;
    std::string restype;
    std::optional<Edges> dest;
    std::optional<Edges> source;
    Edges corner{};
    uint32_t mask = 0;
    int fade = 255;
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;
    bool hsl = false;
};

// Nothing when a key is unknown or a value malformed.
std::optional<ImageDescription> ParseImageDescription(std::string_view text);

// Where an overlay image lands: "dest" left/top are offsets from the control's top left, right/bottom
// are measured from it too and clipped to the control; without dest the whole control. The control is in
// window pixels, dest at 96 dpi like every size of the skin.
Rect OverlayDestRect(const Rect& control, const std::optional<Edges>& dest, int dpi = 96);

}  // namespace ui
