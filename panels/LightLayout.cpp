/*
 * Holds the constant tables that decide, for each device kind and lighting mode, which groups of
 * the lighting panel are enabled and visible. Each kind has first rules applied on every layout
 * change, rows that each cover a bitmask of modes, and a fallback row for modes no row covers.
 * Small constexpr helpers build the rows at compile time. FindLightKindLayout picks a kind's entry
 * and LightGroupNames maps group indexes to control names; the lighting panel reads both when it
 * lays itself out.
 */
#include "panels/LightLayout.h"

#include <initializer_list>

namespace panels {

namespace {

using G = LightGroup;

// One group and whether it is switched on; the helpers turn lists of these into rules.
struct Set {
    LightGroup group;
    bool on;
};

// Builds a bitmask of mode numbers: {1, 2} gives 0b110. Every mode must be below 32.
constexpr uint32_t Modes(std::initializer_list<int> modes) {
    uint32_t bits = 0;
    for (int m : modes) {
        bits |= 1u << m;
    }
    return bits;
}

constexpr GroupState State(bool on) {
    return on ? GroupState::On : GroupState::Off;
}

// `shown`: the groups become visible exactly when they become enabled.
constexpr LightLayoutRow Row(uint32_t modes, std::initializer_list<Set> sets, bool shown,
                             bool sameMode = false) {
    // Groups not listed keep their value-initialised rule.
    LightLayoutRow row{modes, {}, sameMode};
    for (const Set& s : sets) {
        GroupRule& rule = row.rules[static_cast<size_t>(s.group)];
        rule.enable = State(s.on);
        if (shown) {
            rule.visible = State(s.on);
        }
    }
    return row;
}

// Unlike Row, enabling and visibility are given as separate lists here, so a kind can hide a group
// without touching whether it is enabled.
constexpr GroupRules First(std::initializer_list<Set> enable, std::initializer_list<Set> visible) {
    GroupRules rules{};
    for (const Set& s : enable) {
        rules[static_cast<size_t>(s.group)].enable = State(s.on);
    }
    for (const Set& s : visible) {
        rules[static_cast<size_t>(s.group)].visible = State(s.on);
    }
    return rules;
}

constexpr bool kOn = true;
constexpr bool kOff = false;

// Disables the six lighting groups without touching their visibility; the RGB entry is not among
// them.
constexpr LightLayoutRow AllOff(uint32_t modes, bool sameMode = false) {
    return Row(modes,
               {{G::SevenColor, kOff},
                {G::Color, kOff},
                {G::Pallet, kOff},
                {G::Fx, kOff},
                {G::Light, kOff},
                {G::Speed, kOff}},
               false, sameMode);
}
// Its mask is empty, so it matches no mode and serves only as a fallback row.
constexpr LightLayoutRow kAllOff = AllOff(0);

// No mode appears in two rows, and together the rows cover modes 0 to 24. A true last argument
// allows the same-mode switch. Where a row does not list Fx, the enable from the first rules
// stands.
constexpr LightLayoutRow kKeyboardRows[] = {
    Row(Modes({0, 6, 7, 10, 12, 14, 18}),
        {{G::SevenColor, kOn}, {G::Color, kOn}, {G::Pallet, kOn}, {G::Light, kOn}, {G::Speed, kOn}}, false),
    Row(Modes({1, 2}),
        {{G::SevenColor, kOff},
         {G::Color, kOff},
         {G::Pallet, kOff},
         {G::Fx, kOff},
         {G::Light, kOn},
         {G::Speed, kOn}},
        false, true),
    Row(Modes({3}),
        {{G::SevenColor, kOff},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Fx, kOff},
         {G::Light, kOn},
         {G::Speed, kOff}},
        false, true),
    Row(Modes({4, 22, 23}),
        {{G::SevenColor, kOff},
         {G::Color, kOff},
         {G::Pallet, kOff},
         {G::Fx, kOff},
         {G::Light, kOn},
         {G::Speed, kOn}},
        false),
    Row(Modes({5, 9, 11, 15, 16, 19, 20, 21}),
        {{G::SevenColor, kOn},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Fx, kOff},
         {G::Light, kOn},
         {G::Speed, kOn}},
        false),
    [] {
        // Mode 8 is the only keyboard mode that shows the custom group, which the keyboard's first
        // rules hide.
        LightLayoutRow row = Row(Modes({8}),
                                 {{G::SevenColor, kOff},
                                  {G::Color, kOn},
                                  {G::Pallet, kOn},
                                  {G::Fx, kOff},
                                  {G::Light, kOn},
                                  {G::Speed, kOff}},
                                 false);
        row.rules[static_cast<size_t>(G::Custom)].visible = GroupState::On;
        return row;
    }(),
    Row(Modes({13}),
        {{G::SevenColor, kOff}, {G::Color, kOff}, {G::Pallet, kOff}, {G::Light, kOn}, {G::Speed, kOn}},
        false),
    Row(Modes({17}),
        {{G::SevenColor, kOn},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Fx, kOff},
         {G::Light, kOn},
         {G::Speed, kOn}},
        false, true),
    AllOff(Modes({24}), true),
};

