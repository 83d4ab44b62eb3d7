/*
 * Translates between the three-byte KeyCode (type, p1, p2) stored for a key and the Fields a
 * key-assignment page shows. Decode picks a page from the type byte, then either finds the code's
 * row in that page's table or unpacks the parameter bytes into numbers. Encode goes the other way:
 * it clamps numbers to their ranges and falls back to the current or default code when the fields
 * do not pin one down. PageCodes exposes the same tables, so combo rows and table indices stay in
 * step. The keyboard page relies on keycodes::KeyCodeTable, whose first kModifierRows rows are
 * taken as modifiers.
 */
#include "panels/KeySetCodes.h"

#include "macro/KeyCodeTable.h"

namespace keyset {
namespace {

// The type byte of a KeyCode; each one selects how DecodeType reads p1 and p2 and how Encode
// builds them.
constexpr uint8_t kTypeMouseButton = 0x10;
constexpr uint8_t kTypeSwing = 0x11;
constexpr uint8_t kTypeWheel = 0x12;
constexpr uint8_t kTypeResolution = 0x13;
constexpr uint8_t kTypeFire = 0x14;
constexpr uint8_t kTypeKey = 0x20;
constexpr uint8_t kTypeMedia = 0x30;
constexpr uint8_t kTypeSystem = 0x40;
constexpr uint8_t kTypeMacro = 0x70;
constexpr uint8_t kTypeMacroCount = 0x71;
constexpr uint8_t kTypeGun = 0x72;
constexpr uint8_t kTypeFunction = 0xA0;
constexpr uint8_t kTypeCombination = 0xB0;
constexpr uint8_t kLeftCtrl = 0x01;
constexpr uint8_t kSpecialFunction = 0x02;
// In p2 of swing and wheel codes this bit carries the direction, and the low seven bits carry the
// count.
constexpr uint8_t kHighBit = 0x80;

// Table pages: the index of a code here is the combo row the panel shows for it.
constexpr KeyCode kMouseButtons[] = {
    {kTypeMouseButton, 0x01, 0}, {kTypeMouseButton, 0x04, 0}, {kTypeMouseButton, 0x02, 0},
    {kTypeMouseButton, 0x10, 0}, {kTypeMouseButton, 0x08, 0},
};
constexpr KeyCode kSwingDirections[] = {{kTypeSwing, 0, 0}, {kTypeSwing, 0, kHighBit}};
constexpr KeyCode kWheelDirections[] = {{kTypeWheel, 0, 0}, {kTypeWheel, 0, kHighBit}};
constexpr KeyCode kResolutions[] = {
    {kTypeResolution, 0x01, 0}, {kTypeResolution, 0x02, 0}, {kTypeResolution, 0x03, 0}};
constexpr KeyCode kSystemKeys[] = {{kTypeSystem, 0x01, 0}, {kTypeSystem, 0x02, 0}, {kTypeSystem, 0x04, 0}};
constexpr KeyCode kGunKeyCodes[] = {{kTypeGun, 0, 0}, {kTypeGun, 1, 0}, {kTypeGun, 2, 0}, {kTypeGun, 3, 0}};
// Left Ctrl with O, N, Z, S, C, X, V, F, A, minus, equals.
constexpr KeyCode kCombinations[] = {
    {kTypeKey, kLeftCtrl, 0x12}, {kTypeKey, kLeftCtrl, 0x11}, {kTypeKey, kLeftCtrl, 0x1D},
    {kTypeKey, kLeftCtrl, 0x16}, {kTypeKey, kLeftCtrl, 0x06}, {kTypeKey, kLeftCtrl, 0x1B},
    {kTypeKey, kLeftCtrl, 0x19}, {kTypeKey, kLeftCtrl, 0x09}, {kTypeKey, kLeftCtrl, 0x04},
    {kTypeKey, kLeftCtrl, 0x2D}, {kTypeKey, kLeftCtrl, 0x2E},
};

// The multimedia rows in the order of the panel's choices: usage low byte, then high byte.
const std::array<KeyCode, keycodes::kMultimediaRows>& MediaKeys() {
    // The table is built once, on first use, from the multimedia table's usages. Usage 0x0123
    // becomes {0x30, 0x23, 0x01}.
    static const auto codes = [] {
        std::array<KeyCode, keycodes::kMultimediaRows> c{};
        const auto rows = keycodes::MultimediaTable();
        for (size_t i = 0; i < c.size(); ++i) {
            c[i] = {kTypeMedia, static_cast<uint8_t>(rows[i].usage & 0xFF),
                    static_cast<uint8_t>(rows[i].usage >> 8)};
        }
        return c;
    }();
    return codes;
}

// Linear search; the first equal code wins, and a code no row matches gives kNoRow.
int FindRow(std::span<const KeyCode> codes, const KeyCode& code) {
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == code) {
            return static_cast<int>(i);
        }
    }
    return kNoRow;
}

