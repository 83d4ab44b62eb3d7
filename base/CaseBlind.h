#pragma once

#include <cstddef>
#include <string_view>

// Case-blind comparison for the names, path markers and address schemes every layer reads. ASCII letters
// only: these are ASCII, and a byte of a UTF-8 sequence must never count as a letter.
namespace base {

char LowerAscii(char c);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Where needle first occurs in text, any case; npos when nowhere.
size_t FindNoCase(std::string_view text, std::string_view needle);

}  // namespace base
