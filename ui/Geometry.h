#pragma once

#include <algorithm>

namespace ui {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle as position and size; the layout hands out only whole pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(Point p) const { return p.x >= x && p.x < Right() && p.y >= y && p.y < Bottom(); }
    bool Intersects(const Rect& o) const {
        return !Empty() && !o.Empty() && x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom();
    }
    Point Center() const { return {x + w / 2, y + h / 2}; }
    bool operator==(const Rect&) const = default;
};

// Margins on the four sides (padding, inset).
struct Edges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Edges&) const = default;
};

// Every size in a layout is written for 96 dpi; this is the one place it becomes pixels. Rounds half away
// from zero so a value and its negation scale symmetrically.
inline int ScaleForDpi(int value, int dpi) {
    const long long scaled = static_cast<long long>(value) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

inline Edges ScaleForDpi(const Edges& e, int dpi) {
    return {ScaleForDpi(e.left, dpi), ScaleForDpi(e.top, dpi), ScaleForDpi(e.right, dpi),
            ScaleForDpi(e.bottom, dpi)};
}

}  // namespace ui
