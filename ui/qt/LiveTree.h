#pragma once

#include <string>
#include <vector>

namespace ui::qt {

class QtDesktop;

// The lines of "ui tree": each shown window of the desktop (mapped and not minimised) with its control
// tree, in the order the windows were presented, a window's open combo drop-down right after it; then the
// open popup menu and its open submenus. Rectangles are screen pixels as shown now.
std::vector<std::string> DescribeShownWindows(const QtDesktop& desktop);

}  // namespace ui::qt
