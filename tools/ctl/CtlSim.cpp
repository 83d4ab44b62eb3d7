/*
 * Runs the sim command group, which touches no device itself but turns its arguments into a
 * request for the running program. RunSim checks the verb and its argument count against the
 * shared verb table and requires exactly one device kind. It converts the numeric and hex
 * arguments of the verbs that carry them, then sends the request through AskRunningProgram. The
 * reply is printed as one line, except for read-keys, whose packed slots are split one per line.
 */
#include "tools/ctl/CtlSim.h"

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimBus.h"
#include "sim/SimRequest.h"
#include "tools/ctl/CtlRunning.h"

namespace ctl {

int RunSim(const CtlOptions& options, const CtlContext&, std::ostream& out, std::ostream& err) {
    const auto& args = options.args;
    if (args.empty()) {
        return PrintUsageError(
            err,
            "sim needs a subcommand: unplug, plug, press-dpi, read-mem, read-keys, read-area, press-key, "
            "press-mode or device-change",
            kSimUsage);
    }
    const sim::SimVerb* verb = sim::FindSimVerb(args[0]);
    if (verb == nullptr) {
        return PrintUsageError(err, fmt::format("unknown sim subcommand '{}'", args[0]), kSimUsage);
    }
    // args[0] is the verb itself, so a verb taking n arguments needs n + 1 words.
    if (args.size() != verb->argumentCount + 1) {
        return PrintUsageError(err, fmt::format("sim {} takes {}", verb->name, verb->arguments), kSimUsage);
    }
    std::vector<DeviceKind> kinds;
    std::string error;
    // A kinds list that parses but does not hold exactly one kind is refused too; when
    // ParseVirtualKinds left no message, this command supplies its own.
    if (!sim::ParseVirtualKinds(args[1], kinds, error) || kinds.size() != 1) {
        return PrintUsageError(
            err, error.empty() ? fmt::format("'{}' is not one device kind", args[1]) : error, kSimUsage);
    }
    std::vector<std::string> request{sim::kSimRequestName, std::string(verb->name),
                                     DeviceKindName(kinds.front())};
    if (verb->name == "read-mem") {
        // Address and length are sent as plain decimal, so "0x10" reaches the program as "16".
        // Only the 32-bit limit is checked here.
        for (const auto& [text, what] : {std::pair{args[2], "address"}, std::pair{args[3], "length"}}) {
            const auto number = ParseNumber(text, 0xFFFFFFFFu);
            if (!number) {
                PrintError(err, fmt::format("bad {} '{}': give a decimal or 0x-hex number", what, text));
                return kExitUsage;
            }
            request.push_back(std::to_string(*number));
        }
    }

    if (verb->name == "press-key") {
        const auto position = ParseNumber(args[2], 0xFFFFFFFFu);
        if (!position) {
            PrintError(err, fmt::format("bad position '{}': give a number from 0 to 125", args[2]));
            return kExitUsage;
        }
        // The position is forwarded as decimal, whatever form was typed.
        request.push_back(std::to_string(*position));
    }
    if (verb->name == "device-change") {
        const auto address = ParseNumber(args[2], 0xFFFFFFFFu);
        std::string error;
        const auto bytes = ParseHexBytes(args[3], error);
        // When both are bad, the address error is the one reported.
        if (!address || !bytes || bytes->empty()) {
            PrintError(err, !address
                                ? fmt::format("bad address '{}': give a decimal or 0x-hex number", args[2])
                                : fmt::format("bad bytes '{}': {}", args[3],
                                              error.empty() ? "give at least one hex byte" : error));
            return kExitUsage;
        }
        request.push_back(std::to_string(*address));
        std::string hex;
        // The bytes are re-encoded as lower-case, two-digit hex, so "0A0B" is sent as "0a0b".
        for (uint8_t byte : *bytes) {
            hex += fmt::format("{:02x}", byte);
        }
        request.push_back(hex);
    }
    if (verb->name == "read-area") {
        // Only the two names in kSimAreas are accepted; the area is forwarded as typed.
        if (args[2] != sim::kSimAreas[0] && args[2] != sim::kSimAreas[1]) {
            return PrintUsageError(err, fmt::format("unknown area '{}': give macro or recoil", args[2]),
                                   kSimUsage);
        }
        request.push_back(args[2]);
    }

    const auto reply = AskRunningProgram(request, err);
    if (!reply) {
        return kExitDevice;
    }
    if (verb->name == "read-keys") {
        // One slot a line, numbered from 0.
        size_t slot = 0;
        // The reply packs each slot as six characters plus one separator, so slot n starts at 7n.
        // For example, "aabbcc ddeeff" prints "0 aabbcc" and "1 ddeeff".
        for (size_t at = 0; at < reply->size(); at += 7) {
            out << slot++ << ' ' << reply->substr(at, 6) << '\n';
        }
        return kExitOk;
    }
    out << *reply << '\n';
    return kExitOk;
}

}  // namespace ctl
