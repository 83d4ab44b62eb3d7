/*
 * Holds the fixed table of commands that have subcommands of their own, and looks them up by name.
 * CommandGroups builds the table once as a function-local static array. The span it returns and
 * the pointers FindCommandGroup hands out therefore stay valid for the whole run. The help text
 * and the top-level argument parser both read this same table.
 */
#include "tools/ctl/CtlGroups.h"

#include <array>

#include "tools/ctl/CtlDebug.h"
#include "tools/ctl/CtlProfile.h"
#include "tools/ctl/CtlSim.h"
#include "tools/ctl/CtlUi.h"
#include "tools/ctl/CtlUpdate.h"

namespace ctl {

// The row order is the order in which UsageText lists the groups in the help.
std::span<const CommandGroup> CommandGroups() {
    // One row per group; each group lives in its own file.
    static const std::array groups = {
        CommandGroup{"debug", "run the program's computations on their own (debug SUBCOMMAND ...)",
                     &RunDebug},
        CommandGroup{"profile", "change the profiles of the user folder (profile list|add|... --kind KIND)",
                     &RunProfile},
        CommandGroup{"update", "ask the update service, fetch update files (update check|download ...)",
                     &RunUpdate},
        CommandGroup{"sim",
                     "play the running program's simulated devices (sim "
                     "unplug|plug|press-dpi|press-key|press-mode|device-change|read-mem|read-keys|read-area)",
                     &RunSim},
        CommandGroup{"ui", "look at the running program's windows (ui tree)", &RunUi},
    };
    return groups;
}

// Linear search by exact, case-sensitive name. It returns nullptr when no row matches, and
// ParseCtlArgs treats that as "not a group".
const CommandGroup* FindCommandGroup(std::string_view name) {
    for (const auto& group : CommandGroups()) {
        if (group.name == name) {
            return &group;
        }
    }
    return nullptr;
}

}  // namespace ctl
