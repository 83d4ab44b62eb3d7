#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/KeyboardLayout.h"
#include "profiles/ProfileData.h"

// The keyboard's device memory as bytes: its 25-byte settings records, its key slot and LED tables, and
// the system settings the profile keeps as three packed words.
namespace keyboard {

inline constexpr size_t kPositions = kKeyboardPositionCount;
inline constexpr uint8_t kNone = 255;
inline constexpr size_t kRecordSize = 25;
inline constexpr uint32_t kRecordStride = 25;
inline constexpr size_t kMaxTableBytes = 512;
inline constexpr uint8_t kFirstCustomMode = 25;  // modes from here are played by the program only

// Device info bytes the keyboard reads.
inline constexpr size_t kInfoSlotCount = 5;
inline constexpr size_t kInfoMacroArea = 6;

// Settings record offsets.
inline constexpr size_t kRecIndex = 0;
inline constexpr size_t kRecLightMode = 1;
inline constexpr size_t kRecBrightness = 2;
inline constexpr size_t kRecSpeed = 3;
inline constexpr size_t kRecDirection = 4;
inline constexpr size_t kRecMultiColour = 5;
inline constexpr size_t kRecColour = 6;
inline constexpr size_t kRecWFlag = 19;
inline constexpr size_t kRecKey6Flag = 20;
inline constexpr size_t kRecWinFlag = 21;
inline constexpr size_t kRecPollingRate = 22;

using SettingsRecord = std::array<uint8_t, kRecordSize>;

// The six values of "SystemStages".
struct SystemSettings {
    int repeat = 0;
    int repeatDelay = 0;  // 0-3: 250 + 250 x value ms
    int key6Flag = 0;
    int pollingRate = 0;  // 0-3
    int wFlag = 0;
    int winFlag = 0;

    bool operator==(const SystemSettings&) const = default;
};

// The profile's packed words: Repeat | RepeatDelay << 16, Key6Flag | PollingRate << 16, WFlag | WinFlag
// << 16.
SystemSettings SystemFromWords(const std::array<int32_t, 3>& words);
std::array<int32_t, 3> SystemToWords(const SystemSettings& system);
// The option an option group shows for a value: values outside 0-3 show option 0.
int OptionOf(int value);
int RepeatDelayMs(int repeatDelay);
// The repeat-rate slider (0-31, values outside taken as the nearest end) as the time between repeats:
// 2.5 characters a second at 0 to 30 at 31, in even steps.
inline constexpr int kMaxRepeat = 31;
int RepeatIntervalMs(int repeat);

// `index` goes into byte 0: the byte the record holds on the device, so writing a record never moves
// the keyboard to another of its records.
SettingsRecord BuildSettingsRecord(const LightInfo& light, const SystemSettings& system, uint8_t index);
// The light setting a record holds (speed as the level, 4 - byte 3).
LightInfo LightOfRecord(const SettingsRecord& record);

// For each position, its slot and its LED index (kNone: none).
struct KeyMap {
    std::array<uint8_t, kPositions> slot{};
    std::array<uint8_t, kPositions> led{};
};

// Each position takes the first slot whose code is its factory code, and every mapped position the LED
// index of its slot. Tables shorter than `slotCount` map only the slots they hold.
KeyMap BuildKeyMap(std::span<const uint8_t> keyTable, std::span<const uint8_t> ledTable, size_t slotCount);

// The key table as sent: the device's table with each mapped position's assignment in its slot (the
// key list's entry p is position p).
std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable, size_t slotCount, const KeyMap& map,
                                   const std::vector<KeyAssignment>& keys);

// The first position the map gives a slot; kNone when none.
uint8_t PositionOfSlot(const KeyMap& map, uint8_t slot);

}  // namespace keyboard