// The mouse shows what it enables and hides what it disables, for every mode it has: a group enabled
// but left hidden (after mode 7, say) could not be used.
constexpr LightLayoutRow kMouseRows[] = {
    Row(Modes({0, 1}),
        {{G::SevenColor, kOn},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Rgb, kOn},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOn}},
        true),
    Row(Modes({2}),
        {{G::SevenColor, kOff},
         {G::Color, kOff},
         {G::Pallet, kOff},
         {G::Rgb, kOff},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOff}},
        true),
    Row(Modes({3}),
        {{G::SevenColor, kOff},
         {G::Color, kOff},
         {G::Pallet, kOff},
         {G::Rgb, kOff},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOn}},
        true),
    Row(Modes({4, 6}),
        {{G::SevenColor, kOn},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Rgb, kOn},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOff}},
        true),
    Row(Modes({5}),
        {{G::SevenColor, kOff},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Rgb, kOn},
         {G::Light, kOn},
         {G::Speed, kOff},
         {G::Fx, kOff}},
        true),
    Row(Modes({7}),
        {{G::SevenColor, kOff},
         {G::Color, kOff},
         {G::Pallet, kOff},
         {G::Rgb, kOff},
         {G::Light, kOff},
         {G::Speed, kOff},
         {G::Fx, kOff}},
        true),
    Row(Modes({8}),
        {{G::SevenColor, kOn},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Rgb, kOn},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOff}},
        true, true),
    Row(Modes({9}),
        {{G::SevenColor, kOn},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Rgb, kOn},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOn}},
        true),
    Row(Modes({10, 11}),
        {{G::SevenColor, kOff},
         {G::Color, kOff},
         {G::Pallet, kOff},
         {G::Rgb, kOff},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOff}},
        true),
};

// Custom effects: nothing of the panel applies, and it stays in view.
constexpr LightLayoutRow kMouseOther = [] {
    // Built with shown false so enabling and visibility can differ: the groups are disabled here
    // and made visible by the loop.
    LightLayoutRow row = Row(0,
                             {{G::SevenColor, kOff},
                              {G::Color, kOff},
                              {G::Pallet, kOff},
                              {G::Light, kOff},
                              {G::Speed, kOff},
                              {G::Fx, kOff}},
                             false);
    // The RGB entry gets visibility only; its enabled state is left as it was.
    for (G g : {G::SevenColor, G::Color, G::Pallet, G::Light, G::Speed, G::Rgb, G::Fx}) {
        row.rules[static_cast<size_t>(g)].visible = GroupState::On;
    }
    return row;
}();

// Mode 0 leaves Fx to the first rules. Modes 5 to 8 use AllOff, and only mode 8 allows the
// same-mode switch. Kinds 3 and 7 share these rows.
constexpr LightLayoutRow kPadRows[] = {
    Row(Modes({0}),
        {{G::SevenColor, kOn}, {G::Color, kOn}, {G::Pallet, kOn}, {G::Light, kOn}, {G::Speed, kOn}}, false),
    Row(Modes({1}),
        {{G::SevenColor, kOff},
         {G::Color, kOff},
         {G::Pallet, kOff},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOff}},
        false, true),
    Row(Modes({2, 4}),
        {{G::SevenColor, kOn},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Light, kOn},
         {G::Speed, kOn},
         {G::Fx, kOff}},
        false, true),
    Row(Modes({3}),
        {{G::SevenColor, kOff},
         {G::Color, kOn},
         {G::Pallet, kOn},
         {G::Light, kOn},
         {G::Speed, kOff},
         {G::Fx, kOff}},
        false, true),
    AllOff(Modes({5, 6, 7})),
    AllOff(Modes({8}), true),
};

// The first rules of every kind enable the effect and Fx groups and hide the same-mode group; the
// keyboard also hides the custom group, which only its mode 8 row brings back.
constexpr GroupRules kKeyboardFirst =
    First({{G::Effect, kOn}, {G::Fx, kOn}}, {{G::Custom, kOff}, {G::SameMode, kOff}});
constexpr GroupRules kFirst = First({{G::Effect, kOn}, {G::Fx, kOn}}, {{G::SameMode, kOff}});

// A kind not listed here has no entry, so the panel skips all layout work for it and treats it as
// having no custom effects.
constexpr LightKindLayout kKinds[] = {
    {1, kKeyboardFirst, kKeyboardRows, kAllOff, 25, -1},
    {2, kFirst, kMouseRows, kMouseOther, 12, 12},
    {3, kFirst, kPadRows, kAllOff, 9, 9},
    {7, kFirst, kPadRows, kAllOff, 9, 9},
};

}  // namespace

// Indexed by LightGroup value: rules are looked up by static_cast<size_t>(group) and applied to
// the control at the same index, so this order must match the enumerators.
const std::array<std::string_view, kLightGroupCount>& LightGroupNames() {
    static constexpr std::array<std::string_view, kLightGroupCount> kNames = {
        "lighteffect_layout", "deng_7color_check", "deng_color_layout", "colorpallet_layout",
        "deng_fx_layout",     "deng_light_layout", "deng_speed_layout", "lightcustom_layout",
        "RGB_Edit",           "deng_same_mode",
    };
    return kNames;
}

// Linear search over the few kinds; returns nullptr for any kind not listed.
const LightKindLayout* FindLightKindLayout(int kind) {
    for (const LightKindLayout& k : kKinds) {
        if (k.kind == kind) {
            return &k;
        }
    }
    return nullptr;
}

}  // namespace panels
