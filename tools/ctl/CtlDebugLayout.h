#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// "debug layout [--dpi N] [--placeholders] FILE|NAME": builds a layout of the skin folder (a res.xml
// name or a skin-relative file) at the window size of its <Window> and prints the tree, one control a
// line, two spaces of indent per level: class, name ("-" when none), rectangle "x,y,w,h", visible 0/1,
// text id ("-" when the text is not a resource text). --placeholders builds elements the toolkit does
// not know as empty containers named after the element (the program's own controls), instead of failing.
inline constexpr std::string_view kLayoutUsage = "[--dpi N] [--placeholders] FILE|NAME";
int RunDebugLayout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ctl
