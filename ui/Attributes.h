#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

// What a control made of one attribute. Unknown and BadValue become a builder error naming file and line.
enum class AttrResult { Ok, Unknown, BadValue };

using AttributeList = std::vector<std::pair<std::string, std::string>>;

namespace attr {

std::optional<int> Int(std::string_view text);
std::optional<bool> Bool(std::string_view text);                 // "true"/"false", "1"/"0"
std::optional<std::vector<int>> IntList(std::string_view text);  // "1,2,3"
std::optional<Edges> EdgesOf(std::string_view text);             // "l,t,r,b", or one value for all four
std::optional<Size> SizeOf(std::string_view text);               // "w,h"
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB"; the result is ARGB.
std::optional<uint32_t> Color(std::string_view text);
// Hexadecimal digits with an optional "#", at most eight, taken as they stand (no alpha added).
std::optional<uint32_t> HexColor(std::string_view text);
// 'a="1" b="x &quot;y&quot;"': the value of a named style or a class default. Nothing when malformed.
std::optional<AttributeList> ParseList(std::string_view text);

}  // namespace attr
}  // namespace ui
