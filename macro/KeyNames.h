#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/KeyboardLayout.h"

namespace keycodes {

// Text shown for any key code of a type the naming rules do not know.
inline constexpr std::string_view kOffText = "关闭";

// Turns a text id into the current language's text. The language files are the only place the texts
// live: a caller hands in the program's resource lookup, or one loaded from the same files.
using Translate = std::function<std::string(std::string_view textId)>;

// Whose names: the general rules name the keyboard picture's keys; the mouse's key list names its
// special functions (0xA0) and gun keys (0x72) from its own tables first.
enum class KeyNameRules { General, Mouse };

struct DisplayName {
    std::string text;
    std::vector<std::string_view> textIds;  // the ids the text was translated from, in order; none for a
                                            // macro name or the "off" text
};

// The name of a key code: its text ids, translated; macro names (types 0x70, 0x71, by index) and the
// "off" text are used as they stand. Nothing means the caller leaves the key's display as it was.
std::optional<DisplayName> KeyCodeDisplayName(const KeyCode& code, std::span<const std::string> macroNames,
                                              const Translate& translate,
                                              KeyNameRules rules = KeyNameRules::General);

}  // namespace keycodes
