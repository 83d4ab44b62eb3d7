#include "tools/ctl/CtlDebug.h"

#include <fmt/format.h>

#include <array>
#include <ostream>
#include <string_view>

namespace ctl {
namespace {

struct DebugCommand {
    std::string_view name;
    std::string_view usage;
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

// One row per subcommand; each lives in a file of its own.
const std::array<DebugCommand, 0> kDebugCommands = {};

}  // namespace

int RunDebug(const CtlOptions& options, const CtlContext&, std::ostream& out, std::ostream& err) {
    if (options.args.empty()) {
        err << "mousesorvekctl: error: debug needs a subcommand:";
        for (const auto& command : kDebugCommands) {
            err << ' ' << command.name;
        }
        err << '\n';
        return kExitUsage;
    }
    for (const auto& command : kDebugCommands) {
        if (command.name == options.args.front()) {
            return command.run({options.args.begin() + 1, options.args.end()}, out, err);
        }
    }
    err << fmt::format("mousesorvekctl: error: unknown debug subcommand '{}'\n", options.args.front());
    return kExitUsage;
}

}  // namespace ctl
