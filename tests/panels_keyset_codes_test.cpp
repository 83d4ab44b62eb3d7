/*
 * Checks the conversion between a three-byte key code and the fields a key-setting page shows.
 * Decode picks the page and fills its fields. Encode turns edited fields back into a code, and
 * takes the current code so that anything the fields cannot hold is kept from it. Both also take
 * the default code and the macro count, which bounds the macro rows. The cases cover round trips,
 * decoded field values, and edits whose numbers are brought into range.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "panels/KeySetCodes.h"

namespace {

using namespace keyset;

// Prints type, p1 and p2 as two lowercase hex digits each, so a mismatch reads as a six-digit code
// and the expected strings below must be lowercase.
std::string Hex(const KeyCode& c) {
    return fmt::format("{:02x}{:02x}{:02x}", c.type, c.p1, c.p2);
}

// Decode shows this code on the default page, and both the default and off pages encode to it.
constexpr KeyCode kDefault{0x10, 0x04, 0x00};  // the wheel button's own code
// Macro count: only indices 0 and 1 have rows, so macro 5 decodes to kNoRow.
constexpr size_t kMacros = 2;

// A code shown on its page and read back unchanged from what the page shows.
struct RoundTrip {
    const char* what;
    KeyCode code;
    int page;
};

TEST(KeySetCodes, EveryKnownCodeIsShownOnItsPageAndReadBackUnchanged) {
    for (const RoundTrip& c : {
             RoundTrip{"default, whatever its type", kDefault, kPageDefault},
             RoundTrip{"right button", {0x10, 0x02, 0x00}, kPageMouseButton},
             RoundTrip{"swing delay 3 speed 15 count 5 right", {0x11, 0x3F, 0x85}, kPageSwing},
             RoundTrip{"wheel count 3 down", {0x12, 0x21, 0xFD}, kPageWheel},
             RoundTrip{"wheel count 7 up", {0x12, 0x00, 0x07}, kPageWheel},
             RoundTrip{"resolution loop", {0x13, 0x03, 0x00}, kPageResolution},
             RoundTrip{"fire 200 x 9", {0x14, 200, 9}, kPageFire},
             RoundTrip{"Ctrl+B", {0x20, 0x01, 0x05}, kPageKeyboard},
             RoundTrip{"right Shift+A keeps right Shift", {0x20, 0x20, 0x04}, kPageKeyboard},
             RoundTrip{"Ctrl+Shift+A keeps both bits", {0x20, 0x03, 0x04}, kPageKeyboard},
             RoundTrip{"a usage no row names", {0x20, 0x00, 0xF0}, kPageKeyboard},
             RoundTrip{"nothing at all", {0x20, 0x00, 0x00}, kPageKeyboard},
             RoundTrip{"Ctrl+C", {0x20, 0x01, 0x06}, kPageCombination},
             RoundTrip{"volume up", {0x30, 0xE9, 0x00}, kPageMedia},
             RoundTrip{"calculator", {0x30, 0x92, 0x01}, kPageMedia},
             RoundTrip{"sleep", {0x40, 0x02, 0x00}, kPageSystem},
             RoundTrip{"macro 1 mode 3", {0x70, 0x01, 0x03}, kPageMacro},
             RoundTrip{"macro 0 ten times", {0x71, 0x00, 10}, kPageMacro},
             RoundTrip{"macro beyond the list", {0x70, 0x05, 0x00}, kPageMacro},
             RoundTrip{"gun key 2", {0x72, 0x02, 0x00}, kPageGun},
             RoundTrip{"special function", {0xA0, 0x02, 0x00}, kPageSpecial},
             RoundTrip{"a type no table knows", {0x55, 0x12, 0x34}, kPageUnknown},
             RoundTrip{"a function no table knows", {0xA0, 0x07, 0x01}, kPageUnknown},
             RoundTrip{"a media usage no row names", {0x30, 0x01, 0x00}, kPageMedia},
         }) {
        SCOPED_TRACE(c.what);
        // Encode gets the original code as current. Fields Decode leaves at kNoRow, such as an
        // unlisted macro or two modifier bits at once, are restored from it, so the code comes
        // back unchanged.
        const Fields f = Decode(c.code, kDefault, kMacros);
        EXPECT_EQ(f.page, c.page);
        EXPECT_EQ(Hex(Encode(f, c.code, kDefault, kMacros)), Hex(c.code));
    }
}

TEST(KeySetCodes, PagesShowWhatTheCodeHolds) {
    // In swing, p1's high nibble is the delay and its low nibble the speed (0x3F gives 3 and 15).
    // p2's top bit is the direction and its low seven bits the count (0x85 gives 1 and 5).
    const Fields swing = Decode({0x11, 0x3F, 0x85}, kDefault, kMacros);
    EXPECT_EQ(swing.delay, 3);
    EXPECT_EQ(swing.speed, 15);
    EXPECT_EQ(swing.count, 5);
    EXPECT_EQ(swing.direction, 1);
    // The wheel keeps a signed count in p2: 0xFD is -3, read as count 3 with direction 1, while
    // 0x07 is seven steps the other way.
    const Fields wheel = Decode({0x12, 0x00, 0xFD}, kDefault, kMacros);
    EXPECT_EQ(wheel.count, 3);
    EXPECT_EQ(wheel.direction, 1);
    EXPECT_EQ(Decode({0x20, 0x01, 0x06}, kDefault, kMacros).row, 4);  // Ctrl+C
    const Fields ctrlB = Decode({0x20, 0x01, 0x05}, kDefault, kMacros);
    EXPECT_EQ(ctrlB.modifier, 1);
    EXPECT_GE(ctrlB.keyRow, 0);
    // The right Shift bit 0x20 maps to the single Shift option, while Ctrl plus Shift (0x03)
    // matches no one option and gives kNoRow.
    EXPECT_EQ(Decode({0x20, 0x20, 0x04}, kDefault, kMacros).modifier, 2);  // right Shift: the Shift option
    EXPECT_EQ(Decode({0x20, 0x03, 0x04}, kDefault, kMacros).modifier, kNoRow);
    EXPECT_EQ(Decode({0x30, 0xE9, 0x00}, kDefault, kMacros).row, 6);
    const Fields macro = Decode({0x70, 0x05, 0x00}, kDefault, kMacros);
    EXPECT_EQ(macro.row, kNoRow);
    EXPECT_EQ(macro.repeatMode, kNoRow);
}

// What the user set on a page, and the code it gives.
struct Edit {
    const char* what;
    Fields fields;
    KeyCode current;
    const char* code;
};

// Builders for a Fields value with only the named members set; the rest keep the defaults of
// Fields.
Fields Page(int page) {
    Fields f;
    f.page = page;
    return f;
}

Fields Motion(int page, int delay, int speed, int count, int direction) {
    Fields f = Page(page);
    f.delay = delay;
    f.speed = speed;
    f.count = count;
    f.direction = direction;
    return f;
}

Fields WithRow(int page, int row) {
    Fields f = Page(page);
    f.row = row;
    return f;
}

Fields Keyboard(int modifier, int keyRow) {
    Fields f = Page(kPageKeyboard);
    f.modifier = modifier;
    f.keyRow = keyRow;
    return f;
}

Fields Fire(int interval, int count) {
    Fields f = Page(kPageFire);
    f.interval = interval;
    f.count = count;
    return f;
}

Fields Macro(int row, int mode, int count) {
    Fields f = WithRow(kPageMacro, row);
    f.repeatMode = mode;
    f.repeatCount = count;
    return f;
}

TEST(KeySetCodes, EditsGiveTheirCodesWithNumbersBroughtIntoTheirRange) {
    const KeyCode rightShiftA{0x20, 0x20, 0x04};
    const KeyCode left{0x10, 0x01, 0x00};
    // Per the expected codes: a delay of 20 becomes 15 (f0) and a negative speed 0. A swing count
    // of 200 becomes 127 (7f), and a wheel count of 0 becomes one step down (ff). Fire values over
    // 255 become ff, and a macro repeat count of 0 becomes 1 while 999 becomes 255.
    for (const Edit& c : {
             // left is a mouse-button code used as the current code where the page replaces it
             // entirely.
             Edit{"swing", Motion(kPageSwing, 3, 15, 5, 1), left, "113f85"},
             Edit{"a delay of 20 is the highest, not 20 & 15", Motion(kPageSwing, 20, 0, 5, 0), left,
                  "11f005"},
             Edit{"a negative speed is the lowest", Motion(kPageSwing, 0, -3, 5, 0), left, "110005"},
             Edit{"a swing count of 200 is the highest, not cut to 72", Motion(kPageSwing, 0, 0, 200, 0),
                  left, "11007f"},
             Edit{"wheel down 3", Motion(kPageWheel, 0, 0, 3, 1), left, "1200fd"},
             Edit{"a wheel count of 0 is the lowest, not 128", Motion(kPageWheel, 0, 0, 0, 1), left,
                  "1200ff"},
             Edit{"fire 300 x 1000 holds a byte each", Fire(300, 1000), left, "14ffff"},
             Edit{"media row 6", WithRow(kPageMedia, 6), left, "30e900"},
             Edit{"no media chosen keeps the code", WithRow(kPageMedia, kNoRow), left, "100100"},
             Edit{"the other Shift chosen", Keyboard(1, kNoRow), rightShiftA, "200104"},
             Edit{"the Shift option kept keeps right Shift", Keyboard(2, kNoRow), rightShiftA, "202004"},
             Edit{"no modifier", Keyboard(0, kNoRow), rightShiftA, "200004"},
             Edit{"from a mouse button to a key", Keyboard(0, 8), left, "200004"},
             Edit{"macro 1 ten times", Macro(1, kRepeatCountMode, 10), left, "71010a"},
             Edit{"a repeat count of 0 is once", Macro(1, kRepeatCountMode, 0), left, "710101"},
             Edit{"a repeat count of 999 is the highest", Macro(0, kRepeatCountMode, 999), left, "7100ff"},
             Edit{"no macro chosen keeps the code", Macro(kNoRow, 0, 1), left, "100100"},
             Edit{"the default page gives the default", Page(kPageDefault), left, "100400"},
             Edit{"the off page gives the default", Page(kPageOff), left, "100400"},
             Edit{"combination row 10", WithRow(kPageCombination, 10), left, "20012e"},
             Edit{"special function", Page(kPageSpecial), left, "a00200"},
         }) {
        SCOPED_TRACE(c.what);
        // With no row chosen, as for media or macro at kNoRow, the current code comes back as is.
        // For the keyboard, option 2 keeps the right Shift bit found in the current code, while
        // option 1 writes 0x01.
        EXPECT_EQ(Hex(Encode(c.fields, c.current, kDefault, kMacros)), c.code);
    }
}

}  // namespace
