#pragma once

#include <string_view>

// The diagnostics sink. Off unless MOUSESORVEK_DIAG is "stderr" or a file path (or a caller sets a
// target). Each message becomes one line; texts are written exactly as the system defines them.
namespace diag {

bool Enabled();                           // cheap: check before formatting anything
void Write(std::string_view message);     // appends a line feed unless the message ends with one
void ConfigureFromEnvironment();          // reads MOUSESORVEK_DIAG; called once by each program
void SetTarget(std::string_view target);  // "stderr", a file path, or "" to switch off

}  // namespace diag