// The returned index is into the whole key code table, not the key list. The search starts past
// the modifier rows and accepts only plain key entries with code1 0; the caller subtracts
// kFirstKeyRow to get a list row.
int FindKeyRow(uint8_t usage) {
    const auto table = keycodes::KeyCodeTable();
    for (size_t i = keycodes::kModifierRows; i < table.size(); ++i) {
        if (table[i].kind == kTypeKey && table[i].code1 == 0 && table[i].code2 == usage) {
            return static_cast<int>(i);
        }
    }
    return kNoRow;
}

// Delay and speed share parameter 1 of swing and wheel codes.
void DecodeMotion(const KeyCode& code, Fields& f) {
    // The high nibble is the delay and the low nibble is the speed: p1 0x3A gives delay 3 and
    // speed 10.
    f.delay = code.p1 >> 4;
    f.speed = code.p1 & 0x0F;
}

uint8_t MotionByte(const Fields& f) {
    // Each nibble is clamped before packing, so delay 20 with speed 10 becomes 0xFA rather than
    // spilling into other bits.
    return static_cast<uint8_t>(kNibbleRange.Limit(f.delay) << 4 | kNibbleRange.Limit(f.speed));
}

Fields DecodeType(const KeyCode& code, size_t macroCount) {
    Fields f;
    // A type with no case, and a function code other than the two checked below, keep the default
    // kPageUnknown, so they are shown raw and kept as they are.
    switch (code.type) {
        case 0x00:
            f.page = kPageDefault;
            break;
        case kTypeMouseButton:
            f.page = kPageMouseButton;
            f.row = FindRow(kMouseButtons, code);
            break;
        case kTypeSwing:
            f.page = kPageSwing;
            DecodeMotion(code, f);
            // For swing, p2 0x85 gives direction 1 and count 5.
            f.count = code.p2 & 0x7F;
            f.direction = (code.p2 & kHighBit) != 0 ? 1 : 0;
            break;
        case kTypeWheel:
            f.page = kPageWheel;
            DecodeMotion(code, f);
            f.direction = (code.p2 & kHighBit) != 0 ? 1 : 0;
            // In direction 1 the wheel count is stored as 128 minus the count. For example, p2
            // 0xFD gives 128 - 0x7D = 3, which mirrors Encode.
            f.count = f.direction == 1 ? kHighBit - (code.p2 & 0x7F) : code.p2;
            break;
        case kTypeResolution:
            f.page = kPageResolution;
            f.row = FindRow(kResolutions, code);
            break;
        case kTypeFire:
            f.page = kPageFire;
            f.interval = code.p1;
            f.count = code.p2;
            break;
        case kTypeKey:
            // Combination codes are also type 0x20 keys, so they are checked first; a code that
            // matches a combination row shows on the combination page, not the keyboard page.
            if (const int row = FindRow(kCombinations, code); row != kNoRow) {
                f.page = kPageCombination;
                f.row = row;
                break;
            }
            f.page = kPageKeyboard;
            f.modifier = ModifierOption(code.p1);
            // A p2 with no plain key row leaves keyRow at kNoRow, so the key list shows nothing
            // selected.
            f.keyRow = FindKeyRow(code.p2);
            break;
        case kTypeMedia:
            f.page = kPageMedia;
            f.row = FindRow(MediaKeys(), code);
            break;
        case kTypeSystem:
            f.page = kPageSystem;
            f.row = FindRow(kSystemKeys, code);
            break;
        case kTypeMacro:
        case kTypeMacroCount:
            f.page = kPageMacro;
            // A macro index at or beyond the known macros still shows the macro page, but with no
            // row and no repeat mode.
            if (code.p1 < macroCount) {
                f.row = code.p1;
                // For type 0x70 the repeat mode is p2 as it is. For type 0x71 the mode is the
                // count mode and p2 is the repeat count.
                f.repeatMode = code.type == kTypeMacroCount ? kRepeatCountMode : code.p2;
                if (code.type == kTypeMacroCount) {
                    f.repeatCount = code.p2;
                }
            }
            break;
        case kTypeGun:
            f.page = kPageGun;
            f.row = FindRow(kGunKeyCodes, code);
            break;
        case kTypeFunction:
            if (code.p1 == kSpecialFunction && code.p2 == 0) {
                f.page = kPageSpecial;
            } else if (code.p1 == 0 && code.p2 == 0) {
                f.page = kPageOff;
            }
            break;
        case kTypeCombination:
            f.page = kPageCombination;
            break;
        default:
            break;
    }
    return f;
}

}  // namespace

// Pages without a table (default, fire, keyboard, macro, special, off, unknown) give an empty
// span. The media span refers to the lazily built static array.
std::span<const KeyCode> PageCodes(int page) {
    switch (page) {
        case kPageMouseButton:
            return kMouseButtons;
        case kPageSwing:
            return kSwingDirections;
        case kPageWheel:
            return kWheelDirections;
        case kPageResolution:
            return kResolutions;
        case kPageMedia:
            return MediaKeys();
        case kPageSystem:
            return kSystemKeys;
        case kPageGun:
            return kGunKeyCodes;
        case kPageCombination:
            return kCombinations;
        default:
            return {};
    }
}

