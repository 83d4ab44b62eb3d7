/*
 * Declares the sim group's entry point and its usage text, which is shown both by RunSim's usage
 * errors and by the tool's main help.
 */
#pragma once

#include <iosfwd>

#include "tools/ctl/Ctl.h"

namespace ctl {

// Verb lines start with two spaces, and continuation lines align under the description column to
// match the help template. The text has no trailing newline because the help template adds one
// after it. It is passed in as a format argument, so braces in it need no doubling.
inline constexpr const char* kSimUsage =
    "  sim unplug KIND             its device goes away; prints \"unplugged KIND\"\n"
    "  sim plug KIND               it comes back with its memory; prints \"plugged KIND\"\n"
    "  sim press-dpi KIND          its resolution button: the next stage (4 wraps to 0), then the device\n"
    "                              tells the program; prints \"KIND resolution stage N\" (N from 0)\n"
    "  sim read-mem KIND ADDR LEN  LEN bytes (1-4096) of its memory at ADDR, also while unplugged;\n"
    "                              prints them as one line of hex bytes, \"00 01 ff\"\n"
    "  sim read-keys KIND          the key table it was last written (before any write, what it reports):\n"
    "                              one line a slot, \"SLOT HEX6\" (slot from 0, the three bytes)\n"
    "  sim press-key KIND POS      a key pressed and released at picture position POS (0-125);\n"
    "                              prints \"KIND key POS\"\n"
    "  sim press-mode KIND         its lighting-mode key: the next mode of its active record, then the\n"
    "                              device tells the program; prints \"KIND mode N\"\n"
    "  sim device-change KIND ADDR HEX\n"
    "                              HEX (\"1602\", two digits a byte) written into its memory at ADDR as its "
    "own\n"
    "                              buttons would, then the device tells the program; prints\n"
    "                              \"KIND changed LEN bytes at ADDR\"\n"
    "  sim read-area KIND AREA     its macro or recoil area from the start up to the highest byte ever\n"
    "                              written, as lower-case hex without spaces on one line (empty: never)";

// "mousesorvekctl sim VERB KIND ...": the simulated devices of the
// RUNNING program, played through its instance socket; the tool attaches no device of its own.
int RunSim(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

}  // namespace ctl
