#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` in `folder`, on its own: the program is not waited for and leaves
// no child behind when it ends. False when it could not be started (not there, not executable, no folder).
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder);

}  // namespace platform
