#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// The program's command line. The system itself takes none; these are for demos, the skin author and
// packagers.
struct ProgramOptions {
    // --virtual KINDS, checked. Handed on through MOUSESORVEK_VIRTUAL_DEVICES, where the device list
    // reads it (the same switch as the variable, which the option overrides).
    std::optional<std::string> virtualKinds;
    bool gallery = false;
    bool version = false;
    bool help = false;
};

// Nothing with `error` set for an unknown option, a missing value or a bad list of kinds.
std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error);
std::string ProgramUsage();

}  // namespace app
