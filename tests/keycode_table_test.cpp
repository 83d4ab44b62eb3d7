/*
 * Tests the keycodes tables and the lookups built on them. KeyCodeTable is checked for its size,
 * its five ranges of kinds, its per-range field rules and unique key identities. Its codes are
 * also checked against the keyboard's factory layout. The mouse and multimedia tables get spot
 * checks. Lookups from keystrokes, macro events and mouse messages return a row index, or none
 * when nothing matches. KeyCodeDisplayName turns a code into text and the list of text ids it
 * used, under the general rules and the mouse rules.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "device/KeyboardLayout.h"
#include "macro/KeyCodeTable.h"
#include "macro/KeyNames.h"

namespace {

using namespace keycodes;

// Formats the three bytes of a code as two-digit hex for failure messages, e.g. {0x20, 0x01, 0x06}
// gives "20 01 06".
std::string Label(const KeyCode& code) {
    return fmt::format("{:02x} {:02x} {:02x}", code.type, code.p1, code.p2);
}

TEST(KeyCodeTable, ShapeMatchesTheTable) {
    const auto table = KeyCodeTable();
    ASSERT_EQ(table.size(), 141u);
    struct Range {
        size_t first, last;
        uint8_t kind;
    };
    // The ranges are contiguous and cover every row: 113 + 18 + 3 + 5 + 2 = 141.
    for (const Range r : {Range{0, 112, 0x20}, Range{113, 130, 0x30}, Range{131, 133, 0x40},
                          Range{134, 138, 0xD0}, Range{139, 140, 0xA0}}) {
        for (size_t i = r.first; i <= r.last; ++i) {
            EXPECT_EQ(table[i].kind, r.kind) << "row " << i;
        }
    }
    // Each modifier row holds a single bit in code1, row i holding 1 << i (row 7 gives 0x80), and
    // nothing in code2.
    for (size_t i = 0; i < kModifierRows; ++i) {
        EXPECT_EQ(table[i].code1, 1u << i) << "row " << i;
        EXPECT_EQ(table[i].code2, 0) << "row " << i;
    }
    // Rows between the modifiers and kScannedKeyRows carry no modifier bit and need a nonzero scan
    // code.
    for (size_t i = kModifierRows; i < kScannedKeyRows; ++i) {
        EXPECT_EQ(table[i].code1, 0) << "row " << i;
        EXPECT_NE(table[i].scan, 0) << "row " << i;
    }
    // Rows past the scanned keys can never match a keystroke, so they have neither a scan code nor
    // the extended flag.
    for (size_t i = kScannedKeyRows; i < table.size(); ++i) {
        EXPECT_EQ(table[i].scan, 0) << "row " << i;
        EXPECT_FALSE(table[i].extended) << "row " << i;
    }
}

TEST(KeyCodeTable, SpotRows) {
    struct Row {
        size_t index;
        std::string_view id;
        uint8_t kind, code1, code2, scan;
        bool ext;
    };
    // Text ids are matched exactly as stored, spaces and all.
    const Row rows[] = {
        {0, "keyboard_key_LCtrl", 0x20, 0x01, 0x00, 0x1D, false},
        {7, "keyboard_key_RWin", 0x20, 0x80, 0x00, 0x5C, true},
        {8, "keyboard_key_A", 0x20, 0x00, 0x04, 0x1E, false},
        {53, "keyboard_key_xiegang", 0x20, 0x00, 0x31, 0x2B, false},
        {54, "keyboard_key_;", 0x20, 0x00, 0x33, 0x27, false},
        {73, "keyboard_key_Print Scr", 0x20, 0x00, 0x46, 0x37, true},
        {86, "keyboard_key_Num Lock", 0x20, 0x00, 0x53, 0x45, true},
        {103, "keyboard_key_App", 0x20, 0x00, 0x65, 0x5D, true},
        {104, "keyboard_key_K45", 0x20, 0x00, 0x64, 0x56, false},
        {112, "keyboard_key_K151", 0x20, 0x00, 0x90, 0x72, false},
        {113, "keyboard_key_Launch App2", 0x30, 0x92, 0x01, 0, false},
        {118, "keyboard_key_Volume Up", 0x30, 0xE9, 0x00, 0, false},
        {129, "wed_stop", 0x30, 0x26, 0x02, 0, false},
        {133, "keyboard_key_Wakeup", 0x40, 0x04, 0x00, 0, false},
        {138, "keyboard_key_M5", 0xD0, 0xA2, 0x05, 0, false},
        {140, "keyboard_key_GM", 0xA0, 0x1B, 0x00, 0, false},
    };
    const auto table = KeyCodeTable();
    for (const auto& r : rows) {
        const auto& row = table[r.index];
        // Tying all six fields lets one comparison report any mismatch in the row.
        EXPECT_EQ(std::tie(row.textId, row.kind, row.code1, row.code2, row.scan, row.extended),
                  std::tie(r.id, r.kind, r.code1, r.code2, r.scan, r.ext))
            << "row " << r.index;
    }
}

// First-match lookups would hide any row that repeats an earlier key's identity.
TEST(KeyCodeTable, IdentitiesAreUnique) {
    const auto table = KeyCodeTable();
    // A scan code may repeat only with a different extended flag, e.g. 0x1D for rows 0 and 4.
    std::set<std::pair<uint8_t, bool>> scans;
    std::set<uint8_t> usages;
    std::set<KeyCode> codes;
    std::set<std::string_view> ids;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i < kScannedKeyRows) {
            EXPECT_TRUE(scans.insert({table[i].scan, table[i].extended}).second) << "scan of row " << i;
        }
        if (i >= kModifierRows && i < kScannedKeyRows) {
            // Usages are checked only for non-modifier keyboard rows, because modifier rows all
            // hold 0 in code2.
            EXPECT_TRUE(usages.insert(table[i].code2).second) << "usage of row " << i;
        }
        EXPECT_TRUE(codes.insert(table[i].Code()).second) << "code of row " << i;
        EXPECT_TRUE(ids.insert(table[i].textId).second) << "text id of row " << i;
    }
}

// The keyboard's factory layout names its keys by rows of this table; only its blanks and the one
// special code have no row.
TEST(KeyCodeTable, EveryKeyboardFactoryCodeHasARow) {
    // The blank position and the one special code are the only codes allowed to have no row.
    const std::set<KeyCode> withoutRow = {{0x20, 0x00, 0x00}, {0xA0, 0x24, 0x00}};
    std::set<KeyCode> tableCodes;
    for (const auto& row : KeyCodeTable()) {
        tableCodes.insert(row.Code());
    }
    const auto& layout = KeyboardDefaultLayout();
    for (size_t p = 0; p < layout.size(); ++p) {
        // Each layout position must hold a table code or one of the two exceptions. The position
        // is printed on failure.
        EXPECT_TRUE(tableCodes.count(layout[p]) == 1 || withoutRow.count(layout[p]) == 1) << "position " << p;
    }
}

TEST(KeyCodeTable, OtherTables) {
    const auto mouse = MouseEventTable();
    ASSERT_EQ(mouse.size(), 15u);
    // Row 6 ties Windows message 0x020B (a side button) to button bit 0x10 and event byte 0x81.
    EXPECT_EQ(std::tie(mouse[6].message, mouse[6].buttonBit, mouse[6].eventByte, mouse[6].textId),
              std::make_tuple(uint16_t{0x020B}, uint8_t{0x10}, uint8_t{0x81},
                              std::string_view("mouse_key_forward")));
    EXPECT_EQ(mouse[13].eventByte, 0x05);
    EXPECT_EQ(mouse[14].textId, "mouse_cursor_text");

    const auto media = MultimediaTable();
    ASSERT_EQ(media.size(), 18u);
    EXPECT_EQ(media[0].usage, 0x0183);
    EXPECT_EQ(media[8].usage, 0x0223);
    EXPECT_EQ(media[17].textId, "media_mail");
    // Multimedia usages must be unique, or a lookup by usage would find only the first row.
    std::set<uint16_t> usages;
    for (const auto& row : media) {
        EXPECT_TRUE(usages.insert(row.usage).second) << row.textId;
    }
}

TEST(KeyCodeLookup, Keystrokes) {
    struct Case {
        uint32_t scan;
        bool ext;
        std::optional<size_t> row;
    };
    // The extended flag picks between rows sharing a scan code: 0x1D gives row 0 without it and
    // row 4 with it, and 0x45 gives 75 or 86. Unknown codes, zero, and a value above one byte give
    // no row.
    const Case cases[] = {
        {0x1D, true, 4},   {0x1D, false, 0},  {0x45, false, 75},  {0x45, true, 86},
        {0x1C, true, 91},  {0x1C, false, 44}, {0x35, true, 87},   {0x72, false, 112},
        {0x5B, false, {}}, {0x00, false, {}}, {0x11D, false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindKeyByKeystroke(c.scan, c.ext), c.row) << std::hex << c.scan << " ext " << c.ext;
    }
}

TEST(KeyCodeLookup, MacroEvents) {
    struct Case {
        int type, button;
        bool down;
        std::optional<size_t> key, mouse;
    };
    // Type 10 looks a key up by usage (0x04 gives row 8) and type 9 by modifier bit (0x10 gives
    // row 4). Type 1 looks a mouse row up by button bit. Types 4 and 5 pick a pair of mouse rows
    // by the down flag (10/11 and 12/13). Types 2 and 3 match nothing.
    const Case cases[] = {
        {10, 0x04, true, 8, {}},   {10, 0x90, false, 112, {}}, {10, 0xE0, true, {}, {}},
        {10, 0x104, true, {}, {}}, {10, 0x00, true, {}, {}},   {9, 0x10, true, 4, {}},
        {9, 0x03, true, {}, {}},   {9, 0x00, true, {}, {}},    {1, 0x01, false, {}, 0},
        {1, 0x10, true, {}, 6},    {1, 0x08, true, {}, 8},     {1, 0x20, true, {}, {}},
        {4, 10, true, {}, 10},     {4, 10, false, {}, 11},     {5, 1, true, {}, 12},
        {5, 1, false, {}, 13},     {2, 0x01, true, {}, {}},    {3, 0x01, true, {}, {}},
    };
    for (const auto& c : cases) {
        // The key lookup takes no down flag, so each case checks both lookups and expects at most
        // one of them to match.
        EXPECT_EQ(FindKeyByMacroEvent(c.type, c.button), c.key) << c.type << "/" << c.button;
        EXPECT_EQ(FindMouseByMacroEvent(c.type, c.button, c.down), c.mouse) << c.type << "/" << c.button;
    }
    EXPECT_EQ(MouseEventTable()[10].textId, "mouse_move_to_left_text");
    EXPECT_EQ(MouseEventTable()[11].textId, "mouse_move_to_right_text");
}

TEST(KeyCodeLookup, MouseMessages) {
    struct Case {
        uint16_t message;
        uint32_t data;
        std::optional<size_t> row;
    };
    // For 0x020B and 0x020C the high word of data picks the side button: 2 gives rows 6 and 7, 1
    // gives rows 8 and 9. Any other high word gives none, as do the double-click, middle-up, wheel
    // and move messages.
    const Case cases[] = {
        {0x0201, 0, 0},       {0x0202, 0, 1},         {0x0205, 0, 3},        {0x0207, 0, 4},
        {0x0208, 0, 5},       {0x020B, 2u << 16, 6},  {0x020C, 2u << 16, 7}, {0x020B, 1u << 16, 8},
        {0x020C, 0x10001, 9}, {0x020B, 3u << 16, {}}, {0x020C, 0, {}},       {0x0203, 0, {}},
        {0x0206, 0, {}},      {0x020A, 0, {}},        {0x0200, 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindMouseByMessage(c.message, c.data), c.row) << std::hex << c.message << " " << c.data;
    }
}

TEST(KeyCodeDisplayName, ByType) {
    struct Case {
        KeyCode code;
        std::optional<std::string> text;
        std::vector<std::string_view> ids;
    };
    // Type 0x20 joins modifier names from p1 with the usage from p2 using "+", and an all-zero
    // code names close_text. Type 0x70 picks macros[p1] and an index past the list gives none.
    // Macro names and the fixed text of codes like 0x72 and 0xFF pass through untranslated, so
    // they have no ids. Types 0x15 and 0xC0 give no name.
    const Case cases[] = {
        {{0x20, 0x01, 0x06},
         "<keyboard_key_LCtrl>+<keyboard_key_C>",
         {"keyboard_key_LCtrl", "keyboard_key_C"}},
        {{0x20, 0x02, 0x00}, "<keyboard_key_LShift>", {"keyboard_key_LShift"}},
        {{0x20, 0x00, 0x00}, "<close_text>", {"close_text"}},
        {{0x00, 0x00, 0x04}, "<keyboard_key_A>", {"keyboard_key_A"}},
        // Kind is not compared in the first match: a keyboard code equal to a consumer row names it.
        {{0x20, 0xCD, 0x00}, "<keyboard_key_Media Play Pause>", {"keyboard_key_Media Play Pause"}},
        {{0x20, 0x01, 0x32}, "<keyboard_key_LCtrl>", {"keyboard_key_LCtrl"}},
        // A zero parameter names nothing: these would otherwise list every key or every modifier.
        {{0x20, 0x00, 0x32}, std::nullopt, {}},
        {{0x20, 0x03, 0x00}, std::nullopt, {}},
        {{0x00, 0x01, 0x06}, std::nullopt, {}},
        {{0x10, 0x08, 0x00}, "<mouse_key_back>", {"mouse_key_back"}},
        {{0x10, 0x03, 0x00}, std::nullopt, {}},
        {{0x11, 0x25, 0x7F}, "<mouse_key_left_Swing>", {"mouse_key_left_Swing"}},
        {{0x11, 0x25, 0x81}, "<mouse_key_right_Swing>", {"mouse_key_right_Swing"}},
        {{0x12, 0x00, 0x80}, "<mouse_key_down_Swing>", {"mouse_key_down_Swing"}},
        {{0x13, 0x03, 0x00}, "<mouse_key_DPI_loop>", {"mouse_key_DPI_loop"}},
        {{0x13, 0x04, 0x00}, std::nullopt, {}},
        {{0x14, 0x33, 0x44}, "<mouse_key_fire_key>", {"mouse_key_fire_key"}},
        {{0x16, 0x01, 0x01}, "<mouse_key_DPI_sub>", {"mouse_key_DPI_sub"}},
        {{0x22, 0x00, 0x08}, "<custem_open>", {"custem_open"}},
        {{0x22, 0x00, 0x09}, std::nullopt, {}},
        {{0x22, 0x01, 0x00}, std::nullopt, {}},
        {{0x23, 0x00, 0x00}, "<mouse_key_DPI_shift>", {"mouse_key_DPI_shift"}},
        {{0x23, 0x00, 0x01}, std::nullopt, {}},
        {{0x40, 0x04, 0x00}, "<system_wake_up>", {"system_wake_up"}},
        {{0x40, 0x04, 0x01}, std::nullopt, {}},
        {{0x30, 0xE9, 0x00}, "<media_vol_add>", {"media_vol_add"}},
        {{0x30, 0x83, 0x01}, "<media_text>", {"media_text"}},
        {{0x30, 0x00, 0x00}, std::nullopt, {}},
        {{0x70, 0x01, 0x00}, "Second", {}},
        {{0x71, 0x00, 0x05}, "First", {}},
        {{0x70, 0x02, 0x00}, std::nullopt, {}},
        {{0xA0, 0x02, 0x07}, "<win_key_text>", {"win_key_text"}},
        {{0xA0, 0x00, 0x00}, "<mouse_key_smart_key>", {"mouse_key_smart_key"}},
        {{0xA0, 0x01, 0x00}, "<keyboard_key_FN>", {"keyboard_key_FN"}},
        {{0xA0, 0x1B, 0x00}, "<keyboard_key_GM>", {"keyboard_key_GM"}},
        {{0xA0, 0x24, 0x00}, std::nullopt, {}},
        {{0xD0, 0xA2, 0x05}, "<keyboard_key_M5>", {"keyboard_key_M5"}},
        {{0xD0, 0xA2, 0x06}, std::nullopt, {}},
        {{0x15, 0x00, 0x00}, std::nullopt, {}},
        {{0xC0, 0x01, 0x02}, std::nullopt, {}},
        {{0x72, 0x00, 0x00}, "关闭", {}},
        {{0xFF, 0x01, 0x01}, "关闭", {}},
    };
    // Two macros, so p1 1 of type 0x70 names "Second" and p1 2 is out of range.
    const std::vector<std::string> macros = {"First", "Second"};
    // Wrapping each id in angle brackets shows in the expected text which parts went through the
    // translator.
    const Translate mark = [](std::string_view id) { return "<" + std::string(id) + ">"; };
    for (const auto& c : cases) {
        const auto name = KeyCodeDisplayName(c.code, macros, mark);
        const std::string label = Label(c.code);
        // Presence is compared first, so the text is read only when both sides have a name.
        ASSERT_EQ(name.has_value(), c.text.has_value()) << label;
        if (name) {
            EXPECT_EQ(name->text, *c.text) << label;
            EXPECT_EQ(name->textIds, c.ids) << label;
        }
    }
}

// The mouse's key list names its special functions after its own keys and its gun keys by recoil table;
// everything else as the general rules do.
TEST(KeyCodeDisplayName, MouseRulesNameItsOwnFunctionsFirst) {
    struct Case {
        KeyCode code;
        std::optional<std::string> mouse;
        std::optional<std::string> general;
    };
    // Under mouse rules, 0xA0 codes 0x00 and 0x02 take mouse key names. Type 0x72 names gun_N from
    // p1 (p2 is ignored) and p1 4 gives none, where the general rules always give the fixed text.
    // The other codes read the same under both rules.
    const Case cases[] = {
        // The mode button's factory code: the mouse names it after the key, not a keyboard's lock.
        {{0xA0, 0x02, 0x00}, "<mouse_key_gg>", "<win_key_text>"},
        {{0xA0, 0x02, 0x07}, "<mouse_key_gg>", "<win_key_text>"},
        {{0xA0, 0x00, 0x00}, "<key_set_close_text>", "<mouse_key_smart_key>"},
        {{0xA0, 0x01, 0x00}, "<keyboard_key_FN>", "<keyboard_key_FN>"},
        {{0xA0, 0x24, 0x00}, std::nullopt, std::nullopt},
        {{0x72, 0x00, 0x00}, "<mouse_key_gun_0>", "关闭"},
        {{0x72, 0x03, 0x09}, "<mouse_key_gun_3>", "关闭"},
        {{0x72, 0x04, 0x00}, std::nullopt, "关闭"},
        {{0x10, 0x04, 0x00}, "<mouse_key_middle>", "<mouse_key_middle>"},
        {{0x13, 0x02, 0x00}, "<mouse_key_DPI_sub>", "<mouse_key_DPI_sub>"},
        {{0x70, 0x00, 0x00}, "First", "First"},
        {{0x20, 0x01, 0x06},
         "<keyboard_key_LCtrl>+<keyboard_key_C>",
         "<keyboard_key_LCtrl>+<keyboard_key_C>"},
        {{0xFF, 0x00, 0x00}, "关闭", "关闭"},
    };
    // A single macro, so 0x70 with p1 0 names "First" under both rules.
    const std::vector<std::string> macros = {"First"};
    const Translate mark = [](std::string_view id) { return "<" + std::string(id) + ">"; };
    for (const auto& c : cases) {
        const std::string label = Label(c.code);
        const auto mouse = KeyCodeDisplayName(c.code, macros, mark, KeyNameRules::Mouse);
        const auto general = KeyCodeDisplayName(c.code, macros, mark, KeyNameRules::General);
        // Comparing optionals tells a missing name apart from an empty one, for each set of rules
        // in turn.
        EXPECT_EQ(mouse ? std::optional(mouse->text) : std::nullopt, c.mouse) << label;
        EXPECT_EQ(general ? std::optional(general->text) : std::nullopt, c.general) << label;
    }
}

}  // namespace
