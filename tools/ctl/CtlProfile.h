#pragma once

#include <iosfwd>

#include "tools/ctl/Ctl.h"

namespace ctl {

// "mousesorvekctl profile list|add|copy|rename|delete|select|import|export|reset --kind KIND": the
// profile store of the user folder, as the profile panel changes it.
int RunProfile(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err);

}  // namespace ctl
