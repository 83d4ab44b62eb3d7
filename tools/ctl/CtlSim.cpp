#include "tools/ctl/CtlSim.h"

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/SingleInstance.h"
#include "sim/SimBus.h"
#include "sim/SimRequest.h"

namespace ctl {

int RunSim(const CtlOptions& options, const CtlContext&, std::ostream& out, std::ostream& err) {
    const auto& args = options.args;
    if (args.empty()) {
        return PrintUsageError(err, "sim needs a subcommand: unplug, plug, press-dpi or read-mem", kSimUsage);
    }
    const sim::SimVerb* verb = sim::FindSimVerb(args[0]);
    if (verb == nullptr) {
        return PrintUsageError(err, fmt::format("unknown sim subcommand '{}'", args[0]), kSimUsage);
    }
    if (args.size() != verb->argumentCount + 1) {
        return PrintUsageError(err, fmt::format("sim {} takes {}", verb->name, verb->arguments), kSimUsage);
    }
    std::vector<DeviceKind> kinds;
    std::string error;
    if (!sim::ParseVirtualKinds(args[1], kinds, error) || kinds.size() != 1) {
        return PrintUsageError(
            err, error.empty() ? fmt::format("'{}' is not one device kind", args[1]) : error, kSimUsage);
    }
    std::vector<std::string> request{sim::kSimRequestName, std::string(verb->name),
                                     DeviceKindName(kinds.front())};
    if (verb->name == "read-mem") {
        for (const auto& [text, what] : {std::pair{args[2], "address"}, std::pair{args[3], "length"}}) {
            const auto number = ParseNumber(text, 0xFFFFFFFFu);
            if (!number) {
                PrintError(err, fmt::format("bad {} '{}': give a decimal or 0x-hex number", what, text));
                return kExitUsage;
            }
            request.push_back(std::to_string(*number));
        }
    }

    const auto folder = platform::InstanceFolder(&error);
    if (!folder) {
        PrintError(err, fmt::format("cannot find the running program: {}", error));
        return kExitDevice;
    }
    if (!platform::IsInstanceRunning(*folder)) {
        PrintError(err,
                   fmt::format("mousesorvek is not running (no program holds {}/mousesorvek.lock)", *folder));
        return kExitDevice;
    }
    const auto reply = platform::RequestInstanceReply(*folder, request, &error);
    if (!reply) {
        PrintError(err, fmt::format("no answer from the running mousesorvek: {}", error));
        return kExitDevice;
    }
    if (reply->starts_with(sim::kSimReplyOk)) {
        out << reply->substr(sim::kSimReplyOk.size()) << '\n';
        return kExitOk;
    }
    if (reply->starts_with(sim::kSimReplyError)) {
        PrintError(err, reply->substr(sim::kSimReplyError.size()));
    } else {
        PrintError(err, fmt::format("unexpected answer from the running mousesorvek: {}", *reply));
    }
    return kExitDevice;
}

}  // namespace ctl
