/*
 * Turns a three-byte key code into display text by choosing a naming path from its type byte, then
 * searching the key, function, multimedia and mouse tables in row order and taking the first row
 * that fits. Every path that names something from a table ends in Translated, which keeps the text
 * ids alongside the joined text. Macro names and the "off" text are returned as they stand,
 * untranslated. Under the mouse rules, the mouse's own names are tried before the type switch.
 */
#include "macro/KeyNames.h"

#include <cstdint>

#include "device/MouseKeys.h"
#include "macro/KeyCodeTable.h"

namespace keycodes {
namespace {

constexpr std::string_view kCloseTextId = "close_text";
constexpr uint8_t kGunKeyType = 0x72;

// Parts are joined with '+', so ids {a, b} give translate(a) + "+" + translate(b). The result
// always holds a value, so callers can return it directly as a found name.
std::optional<DisplayName> Translated(std::vector<std::string_view> ids, const Translate& translate) {
    DisplayName name;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            name.text += '+';
        }
        name.text += translate(ids[i]);
    }
    name.textIds = std::move(ids);
    return name;
}

std::optional<DisplayName> KeyboardKeyName(const KeyCode& code, const Translate& translate) {
    const auto table = KeyCodeTable();
    for (const auto& row : table) {
        // The exact pair of parameters is tried on every row, whatever its kind, before any
        // combination is assembled.
        if (row.code1 == code.p1 && row.code2 == code.p2) {
            return Translated({row.textId}, translate);
        }
    }
    if (code.p1 == 0 && code.p2 == 0) {
        return Translated({kCloseTextId}, translate);
    }
    // A modifier with a key: each part by its own row. A zero parameter names no part; matching it
    // would list every key (or every modifier) of the table.
    std::vector<std::string_view> ids;
    // Rows come out in table order, so modifier rows (0-7) come before the key. A p1 equal to a
    // modifier row's Code 1 and a p2 equal to a key row's Code 2 give "modifier+key".
    for (const auto& row : table) {
        if (row.kind == code.type &&
            ((code.p1 != 0 && row.code1 == code.p1) || (code.p2 != 0 && row.code2 == code.p2))) {
            ids.push_back(row.textId);
        }
    }
    if (ids.empty()) {
        return std::nullopt;
    }
    return Translated(std::move(ids), translate);
}

std::optional<DisplayName> FunctionName(const KeyCode& code, const Translate& translate) {
    for (const auto& row : FunctionNameTable()) {
        if (row.Matches(code)) {
            return Translated({row.textId}, translate);
        }
    }
    return std::nullopt;
}

std::optional<DisplayName> MultimediaName(const KeyCode& code, const Translate& translate) {
    const uint16_t usage = static_cast<uint16_t>(code.p1 | (code.p2 << 8));
    for (const auto& row : MultimediaTable()) {
        if (row.usage == usage) {
            return Translated({row.textId}, translate);
        }
    }
    return std::nullopt;
}

std::optional<DisplayName> SpecialKeyName(const KeyCode& code, const Translate& translate) {
    for (const auto& row : FunctionNameTable()) {
        // Unlike Matches, this compares only type and parameter 1; parameter 2 takes no part.
        if (row.type == code.type && (code.p1 & row.p1Mask) == row.p1Value) {
            return Translated({row.textId}, translate);
        }
    }
    // Failing that, a row of the key code table is used when its kind and both codes all equal the
    // given code.
    for (const auto& row : KeyCodeTable()) {
        if (row.Code() == code) {
            return Translated({row.textId}, translate);
        }
    }
    return std::nullopt;
}

// The mouse's names for its special functions and gun keys; nothing where it has none of its own.
std::optional<DisplayName> MouseOwnName(const KeyCode& code, const Translate& translate) {
    // Only special functions (0xA0) are named after the mouse key that holds them, matched on its
    // factory code's type and parameter 1.
    if (code.type == kKindFunction) {
        for (const auto& key : MouseKeyTable()) {
            if (!key.nameId.empty() && key.factory.type == code.type && key.factory.p1 == code.p1) {
                return Translated({key.nameId}, translate);
            }
        }
    }
    for (const auto& row : MouseFunctionNameTable()) {
        if (row.Matches(code)) {
            return Translated({row.textId}, translate);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<DisplayName> KeyCodeDisplayName(const KeyCode& code, std::span<const std::string> macroNames,
                                              const Translate& translate, KeyNameRules rules) {
    // For any type, the mouse's own tables win over the general rules. A gun key that falls
    // through is stopped here, so the switch never gives it the default "off" text.
    if (rules == KeyNameRules::Mouse) {
        if (auto own = MouseOwnName(code, translate)) {
            return own;
        }
        // A gun key the mouse has no recoil table for names nothing, as a macro beyond the list does.
        if (code.type == kGunKeyType) {
            return std::nullopt;
        }
    }
    switch (code.type) {
        case 0x00:
        case 0x20:
            return KeyboardKeyName(code, translate);
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x14:
        case 0x16:
        case 0x22:
        case 0x23:
        case 0x40:
            return FunctionName(code, translate);
        case 0x30:
            return MultimediaName(code, translate);
        case 0x70:
        case 0x71:
            // Parameter 1 is the macro's index in the list, and the name is shown as the user
            // wrote it, with no text ids. An index at or past the list's end names nothing.
            if (code.p1 < macroNames.size()) {
                return DisplayName{macroNames[code.p1], {}};
            }
            return std::nullopt;
        case 0xA0:
        case 0xD0:
            return SpecialKeyName(code, translate);
        // These types name nothing, which leaves the key's display as it was; an unknown type gets
        // the "off" text instead.
        case 0x15:
        case 0x21:
        case 0x50:
        case 0x60:
        case 0xB0:
        case 0xC0:
            return std::nullopt;
        default:
            return DisplayName{std::string(kOffText), {}};
    }
}

}  // namespace keycodes
