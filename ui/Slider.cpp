/*
 * Keeps an integer value inside a range for Progress, and lets Slider move that value by pointer
 * or by key. Every value path ends in Clamp, and Slider's user paths pass through Snap first, so a
 * user value lies on the step grid and inside the range. Pointer events run BeginDrag, DragTo and
 * EndDrag in that order, and dragging_ and dragStartValue_ decide which notification goes out.
 * Keys and accessibility go through SetValueAsUser, while code calls to SetValue only mark the
 * control changed.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "ui/Keys.h"

namespace ui {

int Progress::Clamp(int value) const {
    // An inverted range collapses to min: with min 0 and max -5 the bounds become [0, 0], so every
    // value reads 0.
    return std::clamp(value, min_, std::max(min_, max_));
}

void Progress::SetMinValue(int min) {
    min_ = min;
    // Re-clamps so value_ never lies outside the new range; raising min from 0 to 20 moves a value
    // of 5 to 20.
    value_ = Clamp(value_);
    Changed();
}

void Progress::SetMaxValue(int max) {
    max_ = max;
    value_ = Clamp(value_);
    Changed();
}

void Progress::SetValue(int value) {
    value = Clamp(value);
    // Only a real change marks the control changed, so repeating the same value does nothing.
    if (value != value_) {
        value_ = value;
        Changed();
    }
}

bool Progress::AcceptsImageSlot(std::string_view slot) const {
    return slot == "foreimage" || Label::AcceptsImageSlot(slot);
}

AttrResult Progress::SetAttribute(std::string_view name, std::string_view value) {
    // A non-integer leaves the control untouched and returns BadValue. Attribute order matters:
    // with the default max of 100, a "value" of 150 read before "max" 200 is clamped to 100.
    if (name == "min" || name == "max" || name == "value") {
        auto v = attr::Int(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        if (name == "min") {
            SetMinValue(*v);
        } else if (name == "max") {
            SetMaxValue(*v);
        } else {
            SetValue(*v);
        }
        return AttrResult::Ok;
    }
    if (name == "hor") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        horizontal_ = *v;
        Changed();
        return AttrResult::Ok;
    }
    return Label::SetAttribute(name, value);
}

int Slider::Snap(int value) const {
    const int min = GetMinValue();
    // Rounds to the nearest step counted from min, with halves away from zero: with min 0 and step
    // 5, 37 gives 7.4 and becomes 35, while 38 gives 7.6 and becomes 40.
    const long long steps = std::llround(static_cast<double>(value - min) / step_);
    // Clamps after rounding: with max 10 and step 4, a 10 rounds to 12 and ends at 10, so the
    // maximum is reachable off the grid.
    return Clamp(static_cast<int>(min + steps * step_));
}

void Slider::BeginDrag() {
    dragging_ = true;
    // Remembers the start value so EndDrag reports only a net change; dragging away and back sends
    // no "valuechanged".
    dragStartValue_ = GetValue();
}

void Slider::DragTo(int value) {
    // Without BeginDrag a move is ignored, so stray moves never notify.
    if (!dragging_) {
        return;
    }
    value = Snap(value);
    if (value != GetValue()) {
        SetValue(value);
        SendNotify("movevaluechanged");
    }
}

void Slider::EndDrag() {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    if (GetValue() != dragStartValue_) {
        SendNotify("valuechanged");
    }
}

void Slider::SetValueAsUser(int value) {
    value = Snap(value);
    if (value != GetValue()) {
        SetValue(value);
        SendNotify("valuechanged");
    }
}

int Slider::ValueAt(Point point) const {
    const Rect r = GetPos();
    const int span = IsHorizontal() ? r.w : r.h;
    // A track of 0 or 1 pixel has no positions to tell apart and would divide by zero, so the
    // current value stays.
    if (span <= 1) {
        return GetValue();
    }
    // Vertical sliders grow upwards.
    const double offset = IsHorizontal() ? point.x - r.x : r.Bottom() - 1 - point.y;
    // Positions outside the track clamp to its ends. For example, with width 101 and range 0..100,
    // a point 50 pixels from the left edge gives 50/100 = 0.5, so the value is 50.
    const double fraction = std::clamp(offset / (span - 1), 0.0, 1.0);
    return Snap(GetMinValue() + static_cast<int>(std::lround(fraction * (GetMaxValue() - GetMinValue()))));
}

void Slider::DoEvent(UiEvent& event) {
    const bool usable = IsEnabledInTree() && IsVisibleInTree();
    switch (event.type) {
        case EventType::ButtonDown:
            // A synthesised press counts even off the control, but a real one must land inside it.
            // Focus comes first, then the drag starts, and the press point is itself a drag
            // target, so a click on the track jumps there.
            if (usable && ((event.modifiers & kModSynthesised) != 0 || GetPos().Contains(event.point))) {
                SetFocus();
                BeginDrag();
                DragTo(ValueAt(event.point));
            }
            return;
        // Mouse events return here and never reach Progress::DoEvent.
        case EventType::MouseMove:
            if (dragging_) {
                DragTo(ValueAt(event.point));
            }
            return;
        case EventType::ButtonUp:
            if (dragging_) {
                // The release point is applied before the drag ends, so it counts toward the
                // "valuechanged" comparison.
                DragTo(ValueAt(event.point));
                EndDrag();
            }
            return;
        case EventType::KillFocus:
            EndDrag();  // a drag cut short by a focus change still reports where it ended
            break;
        case EventType::KeyDown:
            // During a drag, keys fall through to Progress::DoEvent; keys handled here return, so
            // the base never sees them.
            if (usable && !dragging_) {
                const int v = GetValue();
                switch (event.key) {
                    case kKeyLeft:
                    case kKeyDown:
                        SetValueAsUser(v - step_);
                        return;
                    case kKeyRight:
                    case kKeyUp:
                        SetValueAsUser(v + step_);
                        return;
                    case kKeyPageUp:
                    case kKeyPageDown: {
                        // A tenth of the range, at least a step; snapped like every user value.
                        const int page = std::max(step_, (GetMaxValue() - GetMinValue()) / 10);
                        SetValueAsUser(v + (event.key == kKeyPageUp ? page : -page));
                        return;
                    }
                    case kKeyHome:
                        SetValueAsUser(GetMinValue());
                        return;
                    case kKeyEnd:
                        SetValueAsUser(GetMaxValue());
                        return;
                    default:
                        break;
                }
            }
            break;
        default:
            break;
    }
    Progress::DoEvent(event);
}

bool Slider::AcceptsImageSlot(std::string_view slot) const {
    return slot == "thumbimage" || slot == "thumbhotimage" || slot == "thumbpushedimage" ||
           Progress::AcceptsImageSlot(slot);
}

AttrResult Slider::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "step") {
        auto v = attr::Int(value);
        // Zero or negative steps are refused with BadValue here, rather than raised to 1 as
        // SetStep would do.
        if (!v || *v < 1) {
            return AttrResult::BadValue;
        }
        SetStep(*v);
        return AttrResult::Ok;
    }
    if (name == "thumbsize") {
        auto size = attr::SizeOf(value);
        if (!size) {
            return AttrResult::BadValue;
        }
        thumbSize_ = *size;
        return AttrResult::Ok;
    }
    return Progress::SetAttribute(name, value);
}

}  // namespace ui
