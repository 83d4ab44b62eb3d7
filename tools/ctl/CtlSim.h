#pragma once

#include <iosfwd>

#include "tools/ctl/Ctl.h"

namespace ctl {

inline constexpr const char* kSimUsage =
    "  sim unplug KIND             its device goes away; prints \"unplugged KIND\"\n"
    "  sim plug KIND               it comes back with its memory; prints \"plugged KIND\"\n"
    "  sim press-dpi KIND          its resolution button: the next stage (4 wraps to 0), then the device\n"
    "                              tells the program; prints \"KIND resolution stage N\" (N from 0)\n"
    "  sim read-mem KIND ADDR LEN  LEN bytes (1-4096) of its memory at ADDR, also while unplugged;\n"
    "                              prints them as one line of hex bytes, \"00 01 ff\"\n"
    "  sim read-keys KIND          the key table it was last written (before any write, what it reports):\n"
    "                              one line a slot, \"SLOT HEX6\" (slot from 0, the three bytes)";

// "mousesorvekctl sim unplug|plug|press-dpi|read-mem|read-keys KIND ...": the simulated devices of the
// RUNNING program, played through its instance socket; the tool attaches no device of its own.
int RunSim(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

}  // namespace ctl
