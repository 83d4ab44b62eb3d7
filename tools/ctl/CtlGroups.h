#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

#include "tools/ctl/Ctl.h"

namespace ctl {

// A command with subcommands of its own ("update check", "debug key-name"): everything after its name
// that is not a global option (--virtual, --trace, --device) is handed to it as it stands.
struct CommandGroup {
    std::string_view name;
    std::string_view summary;  // one line for --help
    int (*run)(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);
};

std::span<const CommandGroup> CommandGroups();
const CommandGroup* FindCommandGroup(std::string_view name);

}  // namespace ctl
