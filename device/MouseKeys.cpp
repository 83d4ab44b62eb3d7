/*
 * Holds the mouse's fixed key table, one row per key number with its factory code and name key,
 * and hands it out as a fixed-size view.
 */
#include "device/MouseKeys.h"

#include <array>

namespace {

// Rows are indexed by key number, so their order decides which number each code belongs to.
constexpr std::array<MouseKeyRow, kMouseKeyNumbers> kMouseKeys = {{
    {{0x10, 0x01, 0x00}, "mouse_key_left"},
    {{0x10, 0x02, 0x00}, "mouse_key_right"},
    {{0x10, 0x04, 0x00}, "mouse_key_middle"},
    {{0x10, 0x10, 0x00}, "mouse_key_forward"},
    {{0x10, 0x08, 0x00}, "mouse_key_back"},
    {{0x13, 0x01, 0x00}, "mouse_key_DPI_add"},
    {{0x13, 0x02, 0x00}, "mouse_key_DPI_sub"},
    {{0xA0, 0x02, 0x00}, "mouse_key_gg"},
    {{0x00, 0x00, 0x00}, {}},
    {{0x00, 0x00, 0x00}, {}},
}};

}  // namespace

std::span<const MouseKeyRow, kMouseKeyNumbers> MouseKeyTable() {
    return kMouseKeys;
}
