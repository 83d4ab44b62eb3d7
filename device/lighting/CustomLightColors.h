#pragma once

// The custom colour sets of the keyboard's mode 8 over the "CustomLightMode" object of a keyboard
// profile section. Header-only on purpose: the device library has no JSON dependency, and only the
// profile data (and tests) that already use JsonCpp include this.

#include <json/value.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/lighting/KeyboardLighting.h"
#include "device/lighting/LightTypes.h"

namespace lighting {

namespace custom_colours_detail {

// A group number from a file can be anything; larger ones would make JsonCpp grow arrays without bound.
inline constexpr int kMaxGroup = 255;
inline constexpr int kMaxCount = static_cast<int>(kMaxLights);

inline uint8_t ByteOf(const Json::Value& object, const char* key) {
    if (!object.isObject()) {
        return 0;
    }
    const Json::Value& v = object[key];
    return v.isIntegral() ? static_cast<uint8_t>(v.asLargestInt()) : 0;
}

inline Json::Value ColourObject(const CustomLightColour& c) {
    Json::Value o(Json::objectValue);
    o["Red"] = c.red;
    o["Green"] = c.green;
    o["Blue"] = c.blue;
    o["Alpha"] = c.alpha;
    return o;
}

// The member as an object or array, replacing a member of the wrong type (a malformed file).
inline Json::Value& Member(Json::Value& parent, const char* key, Json::ValueType type) {
    Json::Value& member = parent[key];
    if (member.type() != type) {
        member = Json::Value(type);
    }
    return member;
}

inline bool Usable(const Json::Value& section) {
    return section.isObject();
}

}  // namespace custom_colours_detail

// "CustomLightMode"."CustomLightModeGroupIndex", or 0 when missing or not a number.
inline int GetCustomLightGroup(const Json::Value& section) {
    if (!custom_colours_detail::Usable(section) || !section["CustomLightMode"].isObject()) {
        return 0;
    }
    const Json::Value& v = section["CustomLightMode"]["CustomLightModeGroupIndex"];
    return v.isInt() ? v.asInt() : 0;
}

inline void SetCustomLightGroup(Json::Value& section, int group) {
    using namespace custom_colours_detail;
    if (!Usable(section)) {
        return;
    }
    Member(section, "CustomLightMode", Json::objectValue)["CustomLightModeGroupIndex"] = group;
}

// The first `count` colours of a group. Missing entries (or a missing group) are written into the
// section as zeros and read as zeros. A null section or a group outside 0-255 reads as zeros and
// writes nothing.
inline std::vector<CustomLightColour> GetCustomLightColors(Json::Value& section, int group, int count) {
    using namespace custom_colours_detail;
    count = std::clamp(count, 0, kMaxCount);
    std::vector<CustomLightColour> colours(static_cast<size_t>(count));
    if (!Usable(section) || group < 0 || group > kMaxGroup) {
        return colours;
    }
    Json::Value& info =
        Member(Member(section, "CustomLightMode", Json::objectValue), "LightColorInfo", Json::arrayValue);
    Json::Value& entries = info[static_cast<Json::ArrayIndex>(group)];
    if (!entries.isArray()) {
        entries = Json::Value(Json::arrayValue);
    }
    for (int i = 0; i < count; ++i) {
        Json::Value& entry = entries[static_cast<Json::ArrayIndex>(i)];
        if (!entry.isObject()) {
            entry = ColourObject({});
            continue;
        }
        colours[static_cast<size_t>(i)] = {ByteOf(entry, "Red"), ByteOf(entry, "Green"),
                                           ByteOf(entry, "Blue"), ByteOf(entry, "Alpha")};
    }
    return colours;
}

inline void SetCustomLightColors(Json::Value& section, std::span<const CustomLightColour> colours,
                                 int group) {
    using namespace custom_colours_detail;
    if (!Usable(section) || group < 0 || group > kMaxGroup) {
        return;
    }
    Json::Value& info =
        Member(Member(section, "CustomLightMode", Json::objectValue), "LightColorInfo", Json::arrayValue);
    Json::Value& entries = info[static_cast<Json::ArrayIndex>(group)];
    if (!entries.isArray()) {
        entries = Json::Value(Json::arrayValue);
    }
    for (size_t i = 0; i < colours.size() && i < static_cast<size_t>(kMaxCount); ++i) {
        entries[static_cast<Json::ArrayIndex>(i)] = ColourObject(colours[i]);
    }
}

// "Load custom colours": the current group's colours become the keyboard's light colours.
inline void LoadCustomColours(Json::Value& section, KeyboardLighting& keyboard) {
    const auto colours =
        GetCustomLightColors(section, GetCustomLightGroup(section), static_cast<int>(keyboard.LightCount()));
    keyboard.LoadCustomColours(colours);
}

// "Select custom set": the profile's current group becomes `group`, and its colours are loaded.
inline void SelectCustomSet(Json::Value& section, int group, KeyboardLighting& keyboard) {
    SetCustomLightGroup(section, group);
    LoadCustomColours(section, keyboard);
}

// After fill or paint: the colours of all positions are stored as `group` (the caller saves).
inline void StoreCustomColours(Json::Value& section, int group, const KeyboardLighting& keyboard) {
    const auto colours = keyboard.CustomColours();
    SetCustomLightColors(section, colours, group);
}

}  // namespace lighting
