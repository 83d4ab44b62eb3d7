#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// Macro events as the files keep them and as the devices receive them.
namespace macro {

inline constexpr uint16_t kMaxDelay = 65535;

struct MacroEvent {
    int type = 0;    // 10 key, 9 modifier, 1 mouse button, 4 / 5 horizontal / vertical move
    int button = 0;  // usage, modifier bit, button bit or distance
    bool down = false;
    uint16_t delay = 0;  // milliseconds after this event, as shown and as sent

    bool operator==(const MacroEvent&) const = default;
};

// Leading decimal digits after optional blanks and sign; no digits or a negative value read as 0,
// anything above kMaxDelay as kMaxDelay.
uint16_t ParseDelayText(std::string_view text);

// "Delay" is decimal text in macro files and a number in recoil files; either reads here, by the same
// rule. Anything else reads as 0.
uint16_t ReadDelay(const Json::Value& delay);

// Missing or mistyped members read as their defaults (0, "up", 0), so a hand-edited file never fails.
MacroEvent EventFromJson(const Json::Value& event);
// The events of an "Events" array; anything but an array holds none.
std::vector<MacroEvent> EventsFromJson(const Json::Value& events);

enum class DelayForm {
    kText,    // macro files
    kNumber,  // recoil files
};
Json::Value EventToJson(const MacroEvent& event, DelayForm form);
Json::Value EventsToJson(const std::vector<MacroEvent>& events, DelayForm form);

// The device's 4-byte event: delay (little-endian), type with 0x80 for "down", low byte of the button.
using EventRecord = std::array<uint8_t, 4>;
EventRecord EncodeEvent(const MacroEvent& event);

}  // namespace macro
