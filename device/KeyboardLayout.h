#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>

// A key, mouse button or function as the devices name it: type, parameter 1, parameter 2.
struct KeyCode {
    uint8_t type = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;

    auto operator<=>(const KeyCode&) const = default;
};

inline constexpr size_t kKeyboardPositionCount = 126;

// The keyboard's factory code of each of its 126 key positions, in the picture's position order.
// Positions 18, 19, 20, 62 and 104 are blanks (20 00 00) that no key slot carries.
const std::array<KeyCode, kKeyboardPositionCount>& KeyboardDefaultLayout();
