#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ctl {

// Sends one request to the running program over its instance socket and returns the text after "ok "
// of its answer; with `list`, the answer's lines go there. Nothing, with one line on err, when no program
// runs, it does not answer, or it answers "error TEXT".
std::optional<std::string> AskRunningProgram(const std::vector<std::string>& request, std::ostream& err,
                                             std::vector<std::string>* list = nullptr);

}  // namespace ctl
