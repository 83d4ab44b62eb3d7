#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class DeviceKind : uint16_t {
    None = 0,
    Keyboard = 1,
    Mouse = 2,
    MousePad = 3,
    WirelessMouse = 6,  // a mouse behind a wireless receiver: long timeouts and link checks
    Headset = 7,
};

enum class ChannelRole : uint16_t {
    Command = 0,
    Notification = 0xFF,
};

// One accepted HID interface. The device list keeps a working copy whose in-use flag and path change.
struct DeviceIdentityRow {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t interfaceNumber = 0;
    uint16_t collection = 0;  // 0 when the path has no "&col"
    DeviceKind kind = DeviceKind::None;
    ChannelRole role = ChannelRole::Command;
    uint16_t inUse = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t reserved[2] = {0, 0};
    std::string path;

    bool operator==(const DeviceIdentityRow&) const = default;
};

inline constexpr size_t kDeviceIdentityRowCount = 7;

// The shipped table, exactly as the product defines it; rows 0, 1, 4, 5 and 6 carry VID/PID 0.
const std::array<DeviceIdentityRow, kDeviceIdentityRowCount>& DeviceIdentityTable();

// A fresh working copy of the shipped table (every row free, no paths).
std::vector<DeviceIdentityRow> MakeDeviceIdentityWorkingCopy();

const char* DeviceKindName(DeviceKind kind);  // "keyboard", "mouse", "mousepad", "wireless-mouse", "headset"
const char* ChannelRoleName(ChannelRole role);  // "command", "notification"
