#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// "debug macro-encode EVENT_JSON": the event's 4 device bytes as lower-case hex.
inline constexpr std::string_view kMacroEncodeUsage = "EVENT_JSON";
int RunMacroEncode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "debug macro-block FOLDER CAPACITY": the macro block of FOLDER ("macro.config" and the ".mac" files)
// for a macro area of CAPACITY bytes, as lower-case hex; or the result alone when there is no block
// (0: no macros; n > 0: too large).
inline constexpr std::string_view kMacroBlockUsage = "FOLDER CAPACITY";
int RunMacroBlock(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "debug key-name [--kind mouse|keyboard] TYPE P1 P2": the display name of a key code in the saved
// language, as the window shows it, and the text ids it came from, separated by tabs; nothing when the
// code has no name. With --kind, the names that device's page gives (the mouse's key list has names of
// its own) and its macro list; without, the general names and no macros.
inline constexpr std::string_view kKeyNameUsage = "[--kind mouse|keyboard] TYPE P1 P2";
int RunKeyName(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ctl
