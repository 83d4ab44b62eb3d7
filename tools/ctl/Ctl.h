#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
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

// Every error of the tool is one line in this form on stderr.
void PrintError(std::ostream& err, std::string_view message);
// An error followed by a group's usage lines; returns kExitUsage.
int PrintUsageError(std::ostream& err, std::string_view message, std::string_view usage);

// Runs one parsed command against the bus. Arguments are checked before anything is sent.
int RunCommand(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

// The whole program: parses the arguments and the environment, sets up the trace and the bus, runs.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ctl
