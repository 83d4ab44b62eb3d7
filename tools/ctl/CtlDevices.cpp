/*
 * Lists the supported HID interfaces the way the program would claim them. FindSupportedInterfaces
 * walks the bus's paths with a probing transport. It matches each path against the identity rows,
 * claims slots in a working copy, and then numbers devices by their command interfaces.
 * OpenErrorText turns a failed open into the single line the user sees.
 */
#include "tools/ctl/CtlDevices.h"

#include <fmt/format.h>

#include "device/DeviceClaim.h"
#include "device/HidPath.h"
#include "device/HidTransport.h"
#include "sim/TestIdentities.h"

namespace ctl {

// With simulated devices, the test identities are applied to the working copy only.
std::vector<DeviceIdentityRow> IdentityRows(bool simulated) {
    auto rows = MakeDeviceIdentityWorkingCopy();
    if (simulated) {
        sim::ApplyTestIdentities(rows);
    }
    return rows;
}

std::vector<SupportedInterface> FindSupportedInterfaces(const std::shared_ptr<IHidBus>& bus, bool simulated,
                                                        std::vector<OpenProblem>* problems) {
    std::vector<SupportedInterface> found;
    if (!bus) {
        return found;
    }
    const auto rows = IdentityRows(simulated);
    // ProbeAndClaim marks taken slots in this copy, while rows stays the reference for matching.
    // The reported row is read from slots.
    auto slots = rows;
    CHidTransport probe(bus);
    // If enumeration fails, the list is returned empty.
    if (!probe.EnumeratePaths()) {
        return found;
    }
    while (auto path = probe.NextPath()) {
        // Candidacy is checked before the probe, since the probe updates slots.
        const bool candidate = IsClaimCandidate(*path, rows, slots);
        const int slot = ProbeAndClaim(probe, *path, rows, slots);
        if (slot < 0) {
            // A candidate's probe always opens it, so the error is this path's. One that vanished meanwhile
            // is simply not there.
            const HidOpenError& error = probe.LastOpenError();
            if (problems != nullptr && candidate && error.kind != HidOpenError::Kind::None &&
                error.kind != HidOpenError::Kind::NotFound) {
                problems->push_back({*path, error});
            }
            continue;
        }
        const DeviceIdentityRow& row = slots[static_cast<size_t>(slot)];
        // The device number stays -1 until the numbering below.
        found.push_back({*path, slot, row.kind, row.role, row.usagePage, row.usage, -1});
    }
    probe.FreePaths();

    // Command interfaces get 0, 1, 2... in list order. For the list [command A, notification A,
    // command B], A's two interfaces get 0 and B's gets 1.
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
        // A notification interface takes the number of the first command interface with the same
        // vendor, product, interface number and kind. With no match, it keeps -1.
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

std::string OpenErrorText(const std::string& path, const HidOpenError& error) {
    // The node is the path up to the first '#', or the whole path when there is none.
    const std::string node = path.substr(0, path.find('#'));
    switch (error.kind) {
        case HidOpenError::Kind::NoPermission:
            return fmt::format("no permission for {}: install the udev rule (see README)", node);
        case HidOpenError::Kind::InUse:
            return fmt::format("{} is in use by another program (mousesorvek or mousesorvekctl)", node);
        case HidOpenError::Kind::NotFound:
            return fmt::format("cannot open {}: the device is gone", path);
        // None and Failed share the generic text, with the detail appended when there is one.
        case HidOpenError::Kind::None:
        case HidOpenError::Kind::Failed:
            break;
    }
    return error.detail.empty() ? fmt::format("cannot open {}", path)
                                : fmt::format("cannot open {}: {}", path, error.detail);
}

}  // namespace ctl
