#pragma once

#include <array>
#include <cstdint>

#include "device/lighting/LightTypes.h"

// The fixed tables every effect reads. All are compile-time data so a frame reads them without setup.
namespace lighting {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr std::array<uint8_t, 5> kBrightnessTable = {30, 80, 135, 195, 255};
// Ticks between frames by speed level; the same numbers count the blink half-period in 200 ms units.
inline constexpr std::array<uint8_t, 5> kFrameIntervalTable = {28, 23, 18, 13, 7};
inline constexpr std::array<Rgb, 4> kFourColours = {
    {{0, 255, 180}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}}};

inline constexpr std::array<uint8_t, 32> kWheelUp = {1,   3,   5,   7,   10,  14,  18,  22,  26,  32,  38,
                                                     44,  50,  57,  65,  73,  81,  89,  99,  109, 119, 129,
                                                     140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
inline constexpr std::array<uint8_t, 32> kWheelDown = {248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124,
                                                       114, 104, 94,  85,  77,  69,  61,  53,  47,  41,  35,
                                                       29,  24,  20,  16,  12,  8,   6,   4,   2,   0};

// Six segments of 32 around the hue circle; entries 192-255 repeat 0-63 so an index of a byte is always
// valid.
inline constexpr std::array<Rgb, 256> kColourWheel = [] {
    std::array<Rgb, 256> wheel{};
    for (int i = 0; i < 32; ++i) {
        const uint8_t up = kWheelUp[i];
        const uint8_t down = kWheelDown[i];
        wheel[i] = {255, up, 0};
        wheel[32 + i] = {down, 255, 0};
        wheel[64 + i] = {0, 255, up};
        wheel[96 + i] = {0, down, 255};
        wheel[128 + i] = {up, 0, 255};
        wheel[160 + i] = {255, 0, down};
    }
    for (int i = 192; i < 256; ++i) {
        wheel[i] = wheel[i - 192];
    }
    return wheel;
}();

inline constexpr std::array<uint8_t, 128> kBreathingCurve = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,  22,  24,  27,
    30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,  77,  81,  85,  89,  94,  99,
    104, 109, 114, 119, 124, 129, 134, 140, 146, 152, 158, 164, 170, 176, 182, 188, 194, 200, 206,
    213, 220, 227, 234, 241, 248, 255, 255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182,
    176, 170, 164, 158, 152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,  81,
    77,  73,  69,  65,  61,  57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,  20,  18,
    16,  14,  12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   1,   0};

inline constexpr std::array<uint8_t, 96> kShortBreathingCurve = [] {
    std::array<uint8_t, 96> curve{};
    for (int i = 0; i < 96; ++i) {
        curve[i] = kBreathingCurve[16 + i];
    }
    return curve;
}();

// The keyboard's sharper breathing shape: a quick rise, a long fall and a dark rest.
inline constexpr std::array<uint8_t, 192> kPulseCurve = {
    0,   4,   8,   14,  22,  33,  45,  61,  77,  84,  100, 110, 120, 130, 140, 150, 158, 166, 175, 182,
    191, 204, 220, 234, 255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158,
    152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,  81,  77,  73,  69,  65,  61,
    57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,  20,  18,  16,  14,  12,  10,  9,   8,
    7,   6,   5,   4,   3,   2,   2,   1,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};

// A level outside 0-4 (a device record is not trusted) reads as the brightest level, never past the table.
constexpr uint8_t Brightness(uint8_t level) {
    return kBrightnessTable[level < kBrightnessTable.size() ? level : kBrightnessTable.size() - 1];
}

// Ticks between frames; 0 (a frame on every tick) for a level outside 0-4.
constexpr uint8_t FrameInterval(uint8_t level) {
    return level < kFrameIntervalTable.size() ? kFrameIntervalTable[level] : 0;
}

// Milliseconds between blink phase changes.
constexpr uint32_t BlinkHalfPeriodMs(uint8_t level) {
    return FrameInterval(level) * 200u;
}

// A curve or intensity value applied to a brightness: the product divided by 256, rounded down.
constexpr uint8_t Scale(uint8_t value, uint8_t brightness) {
    return static_cast<uint8_t>(unsigned{value} * brightness / 256u);
}

constexpr LightValue MakeValue(Rgb colour, uint8_t brightness) {
    return {colour.red, colour.green, colour.blue, brightness};
}

constexpr Rgb SettingColour(const LightSetting& s) {
    return {s.red, s.green, s.blue};
}

}  // namespace lighting
