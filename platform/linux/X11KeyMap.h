#pragma once

#include <cstdint>
#include <optional>

// What X reports (key codes of the evdev keymap, button numbers) turned into what the code tables know
// keys and buttons by: set-1 scan codes with the extended flag, and mouse button messages.
namespace platform {

struct ScanCode {
    uint8_t scan;
    bool extended;
    bool operator==(const ScanCode&) const = default;
};

// Nothing for a key the tables cannot name.
std::optional<ScanCode> ScanCodeOfXKey(unsigned keycode);

struct ButtonMessages {
    uint16_t down;
    uint16_t up;
    uint32_t mouseData;  // the extra button's number in the high word
};

// Buttons 1-3, 8 (back) and 9 (forward); nothing for the wheel (4-7) and any other.
std::optional<ButtonMessages> MessagesOfXButton(unsigned button);

}  // namespace platform