// Only an exact match with one modifier row's code1 counts; p1 with several bits set matches no
// row and gives kNoRow.
int ModifierOption(uint8_t p1) {
    if (p1 == 0) {
        return 0;
    }
    const auto table = keycodes::KeyCodeTable();
    for (size_t i = 0; i < keycodes::kModifierRows; ++i) {
        if (table[i].code1 == p1) {
            return static_cast<int>(i % 4) + 1;  // left and right share an option
        }
    }
    return kNoRow;
}

Fields Decode(const KeyCode& code, const KeyCode& defaultCode, size_t macroCount) {
    // This comparison runs before any table lookup, so a slot's default shows the default page
    // even when a table also lists it.
    if (code == defaultCode) {
        Fields f;
        f.page = kPageDefault;
        return f;
    }
    return DecodeType(code, macroCount);
}

KeyCode Encode(const Fields& f, const KeyCode& current, const KeyCode& defaultCode, size_t macroCount) {
    // A row that is kNoRow or past the table keeps `current`. Otherwise, for example, row 2 on the
    // resolution page gives {0x13, 0x03, 0}.
    const auto fromRow = [&](int page) {
        const auto codes = PageCodes(page);
        return f.row >= 0 && static_cast<size_t>(f.row) < codes.size() ? codes[static_cast<size_t>(f.row)]
                                                                       : current;
    };
    switch (f.page) {
        case kPageMouseButton:
        case kPageResolution:
        case kPageMedia:
        case kPageSystem:
        case kPageGun:
        case kPageCombination:
            return fromRow(f.page);
        case kPageSwing: {
            const auto count = static_cast<uint8_t>(kCountRange.Limit(f.count));
            return {kTypeSwing, MotionByte(f),
                    static_cast<uint8_t>(f.direction == 1 ? count | kHighBit : count)};
        }
        case kPageWheel: {
            const auto count = static_cast<uint8_t>(kCountRange.Limit(f.count));
            // Direction 1 with count 3 gives (128 - 3) | 0x80 = 0xFD; direction 0 stores the count
            // itself.
            const auto p2 = f.direction == 1 ? static_cast<uint8_t>((kHighBit - count) | kHighBit) : count;
            return {kTypeWheel, MotionByte(f), p2};
        }
        case kPageFire:
            return {kTypeFire, static_cast<uint8_t>(kByteRange.Limit(f.interval)),
                    static_cast<uint8_t>(kByteRange.Limit(f.count))};
        case kPageKeyboard: {
            // The bytes of the current code are kept only when it is already a key code; any other
            // type starts from zero.
            KeyCode code{kTypeKey, current.type == kTypeKey ? current.p1 : uint8_t{0},
                         current.type == kTypeKey ? current.p2 : uint8_t{0}};
            // p1 is rewritten only when the chosen option differs from the one p1 shows. A p1 with
            // several modifier bits reads as kNoRow, and so does an option group with nothing
            // checked, so such bits survive. Otherwise option 2 gives p1 0x02, and option 0 or
            // kNoRow gives 0.
            if (f.modifier != ModifierOption(code.p1)) {
                code.p1 = f.modifier <= 0 ? 0 : static_cast<uint8_t>(1 << (f.modifier - 1));
            }
            const auto table = keycodes::KeyCodeTable();
            // A key row inside the modifier rows or past the table leaves p2 as it was.
            if (f.keyRow >= static_cast<int>(keycodes::kModifierRows) &&
                static_cast<size_t>(f.keyRow) < table.size()) {
                code.p2 = table[static_cast<size_t>(f.keyRow)].code2;
            }
            return code;
        }
        case kPageMacro:
            if (f.row < 0 || static_cast<size_t>(f.row) >= macroCount) {
                return current;
            }
            // Count mode gives type 0x71 with the count clamped to 1..255, so a typed 0 becomes 1.
            // Other modes give type 0x70 with the mode in p2, and kNoRow becomes 0.
            if (f.repeatMode == kRepeatCountMode) {
                return {kTypeMacroCount, static_cast<uint8_t>(f.row),
                        static_cast<uint8_t>(kRepeatRange.Limit(f.repeatCount))};
            }
            return {kTypeMacro, static_cast<uint8_t>(f.row),
                    static_cast<uint8_t>(f.repeatMode < 0 ? 0 : f.repeatMode)};
        case kPageSpecial:
            return {kTypeFunction, kSpecialFunction, 0};
        case kPageUnknown:
            return current;
        // The default page, and any page without a case of its own, gives the slot's default code.
        default:
            return defaultCode;
    }
}

}  // namespace keyset
