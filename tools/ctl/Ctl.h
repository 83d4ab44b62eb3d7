#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "device/HidBus.h"
#include "tools/ctl/CtlOptions.h"

namespace ctl {

inline constexpr int kExitOk = 0;
inline constexpr int kExitDevice = 1;  // no device, or the device refused or did not answer
inline constexpr int kExitUsage = 2;   // bad arguments: nothing was sent

struct CtlContext {
    std::shared_ptr<IHidBus> bus;
    bool simulated = false;
};

// Runs one parsed command against the bus. Arguments are checked before anything is sent.
int RunCommand(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

// The whole program: parses the arguments and the environment, sets up the trace and the bus, runs.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ctl
