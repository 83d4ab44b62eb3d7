#pragma once

#include <iosfwd>

#include "tools/ctl/Ctl.h"

namespace ctl {

// "mousesorvekctl update check|download ...": the update client on its own.
int RunUpdate(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

}  // namespace ctl
