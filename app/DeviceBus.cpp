/*
 * Chooses where devices come from by reading the environment, and hands out copies of the built-in
 * identity and option tables that fit that choice. Only a simulated bus gets the test identities
 * written over those copies, so the device list's entries and the bus's devices carry the same
 * vendor and product ids.
 */
#include "app/DeviceBus.h"

#include <cstdlib>

#include "platform/linux/HidrawBus.h"
#include "sim/SimBus.h"
#include "sim/TestIdentities.h"

namespace app {

std::vector<DeviceIdentityRow> DeviceBus::IdentityRows() const {
    auto rows = MakeDeviceIdentityWorkingCopy();
    if (simulated) {
        sim::ApplyTestIdentities(rows);
    }
    return rows;
}

std::vector<DeviceOptionRow> DeviceBus::OptionRows() const {
    std::vector<DeviceOptionRow> rows(kDeviceOptionTable.begin(), kDeviceOptionTable.end());
    for (DeviceOptionRow& row : rows) {
        const sim::TestIdentity* identity = sim::FindTestIdentity(static_cast<DeviceKind>(row.kind));
        if (simulated && identity != nullptr) {
            row.vendorId = identity->vendorId;
            row.productId = identity->productId;
        }
    }
    return rows;
}

DeviceBus DeviceBusFromEnvironment(std::string& error) {
    error.clear();
    const char* virtualKinds = std::getenv("MOUSESORVEK_VIRTUAL_DEVICES");
    if (virtualKinds != nullptr && *virtualKinds != '\0') {
        std::vector<DeviceKind> kinds;
        if (!sim::ParseVirtualKinds(virtualKinds, kinds, error)) {
            error = "MOUSESORVEK_VIRTUAL_DEVICES: " + error;
            // A list that cannot be parsed gives a default bus, which has no bus object and is not
            // simulated.
            return {};
        }
        return {sim::MakeVirtualBus(kinds), true};
    }
    const char* root = std::getenv("MOUSESORVEK_HID_ROOT");
    // An empty variable counts as unset here too.
    return {platform::MakeSystemHidBus(), root != nullptr && *root != '\0'};
}

}  // namespace app
