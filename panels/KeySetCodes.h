#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "device/KeyboardLayout.h"

// How the key assignment panel's function pages turn into key codes and back. The panel only moves
// these fields in and out of its controls.
namespace keyset {

enum Page : int {
    kPageDefault = 0,
    kPageMouseButton = 1,
    kPageSwing = 2,
    kPageWheel = 3,
    kPageResolution = 4,
    kPageFire = 5,
    kPageKeyboard = 6,
    kPageMedia = 7,
    kPageSystem = 8,
    kPageMacro = 9,
    kPageGun = 10,
    kPageSpecial = 11,
    kPageCombination = 12,
    kPageOff = 13,
    // Ours: a code no table knows is shown here as it is, and kept.
    kPageUnknown = 14,
};

inline constexpr int kNoRow = -1;
inline constexpr int kRepeatCountMode = 4;  // macro repeat mode: the count is parameter 2 of type 0x71
inline constexpr size_t kModifierOptions = 5;
inline constexpr size_t kGunKeys = 4;

// What a page's controls show. Rows are combo rows (kNoRow: none selected).
struct Fields {
    int page = kPageUnknown;
    int row = kNoRow;       // mouse button, resolution, media, system, combination, gun, macro
    int delay = 0;          // swing, wheel
    int speed = 0;          // swing, wheel
    int count = 0;          // swing, wheel, fire
    int direction = 0;      // swing, wheel
    int interval = 0;       // fire
    int modifier = kNoRow;  // keyboard: option 0 (none) to 4
    int keyRow = kNoRow;    // keyboard: row of the key code table
    int repeatMode = kNoRow;
    int repeatCount = 1;
};

// A numeric edit's range: what its bytes hold. A typed number is brought into it, never cut to bits.
struct NumberRange {
    int low;
    int high;
    int Limit(int value) const { return value < low ? low : (value > high ? high : value); }
};
inline constexpr NumberRange kCountRange{1, 127};  // swing and wheel
inline constexpr NumberRange kNibbleRange{0, 15};  // delay and speed
inline constexpr NumberRange kByteRange{0, 255};   // fire interval and count
inline constexpr NumberRange kRepeatRange{1, 255};

// The codes each table page offers, by combo row.
std::span<const KeyCode> PageCodes(int page);

// The page and fields that show `code`; a code equal to the slot's default shows the default page.
Fields Decode(const KeyCode& code, const KeyCode& defaultCode, size_t macroCount);

// The code the fields stand for. Where the fields do not say (no row chosen, no macro), `current`
// stays; the keyboard page keeps the current modifier bits while the option shown for them is kept.
KeyCode Encode(const Fields& fields, const KeyCode& current, const KeyCode& defaultCode, size_t macroCount);

// The modifier option a parameter 1 shows: 0 for none, 1-4 for left or right Ctrl, Shift, Alt,
// Windows; kNoRow for a combination of several.
int ModifierOption(uint8_t p1);

}  // namespace keyset
