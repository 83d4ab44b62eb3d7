/*
 * Converts between the keyboard's byte layouts and the program's values: the profile's packed
 * system words, the 25-byte settings record, and the key slot and LED tables matched against the
 * factory layout. It also turns repeat values into millisecond timings for the desktop.
 */
#include "devices/KeyboardRecords.h"

#include <algorithm>

namespace keyboard {
namespace {

int Low(int32_t word) {
    // Unsigned shifts keep sign bits out: a word of -1 gives 65535 for both halves.
    return static_cast<int>(static_cast<uint32_t>(word) & 0xFFFF);
}

int High(int32_t word) {
    return static_cast<int>(static_cast<uint32_t>(word) >> 16);
}

int32_t Pack(int low, int high) {
    // The low value is cut to 16 bits and the high one shifted up; Pack(20, 2) is 0x00020014.
    return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFF) | (static_cast<uint32_t>(high) << 16));
}

}  // namespace

SystemSettings SystemFromWords(const std::array<int32_t, 3>& words) {
    // The field order follows SystemSettings: repeat, repeatDelay, key6Flag, pollingRate, wFlag,
    // winFlag.
    return {Low(words[0]), High(words[0]), Low(words[1]), High(words[1]), Low(words[2]), High(words[2])};
}

std::array<int32_t, 3> SystemToWords(const SystemSettings& s) {
    return {Pack(s.repeat, s.repeatDelay), Pack(s.key6Flag, s.pollingRate), Pack(s.wFlag, s.winFlag)};
}

int OptionOf(int value) {
    return value >= 0 && value <= 3 ? value : 0;
}

int RepeatDelayMs(int repeatDelay) {
    // Option 0 gives 250 ms and option 3 gives 1000 ms; out-of-range values give 250.
    return 250 + 250 * OptionOf(repeatDelay);
}

int RepeatIntervalMs(int repeat) {
    // Repeat 0 gives 2.5 per second, or 400 ms. Repeat 15 gives about 15.8 per second, or 63 ms.
    // Repeat 31 gives 30 per second, or 33 ms after rounding.
    const double perSecond = 2.5 + std::clamp(repeat, 0, kMaxRepeat) * 27.5 / kMaxRepeat;
    return static_cast<int>(1000.0 / perSecond + 0.5);
}

SettingsRecord BuildSettingsRecord(const LightInfo& light, const SystemSettings& system, uint8_t index) {
    SettingsRecord r{};
    r[kRecIndex] = index;
    // Modes from kFirstCustomMode on are written as mode 0, since only the program plays them.
    r[kRecLightMode] = light.selectItem >= kFirstCustomMode ? 0 : light.selectItem;
    r[kRecBrightness] = light.light;
    // The device stores speed inverted: level 1 becomes byte 3.
    r[kRecSpeed] = static_cast<uint8_t>(4 - light.speed);
    r[kRecDirection] = light.fx;
    r[kRecMultiColour] = light.multiColor;
    r[kRecColour] = light.red;
    r[kRecColour + 1] = light.green;
    r[kRecColour + 2] = light.blue;
    // Only the low byte of each system value fits its record byte; all other record bytes stay
    // zero.
    r[kRecWFlag] = static_cast<uint8_t>(system.wFlag & 0xFF);
    r[kRecKey6Flag] = static_cast<uint8_t>(system.key6Flag & 0xFF);
    r[kRecWinFlag] = static_cast<uint8_t>(system.winFlag & 0xFF);
    r[kRecPollingRate] = static_cast<uint8_t>(system.pollingRate & 0xFF);
    return r;
}

LightInfo LightOfRecord(const SettingsRecord& r) {
    LightInfo light;
    light.selectItem = r[kRecLightMode];
    light.light = r[kRecBrightness];
    // The byte is capped at 4 before inverting, so a byte of 9 reads as level 0.
    light.speed = static_cast<uint8_t>(4 - std::min<uint8_t>(r[kRecSpeed], 4));
    light.fx = r[kRecDirection];
    light.multiColor = r[kRecMultiColour];
    light.red = r[kRecColour];
    light.green = r[kRecColour + 1];
    light.blue = r[kRecColour + 2];
    return light;
}

KeyMap BuildKeyMap(std::span<const uint8_t> keyTable, std::span<const uint8_t> ledTable, size_t slotCount) {
    KeyMap map;
    map.slot.fill(kNone);
    map.led.fill(kNone);
    // Bounded by the stated count, by the whole triples in the table and by kNone, so no slot
    // number equals kNone.
    const size_t slots = std::min({slotCount, keyTable.size() / 3, size_t{kNone}});
    const auto& layout = KeyboardDefaultLayout();
    for (size_t p = 0; p < kPositions; ++p) {
        // When codes are duplicated, the lowest slot wins.
        for (size_t k = 0; k < slots; ++k) {
            const KeyCode code{keyTable[3 * k], keyTable[3 * k + 1], keyTable[3 * k + 2]};
            if (code == layout[p]) {
                map.slot[p] = static_cast<uint8_t>(k);
                break;
            }
        }
        // An LED is taken only where the LED table reaches the slot; an empty LED table leaves
        // every LED at kNone.
        if (map.slot[p] != kNone && map.slot[p] < ledTable.size()) {
            map.led[p] = ledTable[map.slot[p]];
        }
    }
    return map;
}

std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable, size_t slotCount, const KeyMap& map,
                                   const std::vector<KeyAssignment>& keys) {
    // Starts as a copy of the device table, so unmapped slots keep their codes.
    std::vector<uint8_t> table(
        deviceTable.begin(),
        deviceTable.begin() + static_cast<ptrdiff_t>(std::min(slotCount * 3, deviceTable.size())));
    for (size_t p = 0; p < kPositions && p < keys.size(); ++p) {
        const size_t slot = map.slot[p];
        // Positions without a slot, or whose slot lies past the copied table, leave the device's
        // bytes in place.
        if (slot == kNone || 3 * slot + 3 > table.size()) {
            continue;
        }
        std::copy(keys[p].assignment.begin(), keys[p].assignment.end(), table.begin() + 3 * slot);
    }
    return table;
}

uint8_t PositionOfSlot(const KeyMap& map, uint8_t slot) {
    // Searches in position order, so the lowest position with that slot is returned.
    for (size_t p = 0; p < kPositions; ++p) {
        if (map.slot[p] == slot) {
            return static_cast<uint8_t>(p);
        }
    }
    return kNone;
}

}  // namespace keyboard
