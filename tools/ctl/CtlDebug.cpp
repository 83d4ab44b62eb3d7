/*
 * Dispatches "debug" to its subcommands through a table of name, usage text and handler. The first
 * argument picks the row, and the handler gets the remaining arguments. With no argument, the
 * dispatcher lists every name and usage line and returns kExitUsage without running anything. An
 * unknown name gives one error line and kExitUsage.
 */
#include "tools/ctl/CtlDebug.h"

#include <fmt/format.h>

#include <array>
#include <ostream>
#include <string_view>

#include "tools/ctl/CtlDebugLayout.h"
#include "tools/ctl/CtlDebugMacro.h"
#include "tools/ctl/CtlLightFrames.h"

namespace ctl {
namespace {

struct DebugCommand {
    std::string_view name;
    std::string_view usage;
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

// One row per subcommand; each lives in a file of its own. A plain array: adding a row edits no count.
const DebugCommand kDebugCommands[] = {
    {"macro-encode", kMacroEncodeUsage, &RunMacroEncode},
    {"macro-block", kMacroBlockUsage, &RunMacroBlock},
    {"key-name", kKeyNameUsage, &RunKeyName},
    {"light-frames", kLightFramesUsage, &RunLightFrames},
    {"layout", kLayoutUsage, &RunDebugLayout},
};

}  // namespace

int RunDebug(const CtlOptions& options, const CtlContext&, std::ostream& out, std::ostream& err) {
    if (options.args.empty()) {
        err << "mousesorvekctl: error: debug needs a subcommand:";
        for (const auto& command : kDebugCommands) {
            err << ' ' << command.name;
        }
        err << '\n';
        for (const auto& command : kDebugCommands) {
            err << fmt::format("  debug {} {}\n", command.name, command.usage);
        }
        return kExitUsage;
    }
    for (const auto& command : kDebugCommands) {
        if (command.name == options.args.front()) {
            // Matching is exact and case-sensitive, and the first row with the name wins, so names
            // must stay distinct. The handler gets the arguments after the subcommand: "debug
            // key-name 1 2 3" passes {"1","2","3"}.
            return command.run({options.args.begin() + 1, options.args.end()}, out, err);
        }
    }
    PrintError(err, fmt::format("unknown debug subcommand '{}'", options.args.front()));
    return kExitUsage;
}

}  // namespace ctl
