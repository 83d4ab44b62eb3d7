#pragma once

#include <cstddef>
#include <cstdint>

namespace lighting {

// The most lights any device object has (the keyboard's positions); every per-light array is this long.
inline constexpr size_t kMaxLights = 126;

// What the user chose for a device: the effect and its parameters, as the profile and the device store them.
struct LightSetting {
    uint8_t mode = 0;
    uint8_t brightness = 0;  // level 0-4
    uint8_t speed = 0;       // level 0-4
    uint8_t direction = 0;   // 0 or not 0
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const LightSetting&) const = default;
};

// One light of a computed frame.
struct LightValue {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t brightness = 0;

    bool operator==(const LightValue&) const = default;
};

// The 32-bit form the device objects exchange: red in the lowest byte, brightness in the highest.
constexpr uint32_t PackLightValue(LightValue v) {
    return uint32_t{v.red} | uint32_t{v.green} << 8 | uint32_t{v.blue} << 16 | uint32_t{v.brightness} << 24;
}
constexpr LightValue UnpackLightValue(uint32_t packed) {
    return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
            static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

// A light's own setting from the profile's light list; `present` is 0 where the list holds null.
struct ZoneSetting {
    uint8_t mode = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t present = 0;

    bool operator==(const ZoneSetting&) const = default;
};

// One step of a custom light effect: a mode of the device's own numbering played for `timeMs`.
struct CustomEffect {
    LightSetting setting;
    int32_t timeMs = 0;
    int32_t cycle = 0;  // carried with the step; playing uses the time alone
};

// A custom colour set entry of the keyboard's mode 8.
struct CustomLightColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;

    bool operator==(const CustomLightColour&) const = default;
};

}  // namespace lighting
