#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Read the number after a marker of an interface path such as
// "/dev/hidraw3#vid_0c45&pid_7643&mi_01&col04". Markers match without regard to case; the number is
// hexadecimal and ends at the first non-hex character; only its low 16 bits are kept; 0 when absent.
uint16_t ParseVid(std::string_view path);
uint16_t ParsePid(std::string_view path);
uint16_t ParseInterface(std::string_view path);
uint16_t ParseCollection(std::string_view path);

// How many UTF-16 units a UTF-8 path takes (characters beyond the BMP take two): interface paths are
// bounded in those units, the terminator included.
size_t PathUtf16Units(std::string_view path);
