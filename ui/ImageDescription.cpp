/*
 * Turns an image description string into an ImageDescription and places an overlay rectangle
 * inside a control. ParseImageDescription treats text without '=' as a bare file name. Otherwise
 * it walks the key/value list and rejects the whole description at the first unknown key or
 * malformed value. OverlayDestRect scales the parsed dest edges for the dpi and clips them to the
 * control.
 */
#include "ui/ImageDescription.h"

#include <algorithm>

#include "ui/Attributes.h"

namespace ui {
namespace {

// Exactly four integers are required, in the order left, top, right, bottom; any other count gives
// nothing.
std::optional<Edges> EdgeList(std::string_view text) {
    auto values = attr::IntList(text);
    if (!values || values->size() != 4) {
        return std::nullopt;
    }
    return Edges{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

}  // namespace

std::optional<ImageDescription> ParseImageDescription(std::string_view text) {
    ImageDescription d;
    // With no '=' anywhere the whole text is the file name, so "bk.png" gives file "bk.png" and
    // every other field keeps its default.
    if (text.find('=') == std::string_view::npos) {
        d.file = std::string(text);
        return d;
    }
    auto list = attr::ParseList(text);
    if (!list) {
        return std::nullopt;
    }
    for (const auto& [key, value] : *list) {
        if (key == "file" || key == "res") {
            d.file = value;
        } else if (key == "restype") {
            d.restype = value;
        } else if (key == "dest" || key == "source" || key == "corner") {
            auto edges = EdgeList(value);
            if (!edges) {
                return std::nullopt;
            }
            if (key == "dest") {
                d.dest = *edges;
            } else if (key == "source") {
                d.source = *edges;
            } else {
                d.corner = *edges;
            }
        } else if (key == "mask") {
            auto mask = attr::HexColor(value);
            if (!mask) {
                return std::nullopt;
            }
            d.mask = *mask;
        } else if (key == "fade") {
            auto fade = attr::Int(value);
            if (!fade || *fade < 0 || *fade > 255) {
                return std::nullopt;
            }
            d.fade = *fade;
        } else if (key == "hole" || key == "xtiled" || key == "ytiled" || key == "hsl") {
            // Any value other than exactly "true" turns the flag off, so "yes" or "1" is not an
            // error but reads as false.
            const bool on = value == "true";
            (key == "hole" ? d.hole : key == "xtiled" ? d.xtiled : key == "ytiled" ? d.ytiled : d.hsl) = on;
        } else {
            return std::nullopt;
        }
    }
    return d;
}

Rect OverlayDestRect(const Rect& control, const std::optional<Edges>& dest, int dpi) {
    if (!dest) {
        return control;
    }
    const Edges d = ScaleForDpi(*dest, dpi);
    const int left = control.x + d.left;
    const int top = control.y + d.top;
    // Example at 96 dpi: control {10,20,100,50} and dest 5,5,200,30 give left 15, top 25, right
    // min(210,110)=110 and bottom min(50,70)=50, so the result is {15,25,95,25}.
    const int right = std::min(control.x + d.right, control.Right());
    const int bottom = std::min(control.y + d.bottom, control.Bottom());
    // The max(0, ...) keeps width and height at zero when dest's right or bottom lies before its
    // left or top.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace ui
