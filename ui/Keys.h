#pragma once

namespace ui {

// Keys without a character that the model's controls take (KeyDown): above every character code, so a
// typed '(' is never taken for one.
inline constexpr int kKeyPageUp = 0x110021;
inline constexpr int kKeyPageDown = 0x110022;
inline constexpr int kKeyEnd = 0x110023;
inline constexpr int kKeyHome = 0x110024;
inline constexpr int kKeyLeft = 0x110025;
inline constexpr int kKeyUp = 0x110026;
inline constexpr int kKeyRight = 0x110027;
inline constexpr int kKeyDown = 0x110028;

}  // namespace ui
