#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "device/MouseKeys.h"
#include "profiles/ProfileData.h"

// The mouse's device memory as bytes: the settings record, the key slot map and the resolution scale.
namespace mouse {

inline constexpr size_t kSettingsRecordSize = 46;
inline constexpr size_t kSettingsWriteSize = 66;  // the record and 20 zero bytes
inline constexpr uint32_t kSettingsStride = 128;
inline constexpr size_t kStageCount = 5;
inline constexpr size_t kPollingStages = 5;
inline constexpr size_t kKeyNumbers = kMouseKeyNumbers;
inline constexpr uint8_t kNoSlot = 126;
inline constexpr int kMaxResolutionIndex = 91;
inline constexpr int kLowestResolution = 200;
inline constexpr int kHighestResolution = 12400;
inline constexpr uint8_t kLastBuiltInLightMode = 11;

// Device info bytes the mouse reads.
inline constexpr size_t kInfoSlotCount = 5;
inline constexpr size_t kInfoMacroArea = 6;
inline constexpr size_t kInfoLowestResolution = 14;

// Settings record offsets.
inline constexpr size_t kRecActiveProfile = 0;
inline constexpr size_t kRecLightMode = 1;
inline constexpr size_t kRecBrightness = 2;
inline constexpr size_t kRecSpeed = 3;
inline constexpr size_t kRecFx = 4;
inline constexpr size_t kRecMultiColour = 5;
inline constexpr size_t kRecColour = 6;
inline constexpr size_t kRecPolling = 14;
inline constexpr size_t kRecActiveStage = 19;
inline constexpr size_t kRecStage4 = 20;
inline constexpr size_t kRecStageColours = 23;

using SettingsRecord = std::array<uint8_t, kSettingsRecordSize>;

int IndexToResolution(int index);
// Integer steps down to the index at or below the resolution; clamped to 0..91.
int ResolutionToIndex(int resolution);
// A typed resolution: raised to the device's lowest (and 200), capped at the highest an index holds.
int ClampTypedResolution(int typed, int deviceLowest);
// The polling-rate stage as the device takes it: anything out of 0..4 is stage 0.
uint8_t PollingStage(int stage);

struct SettingsSource {
    LightInfo light;
    int pollingStage = 0;
    std::vector<DpiStage> stages;
    int activeStage = 0;
};

SettingsRecord BuildSettingsRecord(const SettingsSource& source, uint8_t activeProfile);
// The bytes written: the record and 20 zero bytes; in long-timeout mode the speed byte is inverted
// again, so the device gets the speed level itself.
std::array<uint8_t, kSettingsWriteSize> SettingsWrite(const SettingsRecord& record, bool longTimeout);

// The slot of every key number: the first slot of the table that holds the key's factory code
// (MouseKeyTable).
std::vector<uint8_t> BuildKeySlotMap(std::span<const uint8_t> keyTable, size_t slotCount);

// The key table as sent: the device's table with each mapped key's assignment put into its slot.
std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable, size_t slotCount,
                                   std::span<const uint8_t> keyToSlot,
                                   const std::vector<KeyAssignment>& keys);

}  // namespace mouse
