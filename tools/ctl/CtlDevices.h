#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceIdentity.h"
#include "device/HidBus.h"

namespace ctl {

// A supported interface as the program would claim it: the slot it takes in the working copy of the
// identity table, with that row's kind, role and usage.
struct SupportedInterface {
    std::string path;
    int slot = -1;
    DeviceKind kind = DeviceKind::None;
    ChannelRole role = ChannelRole::Command;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    int device = -1;  // number of the device (its command interface) in list order
};

// The identity rows to match: the shipped table, or, with simulated devices attached, a copy that
// carries their test identities.
std::vector<DeviceIdentityRow> IdentityRows(bool simulated);

// A supported interface that could not be probed, and why.
struct OpenProblem {
    std::string path;
    HidOpenError error;
};

// Every supported interface on the bus in enumeration order; devices are numbered by their command
// interfaces in that order, and a notification interface takes the number of the command interface
// with the same vendor, product and interface number. Candidates whose probe could not open them (no
// permission, ...) go to `problems` when given.
std::vector<SupportedInterface> FindSupportedInterfaces(const std::shared_ptr<IHidBus>& bus, bool simulated,
                                                        std::vector<OpenProblem>* problems = nullptr);

// The one line the user sees for a failed open of `path`: "no permission for NODE: install the udev rule
// (see README)", "NODE is in use by another program (mousesorvek or mousesorvekctl)", ...
std::string OpenErrorText(const std::string& path, const HidOpenError& error);

}  // namespace ctl
