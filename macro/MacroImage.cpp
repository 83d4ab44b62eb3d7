/*
 * Lays macro event lists out as one little-endian memory block for the device. The block holds a
 * header with magic, total size and entry count, then a 2-byte offset per entry, then each entry's
 * 4-byte header (event count first) followed by its 4-byte event records. The same builder serves
 * both the saved macro list, read in list order, and the fixed set of recoil tables, each read
 * from its own numbered file.
 */
#include "macro/MacroImage.h"

#include <climits>
#include <new>

#include "macro/MacroStore.h"
#include "profiles/JsonFile.h"

namespace macro {
namespace {

constexpr uint16_t kImageMagic = 0x55AA;
constexpr size_t kOffsetSize = 2;
constexpr size_t kEntryHeaderSize = 4;
constexpr size_t kEventSize = 4;

// Writes the low byte first and keeps only the low 16 bits of the value.
void Put16(uint8_t* at, size_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

size_t ImageSize(std::span<const std::vector<MacroEvent>> entries) {
    // Each entry costs a 2-byte offset and a 4-byte entry header, plus 4 bytes per event.
    size_t size = kImageHeaderSize + (kOffsetSize + kEntryHeaderSize) * entries.size();
    for (const auto& events : entries) {
        size += kEventSize * events.size();
    }
    return size;
}

BuiltImage BuildImage(std::span<const std::vector<MacroEvent>> entries, size_t capacity) {
    BuiltImage built;
    if (entries.empty()) {
        return built;
    }
    const size_t total = ImageSize(entries);
    const size_t limit = capacity < kMaxImageSize ? capacity : kMaxImageSize;
    if (total > limit) {
        // The excess is counted in whole events to cut: 10 bytes over gives 10/4 + 1 = 3 events.
        // The count is capped at INT_MAX so that it fits the int result.
        const size_t over = (total - limit) / kEventSize + 1;
        built.result = over > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(over);
        return built;
    }
    try {
        // The buffer is zero-filled, so the two bytes after each entry's event count stay 0.
        built.bytes.assign(total, 0);
    } catch (const std::bad_alloc&) {
        built.result = kImageAllocationFailed;
        return built;
    }
    uint8_t* image = built.bytes.data();
    Put16(image, kImageMagic);
    Put16(image + 2, total);
    Put16(image + 4, entries.size());
    // Entries start right after the offset table and follow one another with no gap. Each entry's
    // offset is written into its slot before the entry itself.
    size_t offset = kImageHeaderSize + kOffsetSize * entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& events = entries[i];
        Put16(image + kImageHeaderSize + kOffsetSize * i, offset);
        Put16(image + offset, events.size());
        uint8_t* at = image + offset + kEntryHeaderSize;
        for (const auto& event : events) {
            const EventRecord record = EncodeEvent(event);
            at[0] = record[0];
            at[1] = record[1];
            at[2] = record[2];
            at[3] = record[3];
            at += kEventSize;
        }
        offset += kEntryHeaderSize + kEventSize * events.size();
    }
    return built;
}

std::vector<std::vector<MacroEvent>> ReadMacroEntries(const std::string& folder) {
    const MacroStore store(folder);
    std::vector<std::vector<MacroEvent>> entries;
    for (const auto& entry : store.ReadList()) {
        entries.push_back(store.ReadEvents(entry.identity));
    }
    return entries;
}

BuiltImage BuildMacroBlock(const std::string& folder, size_t capacity) {
    return BuildImage(ReadMacroEntries(folder), capacity);
}

// Table 3 gives "ShootData_3.Shoot".
std::string RecoilFileName(size_t table) {
    return "ShootData_" + std::to_string(table) + ".Shoot";
}

std::vector<std::vector<MacroEvent>> ReadRecoilEntries(const std::string& folder) {
    const MacroStore store(folder);
    const CJsonFile files;
    std::vector<std::vector<MacroEvent>> entries;
    for (size_t table = 0; table < kRecoilTables; ++table) {
        const Json::Value root = files.ReadJsonFile(store.FilePath(RecoilFileName(table)));
        // A missing or malformed table file still takes its place as an empty entry, so entry i
        // always holds table i.
        entries.push_back(root.isObject() ? EventsFromJson(root["Events"]) : std::vector<MacroEvent>());
    }
    return entries;
}

BuiltImage BuildRecoilImage(const std::string& folder) {
    return BuildImage(ReadRecoilEntries(folder), kMaxImageSize);
}

}  // namespace macro
