#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

class Control;

// "mousesorvekctl ui tree" asks the running program for the control trees of its shown windows over the
// instance socket: the request "MouseSorvekUi tree", answered with a list of lines.
inline constexpr const char* kUiRequestName = "MouseSorvekUi";

// One control as the tree prints it.
struct TreeEntry {
    int depth = 0;
    std::string_view cls;
    std::string_view name;
    Rect rect;  // screen pixels
    bool visible = true;
    bool enabled = true;
    std::string_view text;
};

// "window CLASS X,Y,W,H"
std::string FormatTreeWindow(std::string_view cls, const Rect& screen);
// "DEPTH CLASS NAME X,Y,W,H VISIBLE ENABLED TEXT": NAME "-" when empty; TEXT the rest of the line, its
// line breaks as spaces.
std::string FormatTreeEntry(const TreeEntry& entry);

// A line for root and for every control under it, depth first, with the rectangle the layout gave it
// moved by `origin` (where the window's client area is on the screen). VISIBLE and ENABLED are the
// control's state together with its parents'. A combo's rows are left out: they show in its drop-down.
void DescribeControls(const Control& root, Point origin, std::vector<std::string>& lines);

}  // namespace ui
