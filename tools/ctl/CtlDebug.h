#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/ctl/Ctl.h"

namespace ctl {

// "mousesorvekctl debug SUBCOMMAND ...": the program's computations run on their own, for support and
// for checking them against expected figures.
int RunDebug(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

}  // namespace ctl
