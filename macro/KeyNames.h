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

// Turns a text id into the current language's text.
using Translate = std::function<std::string(std::string_view textId)>;

struct DisplayName {
    std::string text;
    std::vector<std::string_view> textIds;  // the ids the text was translated from, in order; none for a
                                            // macro name or the "off" text
};

// The name of a key code as the key tooltips show it: text ids are translated, macro names (types 0x70,
// 0x71, by index) and the "off" text are used as they stand. Nothing means the caller leaves the key's
// display as it was.
std::optional<DisplayName> KeyCodeDisplayName(const KeyCode& code, std::span<const std::string> macroNames,
                                              const Translate& translate);

// The program's English text of a text id of the key and mouse tables; the id itself when it has none.
std::string_view EnglishText(std::string_view textId);

}  // namespace keycodes
