#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/Attributes.h"
#include "ui/Geometry.h"

namespace ui {

// The state a control is painted in.
struct LookState {
    bool enabled = true;
    bool hot = false;
    bool pushed = false;
    bool selected = false;
    bool focused = false;
};

// A background: one colour, or a vertical gradient from top to bottom. 0 = nothing.
struct Fill {
    uint32_t top = 0;
    uint32_t bottom = 0;
    bool operator==(const Fill&) const = default;
};

// What the skin says about a control's box beyond its images: rounded corners, a vertical gradient and
// the background and border colour of each state. Colours are ARGB, 0 = not set (the normal one shows).
struct Look {
    Size round{};  // corner radii at 96 dpi
    uint32_t bkColor2 = 0;
    uint32_t hotBkColor = 0;
    uint32_t pushedBkColor = 0;
    uint32_t selectedBkColor = 0;
    uint32_t disabledBkColor = 0;
    uint32_t hotBorderColor = 0;
    uint32_t pushedBorderColor = 0;
    uint32_t selectedBorderColor = 0;
    uint32_t focusBorderColor = 0;

    // The fill and border of a state; `normal` is the control's bkcolor or bordercolor. A disabled
    // control shows its disabled colour, a pressed one its pushed colour, then the selected and the hot
    // colour; the gradient belongs to the normal background only.
    Fill Background(const LookState& state, uint32_t normal) const;
    uint32_t Border(const LookState& state, uint32_t normal) const;

    // For a look attribute, the state a control must have to take it ("hot", "pushed", "selected"; ""
    // for the ones every control takes); nothing for other names.
    static std::optional<std::string_view> StateOf(std::string_view name);
    // Applies one look attribute (a name StateOf knows).
    AttrResult Set(std::string_view name, std::string_view value);
};

}  // namespace ui
