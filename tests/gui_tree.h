#pragma once

// The program's windows as "mousesorvekctl ui tree" prints them, for the GUI tests to find controls by
// name and click them where they are on the screen.

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace guitest {

// A rectangle in screen pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    std::pair<int, int> Centre() const { return {x + w / 2, y + h / 2}; }
    bool Inside(const ScreenRect& outer) const {
        return w > 0 && h > 0 && x >= outer.x && y >= outer.y && x + w <= outer.x + outer.w &&
               y + h <= outer.y + outer.h;
    }
};

// One control of a window (a menu item, a drop-down row).
struct UiControl {
    std::string window;  // its window's class: MainWnd, AboutWnd, Menu, ComboDropDown, ...
    int depth = 0;
    std::string cls;
    std::string name;  // "-" for none
    ScreenRect rect;
    bool visible = false;
    bool enabled = false;
    std::string text;
};

struct UiWindow {
    std::string cls;
    ScreenRect rect;
    std::vector<UiControl> controls;
};

inline bool ParseScreenRect(const std::string& text, ScreenRect& rect) {
    char end = 0;
    return std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &rect.x, &rect.y, &rect.w, &rect.h, &end) == 4;
}

// The windows of a "ui tree" answer; a line that is neither a window nor a control ends the parse with
// what came before it (empty for no answer).
inline std::vector<UiWindow> ParseUiTree(const std::string& out) {
    std::vector<UiWindow> windows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string first;
        std::string cls;
        std::string rect;
        fields >> first >> cls;
        if (first == "window") {
            UiWindow window{cls, {}, {}};
            fields >> rect;
            if (!ParseScreenRect(rect, window.rect)) {
                break;
            }
            windows.push_back(window);
            continue;
        }
        UiControl control;
        int visible = -1;
        int enabled = -1;
        fields >> control.name >> rect >> visible >> enabled;
        if (windows.empty() || !fields || first.empty() ||
            first.find_first_not_of("0123456789") != first.npos || !ParseScreenRect(rect, control.rect)) {
            break;
        }
        control.window = windows.back().cls;
        control.depth = std::stoi(first);
        control.cls = cls;
        control.visible = visible == 1;
        control.enabled = enabled == 1;
        if (fields.peek() == ' ') {
            fields.get();
            std::getline(fields, control.text);
        }
        windows.back().controls.push_back(control);
    }
    return windows;
}

// The control of that name, in a window of class `window` where one is given: a shown one before one that
// is not, else the first in tree order.
inline std::optional<UiControl> FindControl(const std::vector<UiWindow>& windows, const std::string& name,
                                            const std::string& window = "") {
    std::optional<UiControl> found;
    for (const UiWindow& w : windows) {
        for (const UiControl& control : w.controls) {
            if (control.name == name && (window.empty() || w.cls == window) && (!found || !found->visible)) {
                found = control;
            }
        }
    }
    return found;
}

inline const UiWindow* FindWindow(const std::vector<UiWindow>& windows, const std::string& cls) {
    for (const UiWindow& w : windows) {
        if (w.cls == cls) {
            return &w;
        }
    }
    return nullptr;
}

}  // namespace guitest
