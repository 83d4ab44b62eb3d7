#pragma once

#include <iosfwd>

#include "tools/ctl/Ctl.h"

namespace ctl {

inline constexpr const char* kUiUsage =
    "  ui tree                     the live control trees of the running program's shown windows:\n"
    "                              \"window CLASS X,Y,W,H\", then per control\n"
    "                              \"DEPTH CLASS NAME X,Y,W,H VISIBLE ENABLED TEXT\" (screen pixels)";

// "mousesorvekctl ui tree": asks the RUNNING program through its instance socket.
int RunUi(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

}  // namespace ctl
