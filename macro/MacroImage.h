#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "macro/MacroEvent.h"

// The block in which macros (and the mouse's recoil tables) are downloaded: a header with magic
// 0x55AA, total length and entry count, one offset per entry, then the entries, each an event count,
// two reserved bytes and its 4-byte events. All numbers 16-bit little-endian.
namespace macro {

inline constexpr size_t kImageHeaderSize = 16;
// The length field has 16 bits: a longer image could not say how long it is.
inline constexpr size_t kMaxImageSize = 0xFFFF;
inline constexpr int kImageAllocationFailed = -1;

inline constexpr size_t kRecoilTables = 4;

struct BuiltImage {
    // 0: `bytes` holds the image, or nothing when there was nothing to send; > 0: the image would be
    // too large by (result - 1) whole 4-byte events and more; kImageAllocationFailed.
    int result = 0;
    std::vector<uint8_t> bytes;
};

size_t ImageSize(std::span<const std::vector<MacroEvent>> entries);

// Builds the image of `entries` if it fits `capacity` bytes (and kMaxImageSize). No entries: nothing.
BuiltImage BuildImage(std::span<const std::vector<MacroEvent>> entries, size_t capacity);

// The events of every macro of the folder's list, in list order; a missing or refused macro file is an
// entry without events, so later macros keep their numbers.
std::vector<std::vector<MacroEvent>> ReadMacroEntries(const std::string& folder);
// The macro block of a device data folder for a macro area of `capacity` bytes.
BuiltImage BuildMacroBlock(const std::string& folder, size_t capacity);

// "ShootData_" + table + ".Shoot".
std::string RecoilFileName(size_t table);
// The four recoil tables of a profile folder, a missing or broken file as a table without events.
std::vector<std::vector<MacroEvent>> ReadRecoilEntries(const std::string& folder);
BuiltImage BuildRecoilImage(const std::string& folder);

}  // namespace macro
