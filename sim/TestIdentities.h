#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "device/DeviceIdentity.h"

namespace sim {

// The shipped identity rows of the keyboard, mouse pad and headset carry VID/PID 0, which no device
// has, so their simulated devices present these ids instead: the pid.codes open vendor id with its
// test product ids. This is the only place they are written.
struct TestIdentity {
    DeviceKind kind;
    uint16_t vendorId;
    uint16_t productId;
};

inline constexpr uint16_t kTestVendorId = 0x1209;

inline constexpr std::array<TestIdentity, 3> kTestIdentities = {{
    {DeviceKind::Keyboard, kTestVendorId, 0x0001},
    {DeviceKind::MousePad, kTestVendorId, 0x0002},
    {DeviceKind::Headset, kTestVendorId, 0x0003},
}};

// The test identity of a kind; nullptr for a kind that has a real identity (the mouse) or none.
const TestIdentity* FindTestIdentity(DeviceKind kind);

// Puts the test ids into every keyboard, mouse pad and headset row of a working copy of the identity
// table; other rows are left alone. Only for a copy used while simulated devices are attached.
void ApplyTestIdentities(std::vector<DeviceIdentityRow>& rows);

}  // namespace sim
