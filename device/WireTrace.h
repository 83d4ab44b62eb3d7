#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The wire trace: one line per report moved, "W" or "R", a space, then the report's bytes as two-digit
// lower-case hex separated by single spaces. Each line is flushed as the report moves, so a running
// program's trace can be followed. Off unless MOUSESORVEK_HID_TRACE names a file or a caller opens one.
namespace wiretrace {

bool Enabled();                    // cheap
bool Open(std::string_view path);  // appends; false when the file cannot be opened
void ConfigureFromEnvironment();   // MOUSESORVEK_HID_TRACE=FILE
void Close();
void Record(char direction, const uint8_t* data, size_t length);  // 'W' or 'R'

}  // namespace wiretrace
