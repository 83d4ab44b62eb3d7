/*
 * Provides the fixed table of known device identities, which is built once on first use. It also
 * hands out a mutable vector copy of that table for the device list's slots, and gives display
 * names for device kinds and channel roles.
 */
#include "device/DeviceIdentity.h"

namespace {

// Fills the eight identity fields; the row's other fields keep their default-constructed values.
DeviceIdentityRow Row(uint16_t vid, uint16_t pid, uint16_t iface, uint16_t col, DeviceKind kind,
                      ChannelRole role, uint16_t usagePage, uint16_t usage) {
    DeviceIdentityRow row;
    row.vendorId = vid;
    row.productId = pid;
    row.interfaceNumber = iface;
    row.collection = col;
    row.kind = kind;
    row.role = role;
    row.usagePage = usagePage;
    row.usage = usage;
    return row;
}

}  // namespace

const std::array<DeviceIdentityRow, kDeviceIdentityRowCount>& DeviceIdentityTable() {
    using K = DeviceKind;
    using R = ChannelRole;
    // A function-local static is built on the first call and shared by every later one.
    static const std::array<DeviceIdentityRow, kDeviceIdentityRowCount> table = {
        Row(0x0000, 0x0000, 1, 4, K::Keyboard, R::Command, 0xFF1C, 0x0092),
        Row(0x0000, 0x0000, 1, 3, K::Keyboard, R::Notification, 0x000C, 0x0001),
        Row(0x0C45, 0x7643, 1, 4, K::Mouse, R::Command, 0xFF1C, 0x0092),
        Row(0x0C45, 0x7643, 1, 3, K::Mouse, R::Notification, 0x000C, 0x0001),
        Row(0x0000, 0x0000, 1, 4, K::MousePad, R::Command, 0xFF1C, 0x0092),
        Row(0x0000, 0x0000, 1, 3, K::MousePad, R::Notification, 0x000C, 0x0001),
        Row(0x0000, 0x0000, 3, 0, K::Headset, R::Command, 0x000C, 0x0001),
    };
    return table;
}

// Returns a copy, so slots can change their in-use flags and paths without touching the shared
// table.
std::vector<DeviceIdentityRow> MakeDeviceIdentityWorkingCopy() {
    const auto& table = DeviceIdentityTable();
    return {table.begin(), table.end()};
}

// None, and any value outside the listed cases, yields "unknown".
const char* DeviceKindName(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Keyboard:
            return "keyboard";
        case DeviceKind::Mouse:
            return "mouse";
        case DeviceKind::MousePad:
            return "mousepad";
        case DeviceKind::WirelessMouse:
            return "wireless-mouse";
        case DeviceKind::Headset:
            return "headset";
        case DeviceKind::None:
            break;
    }
    return "unknown";
}

// Every role other than Notification is named "command".
const char* ChannelRoleName(ChannelRole role) {
    return role == ChannelRole::Notification ? "notification" : "command";
}
