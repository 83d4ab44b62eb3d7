#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "device/KeyboardLayout.h"

// The fixed tables that name every key and mouse action the program records, shows or assigns, and
// the lookups over them. Row positions are stable: other code refers to rows by index.
namespace keycodes {

inline constexpr uint8_t kKindKeyboard = 0x20;
inline constexpr uint8_t kKindConsumer = 0x30;
inline constexpr uint8_t kKindSystem = 0x40;
inline constexpr uint8_t kKindMacroKey = 0xD0;
inline constexpr uint8_t kKindFunction = 0xA0;

struct KeyCodeRow {
    std::string_view textId;
    uint8_t kind;
    uint8_t code1;
    uint8_t code2;
    uint8_t scan;  // set-1 make code; only rows below kScannedKeyRows carry one
    bool extended;

    KeyCode Code() const { return {kind, code1, code2}; }
};

inline constexpr size_t kKeyCodeRows = 141;
inline constexpr size_t kModifierRows = 8;      // rows 0-7: Code 1 is the modifier bit
inline constexpr size_t kScannedKeyRows = 113;  // rows 0-112 are recognised by scan code

std::span<const KeyCodeRow, kKeyCodeRows> KeyCodeTable();

// Mouse window messages as the capture reports them.
inline constexpr uint16_t kMsgLeftDown = 0x0201;
inline constexpr uint16_t kMsgLeftUp = 0x0202;
inline constexpr uint16_t kMsgRightDown = 0x0204;
inline constexpr uint16_t kMsgRightUp = 0x0205;
inline constexpr uint16_t kMsgMiddleDown = 0x0207;
inline constexpr uint16_t kMsgMiddleUp = 0x0208;
inline constexpr uint16_t kMsgWheel = 0x020A;
inline constexpr uint16_t kMsgExtraDown = 0x020B;
inline constexpr uint16_t kMsgExtraUp = 0x020C;

struct MouseEventRow {
    uint16_t message;  // for the move rows, the event type instead
    uint8_t buttonBit;
    uint8_t eventByte;  // event type in the low 7 bits, 0x80 for a press or the first move direction
    std::string_view textId;
};

inline constexpr size_t kMouseEventRows = 15;
std::span<const MouseEventRow, kMouseEventRows> MouseEventTable();

// A row of the function name table: a key code matches when (p1 & p1Mask) == p1Value and
// (p2 & p2Mask) == p2Value, so "any" is a zero mask.
struct FunctionNameRow {
    uint8_t type;
    uint8_t p1Mask;
    uint8_t p1Value;
    uint8_t p2Mask;
    uint8_t p2Value;
    std::string_view textId;

    bool Matches(const KeyCode& code) const {
        return code.type == type && (code.p1 & p1Mask) == p1Value && (code.p2 & p2Mask) == p2Value;
    }
};

std::span<const FunctionNameRow> FunctionNameTable();

// The mouse's own names, which its key list takes before the function name table: 0xA0 0x00 is "off",
// and a gun key (0x72) names the recoil table its parameter 1 numbers. Its special function 0xA0 0x02 is
// named after the mouse key that holds it (MouseKeyTable).
std::span<const FunctionNameRow> MouseFunctionNameTable();

struct MultimediaRow {
    uint16_t usage;  // HID Consumer usage: parameter 1 is its low byte, parameter 2 its high byte
    std::string_view textId;
};

inline constexpr size_t kMultimediaRows = 18;
// In the order of the key assignment panel's multimedia choices.
std::span<const MultimediaRow, kMultimediaRows> MultimediaTable();

// Macro event types.
inline constexpr int kEventMouseButton = 1;
inline constexpr int kEventMoveX = 4;
inline constexpr int kEventMoveY = 5;
inline constexpr int kEventModifier = 9;
inline constexpr int kEventKey = 10;

// Each lookup returns the index of the first matching row.

// The key of a captured keystroke; nothing means the keystroke cannot be recorded.
std::optional<size_t> FindKeyByKeystroke(uint32_t scanCode, bool extended);

// The key row that labels a type-9 or type-10 macro event.
std::optional<size_t> FindKeyByMacroEvent(int type, int button);

// The mouse row of a captured button message; `mouseData` is the message's data word, whose high 16
// bits number the extra button (1 back, 2 forward).
std::optional<size_t> FindMouseByMessage(uint16_t message, uint32_t mouseData);

// The mouse row that labels a type-1, -4 or -5 macro event.
std::optional<size_t> FindMouseByMacroEvent(int type, int button, bool down);

}  // namespace keycodes
