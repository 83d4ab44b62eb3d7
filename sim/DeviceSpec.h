#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/DeviceIdentity.h"
#include "device/HidBus.h"
#include "device/HidReportModel.h"
#include "device/KeyboardLayout.h"

// A simulated device described as data: what it looks like on the USB bus, what its memory holds
// when it leaves the factory, and which bytes its device-side controls touch. The firmware model
// (Firmware.h) runs any of these; tests may build their own variant from a kind's spec.
namespace sim {

inline constexpr size_t kCommandReportSize = 64;
inline constexpr uint8_t kCommandReportId = 4;
inline constexpr uint8_t kNotificationReportId = 3;
inline constexpr size_t kDeviceInfoSize = 34;
inline constexpr size_t kStatusRecordSize = 6;

// Consumer usages the devices send on their notification collection.
inline constexpr uint16_t kUsageSettingsChanged = 0x0401;
inline constexpr uint16_t kUsageKeyPressBase = 0x0500;
inline constexpr uint16_t kUsageKeyReleaseBase = 0x0600;

// One HID interface of the USB device: its top-level collections in descriptor order (collection
// number = position + 1).
struct SimInterface {
    uint8_t number = 0;
    std::vector<HidCollectionDescription> collections;
};

struct DeviceSpec {
    DeviceKind kind = DeviceKind::None;
    HidAttributes attributes;
    // Every interface of the USB device, HID or not: more than one puts "&mi_" into the paths.
    uint8_t usbInterfaceCount = 1;
    std::vector<SimInterface> interfaces;  // the HID interfaces only
    uint8_t commandInterface = 1;          // the interface whose report id 4 carries commands
    bool hasNotifications = false;         // a consumer collection with report id 3 on commandInterface
    bool reportsKeyPresses = false;        // key press and release usages per key slot

    std::array<uint8_t, kDeviceInfoSize> deviceInfo{};
    std::vector<KeyCode> keySlots;    // what ReadKeyTable reports: the factory code of each slot
    std::vector<uint8_t> ledIndexes;  // what ReadSecondaryKeyTable reports: one byte per slot

    // Settings records of profiles 0..profileCount-1 at profile * settingsStride; memory address 0
    // holds the active profile number (byte 0 of record 0).
    uint32_t settingsStride = 0;
    uint8_t profileCount = 0;
    std::vector<uint8_t> settingsRecord;  // factory contents of every record
    uint8_t lightModeOffset = 1;
    uint8_t lightModeCount = 0;
    uint8_t activeStageOffset = 0;  // 0: the kind has no resolution stages
    uint8_t stageCount = 0;

    uint32_t macroAreaSize = 0;
    uint32_t recoilAreaSize = 0;
    std::array<uint8_t, kStatusRecordSize> statusRecord{};
};

// The factory spec of a kind (keyboard, mouse, mouse pad or headset); an empty spec (kind None) for
// any other kind.
DeviceSpec MakeDeviceSpec(DeviceKind kind);

}  // namespace sim
