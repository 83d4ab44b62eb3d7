#include "tools/ctl/CtlDevices.h"

#include "device/DeviceClaim.h"
#include "device/HidPath.h"
#include "device/HidTransport.h"
#include "sim/TestIdentities.h"

namespace ctl {

std::vector<DeviceIdentityRow> IdentityRows(bool simulated) {
    auto rows = MakeDeviceIdentityWorkingCopy();
    if (simulated) {
        sim::ApplyTestIdentities(rows);
    }
    return rows;
}

std::vector<SupportedInterface> FindSupportedInterfaces(const std::shared_ptr<IHidBus>& bus, bool simulated) {
    std::vector<SupportedInterface> found;
    if (!bus) {
        return found;
    }
    const auto rows = IdentityRows(simulated);
    auto slots = rows;
    CHidTransport probe(bus);
    if (!probe.EnumeratePaths()) {
        return found;
    }
    while (auto path = probe.NextPath()) {
        const int slot = ProbeAndClaim(probe, *path, rows, slots);
        if (slot < 0) {
            continue;
        }
        const DeviceIdentityRow& row = slots[static_cast<size_t>(slot)];
        found.push_back({*path, slot, row.kind, row.role, row.usagePage, row.usage, -1});
    }
    probe.FreePaths();

    int devices = 0;
    for (auto& item : found) {
        if (item.role == ChannelRole::Command) {
            item.device = devices++;
        }
    }
    for (auto& item : found) {
        if (item.role == ChannelRole::Command) {
            continue;
        }
        for (const auto& command : found) {
            if (command.role == ChannelRole::Command && ParseVid(command.path) == ParseVid(item.path) &&
                ParsePid(command.path) == ParsePid(item.path) &&
                ParseInterface(command.path) == ParseInterface(item.path) && command.kind == item.kind) {
                item.device = command.device;
                break;
            }
        }
    }
    return found;
}

}  // namespace ctl
