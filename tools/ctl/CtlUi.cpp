/*
 * Handles the "ui tree" subcommand. It accepts exactly the single argument "tree", asks the
 * running program for its control-tree lines through AskRunningProgram, and copies each line to
 * out.
 */
#include "tools/ctl/CtlUi.h"

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/ctl/CtlRunning.h"
#include "ui/LiveTree.h"

namespace ctl {

int RunUi(const CtlOptions& options, const CtlContext&, std::ostream& out, std::ostream& err) {
    const auto& args = options.args;
    if (args.empty()) {
        return PrintUsageError(err, "ui needs a subcommand: tree", kUiUsage);
    }
    if (args[0] != "tree") {
        return PrintUsageError(err, fmt::format("unknown ui subcommand '{}'", args[0]), kUiUsage);
    }
    if (args.size() != 1) {
        return PrintUsageError(err, "ui tree takes no arguments", kUiUsage);
    }
    std::vector<std::string> lines;
    // Any failure to get an answer ends with kExitDevice, and nothing is written to out.
    if (!AskRunningProgram({ui::kUiRequestName, "tree"}, err, &lines)) {
        return kExitDevice;
    }
    for (const std::string& line : lines) {
        out << line << '\n';
    }
    return kExitOk;
}

}  // namespace ctl
