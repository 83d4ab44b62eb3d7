#pragma once

// Which lighting controls are usable for a mode, per device kind, as data: the lighting panel applies
// the row of the mode on top of its kind's starting state.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace panels {

// The groups of the lighting panel, by the names the layout gives them.
enum class LightGroup : uint8_t {
    Effect,      // "lighteffect_layout"
    SevenColor,  // "deng_7color_check"
    Color,       // "deng_color_layout"
    Pallet,      // "colorpallet_layout"
    Fx,          // "deng_fx_layout"
    Light,       // "deng_light_layout"
    Speed,       // "deng_speed_layout"
    Custom,      // "lightcustom_layout"
    Rgb,         // "RGB_Edit"
    SameMode,    // "deng_same_mode"
};
inline constexpr size_t kLightGroupCount = 10;
const std::array<std::string_view, kLightGroupCount>& LightGroupNames();

enum class GroupState : uint8_t { Keep, Off, On };

struct GroupRule {
    GroupState enable = GroupState::Keep;
    GroupState visible = GroupState::Keep;
};
using GroupRules = std::array<GroupRule, kLightGroupCount>;

struct LightLayoutRow {
    uint32_t modes = 0;  // bit m: the row is that of mode m
    GroupRules rules{};
    bool sameModeShown = false;  // "deng_same_mode" shows while the device offers it
};

struct LightKindLayout {
    int kind = 0;
    GroupRules first{};  // before every row
    std::span<const LightLayoutRow> rows;
    LightLayoutRow other;      // a mode no row names
    int builtInModes = 0;      // modes 0 .. n-1 are the device's own
    int firstCustomMode = -1;  // custom effect k plays as this mode + k; -1: no custom effects
};

// The kind's layout; null for a kind whose layout the panel leaves alone (the second mouse kind).
const LightKindLayout* FindLightKindLayout(int kind);

}  // namespace panels
