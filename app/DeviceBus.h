#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/DeviceTables.h"
#include "device/DeviceIdentity.h"
#include "device/HidBus.h"

namespace app {

// Where the device list looks for devices, and which identities it accepts there.
struct DeviceBus {
    std::shared_ptr<IHidBus> bus;
    // Simulated devices (in-process, or the tree under MOUSESORVEK_HID_ROOT) carry the test identities.
    bool simulated = false;

    std::vector<DeviceIdentityRow> IdentityRows() const;
    // The device list's kinds, with the same identities.
    std::vector<DeviceOptionRow> OptionRows() const;
};

// The simulated devices of MOUSESORVEK_VIRTUAL_DEVICES when it is set, otherwise the system's hidraw
// nodes. A list that cannot be read gives no bus and says why in `error`.
DeviceBus DeviceBusFromEnvironment(std::string& error);

}  // namespace app
