/*
 * Keeps a process-wide image size query behind a mutex and implements three buttons that hold
 * extra images for the renderer. CHandImgSelectButtonUI asks the query for its image's size, keeps
 * a source window as large as the control, and while dragged moves that window with PanAxis and
 * rebuilds the file and source description drawn over its state image. Both hand buttons turn
 * mouse enter and leave into hot state and "msenter"/"msleave" notifications without passing them
 * to Button.
 */
#include "panels/ImageButtons.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "ui/Attributes.h"
#include "ui/PaintManager.h"

namespace panels {
namespace {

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
    // A negative delta moves the window towards the far edge, capped at extent - high. E.g. extent
    // 300, window 0-100, delta -50 gives 50-150; delta -250 from there is capped at 150, giving
    // 200-300.
    if (delta < 0 && high < extent) {
        const int grow = std::min(-delta, extent - high);
        low += grow;
        high += grow;
    } else if (delta > 0 && low > 0) {
        // A positive delta moves it back, stopping at 0: window 50-150 with delta 80 gives 0-100.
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

void SetImageSizeQuery(ImageSizeQuery query) {
    std::lock_guard lock(Holder().mutex);
    Holder().query = std::move(query);
}

std::optional<ui::Size> QueryImageSize(std::string_view image) {
    ImageSizeQuery query;
    {
        std::lock_guard lock(Holder().mutex);
        // The query is copied under the lock and called outside it, so a slow query does not hold
        // the mutex and a query that calls SetImageSizeQuery does not deadlock.
        query = Holder().query;
    }
    // Without a query every image has no size.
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
    // Enter and leave stop here and never reach Button; a disabled button ignores them.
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

// Builds file='name' source='left,top,right,bottom' from the current window.
void CHandImgSelectButtonUI::Describe() {
    description_ = "file='" + imageName_ + "' source='" + std::to_string(window_.left) + "," +
                   std::to_string(window_.top) + "," + std::to_string(window_.right) + "," +
                   std::to_string(window_.bottom) + "'";
}

void CHandImgSelectButtonUI::SetHandImage(std::string name) {
    imageName_ = std::move(name);
    // An image of unknown size counts as 0x0, which leaves the description as the plain name.
    imageSize_ = panels::QueryImageSize(imageName_).value_or(ui::Size{});
    // The window is as large as the control (its layout size until it has been laid out).
    const int width = GetFixedWidth() > 0 ? GetFixedWidth() : GetPos().w;
    const int height = GetFixedHeight() > 0 ? GetFixedHeight() : GetPos().h;
    window_ = {0, 0, width, height};
    // Only an image larger than the control in some direction gets a source rectangle; e.g. a
    // 300x200 image on an 80x80 control shows source 0,0,80,80.
    if (imageSize_.cx > width || imageSize_.cy > height) {
        Describe();
    } else {
        description_ = imageName_;
    }
    Changed();
}

void CHandImgSelectButtonUI::PanTo(ui::Point point) {
    // Deltas run from the last pointer position, so each move pans by the step since the previous
    // one.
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
        // Only these 14 names are kept here; any other cursor value goes to Button.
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
    // Presses need a control enabled and visible in the tree; enter and leave below check only
    // enabled.
    const bool enabled = IsEnabledInTree() && IsVisibleInTree();
    switch (event.type) {
        case ui::EventType::ButtonDown:
        case ui::EventType::DoubleClick:
            if (enabled && Inside(event)) {
                // captured_ drives the pushed look until release; dragging_ lets pointer moves
                // pan.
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
            // dragging_ is cleared on every release, captured or not.
            dragging_ = false;
            return;
        case ui::EventType::MouseMove:
            if (dragging_) {
                PanTo(event.point);
            }
            if (captured_) {
                // While captured, the pushed look follows whether the pointer is over the control.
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
    // The image is only stored, without Changed, and is read through GetRedioImage.
    if (name == "redioimage") {
        redioImage_ = std::string(value);
        return ui::AttrResult::Ok;
    }
    return Button::SetAttribute(name, value);
}
