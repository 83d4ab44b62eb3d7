/*
 * Converts between profile values and the mouse's byte layouts: the resolution index scale, the
 * settings record, and the key table. These are free functions with no shared state.
 * BuildKeySlotMap is run on the device's key table to find each key's slot, and its result is
 * passed to BuildKeyTable to place the profile's assignments into a copy of that table.
 */
#include "devices/MouseRecords.h"

#include <algorithm>
#include <cstring>

namespace mouse {

// Two linear pieces: 100 per step from 200 up to index 60 (6200), then 200 per step, so index 61
// gives 6400 and index 91 gives 12400.
int IndexToResolution(int index) {
    return index <= 60 ? 100 * index + 200 : 200 * (index - 60) + 6200;
}

int ResolutionToIndex(int resolution) {
    resolution = std::clamp(resolution, kLowestResolution, kHighestResolution);
    // Integer division rounds down; for example, 6300 gives (100 / 200) + 60 = 60, which maps back
    // to 6200.
    const int index = resolution > 6200 ? (resolution - 6200) / 200 + 60 : (resolution - 200) / 100;
    return std::clamp(index, 0, kMaxResolutionIndex);
}

int ClampTypedResolution(int typed, int deviceLowest) {
    // The typed value is raised to the largest of itself, the device's lowest and 200, then
    // capped; for example, typed 50 with a device lowest of 400 gives 400.
    return std::min(std::max({typed, deviceLowest, kLowestResolution}), kHighestResolution);
}

uint8_t PollingStage(int stage) {
    return stage >= 0 && stage < static_cast<int>(kPollingStages) ? static_cast<uint8_t>(stage) : 0;
}

SettingsRecord BuildSettingsRecord(const SettingsSource& s, uint8_t activeProfile) {
    SettingsRecord r{};
    r[kRecActiveProfile] = activeProfile;
    // Custom light modes, above 11, are sent as mode 0.
    r[kRecLightMode] = s.light.selectItem > kLastBuiltInLightMode ? 0 : s.light.selectItem;
    r[kRecBrightness] = s.light.light;
    // Speed is stored inverted; for example, speed 1 becomes 3.
    r[kRecSpeed] = static_cast<uint8_t>(4 - s.light.speed);
    r[kRecFx] = s.light.fx;
    r[kRecMultiColour] = s.light.multiColor;
    r[kRecColour] = s.light.red;
    r[kRecColour + 1] = s.light.green;
    r[kRecColour + 2] = s.light.blue;
    r[kRecPolling] = PollingStage(s.pollingStage);
    // At most five stages are written; stages missing from the vector leave their bytes zero.
    for (size_t n = 0; n < kStageCount && n < s.stages.size(); ++n) {
        const DpiStage& stage = s.stages[n];
        // The low byte of the stage's resolution index. Stages 0–3 go to bytes 15–18, and stage 4
        // goes to byte 20 because byte 19 holds the active stage. Colours take three bytes per
        // stage from byte 23, so stage 4's colour is at bytes 35–37.
        r[n < 4 ? 15 + n : kRecStage4] = static_cast<uint8_t>(stage.dpiX & 0xFF);
        r[kRecStageColours + 3 * n] = stage.red;
        r[kRecStageColours + 3 * n + 1] = stage.green;
        r[kRecStageColours + 3 * n + 2] = stage.blue;
    }
    r[kRecActiveStage] = static_cast<uint8_t>(s.activeStage);
    return r;
}

std::array<uint8_t, kSettingsWriteSize> SettingsWrite(const SettingsRecord& record, bool longTimeout) {
    std::array<uint8_t, kSettingsWriteSize> bytes{};
    std::memcpy(bytes.data(), record.data(), record.size());
    if (longTimeout) {
        bytes[kRecSpeed] = static_cast<uint8_t>(4 - bytes[kRecSpeed]);
    }
    return bytes;
}

std::vector<uint8_t> BuildKeySlotMap(std::span<const uint8_t> keyTable, size_t slotCount) {
    // The map is at least kKeyNumbers long and starts all kNoSlot. The slots searched are limited
    // to whole triples in the table and to numbers below 126, so a slot number never equals
    // kNoSlot.
    std::vector<uint8_t> map(std::max(slotCount, kKeyNumbers), kNoSlot);
    const size_t slots = std::min(slotCount, keyTable.size() / 3);
    for (size_t key = 0; key < kKeyNumbers; ++key) {
        const KeyCode& code = MouseKeyTable()[key].factory;
        for (size_t slot = 0; slot < slots && slot < kNoSlot; ++slot) {
            // The first slot holding the key's factory code wins; a key whose code is in no slot
            // keeps kNoSlot.
            if (keyTable[3 * slot] == code.type && keyTable[3 * slot + 1] == code.p1 &&
                keyTable[3 * slot + 2] == code.p2) {
                map[key] = static_cast<uint8_t>(slot);
                break;
            }
        }
    }
    return map;
}

std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable, size_t slotCount,
                                   std::span<const uint8_t> keyToSlot,
                                   const std::vector<KeyAssignment>& keys) {
    // The table is cut to slotCount triples; slots that no key maps to keep the device's bytes.
    const size_t size = std::min(3 * slotCount, deviceTable.size());
    std::vector<uint8_t> table(deviceTable.begin(), deviceTable.begin() + static_cast<std::ptrdiff_t>(size));
    for (size_t key = 0; key < keys.size() && key < keyToSlot.size() && key < kKeyNumbers; ++key) {
        const size_t slot = keyToSlot[key];
        // Unmapped keys, and slots whose triple would run past the end of the table, are skipped.
        if (slot == kNoSlot || 3 * slot + 3 > table.size()) {
            continue;
        }
        std::copy(keys[key].assignment.begin(), keys[key].assignment.end(),
                  table.begin() + static_cast<std::ptrdiff_t>(3 * slot));
    }
    return table;
}

}  // namespace mouse
