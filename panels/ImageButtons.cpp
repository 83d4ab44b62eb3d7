#include "panels/ImageButtons.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "panels/KeyButtons.h"
#include "ui/Attributes.h"
#include "ui/PaintManager.h"

namespace panels {
namespace {

std::optional<ui::Edges> EdgeList(std::string_view text) {
    auto values = ui::attr::IntList(text);
    if (!values || values->size() != 4) {
        return std::nullopt;
    }
    return ui::Edges{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

struct QueryHolder {
    std::mutex mutex;
    ImageSizeQuery query;
};

QueryHolder& Holder() {
    static QueryHolder holder;
    return holder;
}

// Panning along one axis: the window follows the pointer and never leaves the image.
void PanAxis(int& low, int& high, int extent, int delta) {
    if (delta < 0 && high < extent) {
        const int grow = std::min(-delta, extent - high);
        low += grow;
        high += grow;
    } else if (delta > 0 && low > 0) {
        if (delta < low) {
            low -= delta;
            high -= delta;
        } else {
            high -= low;
            low = 0;
        }
    }
}

}  // namespace

std::optional<ImageDescription> ParseImageDescription(std::string_view text) {
    ImageDescription d;
    if (text.find('=') == std::string_view::npos) {
        d.file = std::string(text);
        return d;
    }
    auto list = ui::attr::ParseList(text);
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
            auto mask = HexColor(value);
            if (!mask) {
                return std::nullopt;
            }
            d.mask = *mask;
        } else if (key == "fade") {
            auto fade = ui::attr::Int(value);
            if (!fade || *fade < 0 || *fade > 255) {
                return std::nullopt;
            }
            d.fade = *fade;
        } else if (key == "hole" || key == "xtiled" || key == "ytiled" || key == "hsl") {
            const bool on = value == "true";
            (key == "hole" ? d.hole : key == "xtiled" ? d.xtiled : key == "ytiled" ? d.ytiled : d.hsl) = on;
        } else {
            return std::nullopt;
        }
    }
    return d;
}

ui::Rect OverlayDestRect(const ui::Rect& control, const std::optional<ui::Edges>& dest, int dpi) {
    if (!dest) {
        return control;
    }
    const ui::Edges d = ui::ScaleForDpi(*dest, dpi);
    const int left = control.x + d.left;
    const int top = control.y + d.top;
    const int right = std::min(control.x + d.right, control.Right());
    const int bottom = std::min(control.y + d.bottom, control.Bottom());
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

void SetImageSizeQuery(ImageSizeQuery query) {
    std::lock_guard lock(Holder().mutex);
    Holder().query = std::move(query);
}

std::optional<ui::Size> QueryImageSize(std::string_view image) {
    ImageSizeQuery query;
    {
        std::lock_guard lock(Holder().mutex);
        query = Holder().query;
    }
    return query ? query(image) : std::nullopt;
}

}  // namespace panels

void CHandImgButtonUI::SetHandImage(std::string description) {
    handImage_ = std::move(description);
    Changed();
}

ui::AttrResult CHandImgButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "handimage") {
        SetHandImage(std::string(value));
        return ui::AttrResult::Ok;
    }
    return Button::SetAttribute(name, value);
}

void CHandImgButtonUI::DoEvent(ui::UiEvent& event) {
    const bool enabled = IsEnabledInTree();
    if (event.type == ui::EventType::MouseEnter || event.type == ui::EventType::MouseLeave) {
        if (enabled) {
            const bool enter = event.type == ui::EventType::MouseEnter;
            SetHot(enter);
            SendNotify(enter ? "msenter" : "msleave");
        }
        return;
    }
    Button::DoEvent(event);
}

void CHandImgSelectButtonUI::Describe() {
    description_ = "file='" + imageName_ + "' source='" + std::to_string(window_.left) + "," +
                   std::to_string(window_.top) + "," + std::to_string(window_.right) + "," +
                   std::to_string(window_.bottom) + "'";
}

void CHandImgSelectButtonUI::SetHandImage(std::string name) {
    imageName_ = std::move(name);
    imageSize_ = panels::QueryImageSize(imageName_).value_or(ui::Size{});
    // The window is as large as the control (its layout size until it has been laid out).
    const int width = GetFixedWidth() > 0 ? GetFixedWidth() : GetPos().w;
    const int height = GetFixedHeight() > 0 ? GetFixedHeight() : GetPos().h;
    window_ = {0, 0, width, height};
    if (imageSize_.cx > width || imageSize_.cy > height) {
        Describe();
    } else {
        description_ = imageName_;
    }
    Changed();
}

void CHandImgSelectButtonUI::PanTo(ui::Point point) {
    panels::PanAxis(window_.left, window_.right, imageSize_.cx, point.x - last_.x);
    panels::PanAxis(window_.top, window_.bottom, imageSize_.cy, point.y - last_.y);
    last_ = point;
    Describe();
    Changed();
}

ui::AttrResult CHandImgSelectButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "handimage") {
        SetHandImage(std::string(value));
        return ui::AttrResult::Ok;
    }
    if (name == "cursor") {
        static constexpr std::array<std::string_view, 14> kCursors = {
            "arrow",    "ibeam",    "wait",   "cross",  "uparrow", "size", "icon",
            "sizenwse", "sizenesw", "sizewe", "sizens", "sizeall", "no",   "hand"};
        if (std::find(kCursors.begin(), kCursors.end(), value) != kCursors.end()) {
            cursor_ = std::string(value);
            return ui::AttrResult::Ok;
        }
    }
    return Button::SetAttribute(name, value);
}

void CHandImgSelectButtonUI::DoEvent(ui::UiEvent& event) {
    const bool enabled = IsEnabledInTree() && IsVisibleInTree();
    switch (event.type) {
        case ui::EventType::ButtonDown:
        case ui::EventType::DoubleClick:
            if (enabled && Inside(event)) {
                captured_ = true;
                SetPushed(true);
                last_ = event.point;
                dragging_ = true;
                Invalidate();
            }
            return;
        case ui::EventType::ButtonUp:
            if (captured_) {
                captured_ = false;
                SetPushed(false);
                Invalidate();
            }
            dragging_ = false;
            return;
        case ui::EventType::MouseMove:
            if (dragging_) {
                PanTo(event.point);
            }
            if (captured_) {
                SetPushed(Inside(event));
            }
            Invalidate();
            return;
        case ui::EventType::MouseEnter:
        case ui::EventType::MouseLeave:
            if (IsEnabledInTree()) {
                const bool enter = event.type == ui::EventType::MouseEnter;
                SetHot(enter);
                SendNotify(enter ? "msenter" : "msleave");
            }
            return;
        default:
            Button::DoEvent(event);
    }
}

ui::AttrResult CRedioMacroButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "redioimage") {
        redioImage_ = std::string(value);
        return ui::AttrResult::Ok;
    }
    return Button::SetAttribute(name, value);
}
