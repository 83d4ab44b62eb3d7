/*
 * A colour picker made of a hue-saturation field above a value bar, plus the RGB/HSV conversions
 * it uses. The control keeps both an ARGB colour and an HSV selection, and Select and
 * SetSelectColor keep the two in step. A mouse drag sends "movecolorchanged" as the colour moves,
 * then one "colorchanged" when it ends on a colour other than the start. Keys send "colorchanged"
 * at once. NativeHost stores a native handle and calls Changed when the handle or its position
 * changes.
 */
#include "ui/ColorPalette.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "ui/PaintManager.h"

namespace ui {

namespace {

// Coarse key steps; with Shift every key moves by 1 instead.
constexpr int kHueStep = 5;
constexpr int kSaturationStep = 8;
constexpr int kValueStep = 16;

// Maps a pixel offset within a span onto 0..1, clamping points outside; a span of 0 or 1 gives 0.
// Example: offset 50 in a span of 101 gives 0.5.
double Fraction(int offset, int span) {
    return span > 1 ? std::clamp(static_cast<double>(offset) / (span - 1), 0.0, 1.0) : 0.0;
}

}  // namespace

// Alpha is dropped: 0x80336699 gives "#336699".
std::string RgbText(uint32_t argb) {
    return fmt::format("#{:06X}", argb & 0xFFFFFF);
}

std::optional<uint32_t> ParseRgbText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (text.front() == '#') {
        text.remove_prefix(1);
    }
    // Every character is checked to be a hex digit before from_chars runs, so six digits always
    // parse in full; the result is made opaque.
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c); })) {
        return std::nullopt;
    }
    uint32_t rgb = 0;
    std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
    return 0xFF000000 | rgb;
}

// Saturation and value use 0..255 and hue 0..359. Example: 0xFF0080FF gives saturation 255, value
// 255 and hue lround(60*(0-128)/255+240) = 210.
Hsv ToHsv(uint32_t argb) {
    const int r = static_cast<int>((argb >> 16) & 0xFF);
    const int g = static_cast<int>((argb >> 8) & 0xFF);
    const int b = static_cast<int>(argb & 0xFF);
    const int max = std::max({r, g, b});
    const int delta = max - std::min({r, g, b});
    Hsv hsv{0, max == 0 ? 0 : static_cast<int>(std::lround(255.0 * delta / max)), max};
    // A grey (delta 0) keeps hue 0; black also has saturation 0.
    if (delta == 0) {
        return hsv;
    }
    double h = 0;
    if (max == r) {
        h = 60.0 * (g - b) / delta;
    } else if (max == g) {
        h = 60.0 * (b - r) / delta + 120;
    } else {
        h = 60.0 * (r - g) / delta + 240;
    }
    // Adding 360 brings negative hues from the red sector into range, so -30 becomes 330.
    hsv.hue = (static_cast<int>(std::lround(h)) + 360) % 360;
    return hsv;
}

// Sector conversion: chroma c = v*s, second component x, and the minimum m added to all three.
// Example: hue 210 at full saturation and value gives h=3.5, c=1, x=0.5, so g=0.5 and b=1. The
// result is 0xFF0080FF.
uint32_t FromHsv(const Hsv& hsv) {
    const double v = hsv.value / 255.0;
    const double s = hsv.saturation / 255.0;
    const double h = (hsv.hue % 360) / 60.0;
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    const double m = v - c;
    const auto byte = [m](double part) { return static_cast<uint32_t>(std::lround((part + m) * 255)); };
    return 0xFF000000 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void ColorPalette::SetSelectColor(uint32_t argb) {
    // Skips an unchanged colour, so setting the same ARGB again keeps the HSV selection as it is.
    if (argb == color_) {
        return;
    }
    color_ = argb;
    const Hsv hsv = ToHsv(argb);
    // A grey has no hue and black no saturation: the selection stays where it was on those axes.
    hsv_.value = hsv.value;
    if (hsv.value != 0) {
        hsv_.saturation = hsv.saturation;
        if (hsv.saturation != 0) {
            hsv_.hue = hsv.hue;
        }
    }
    Changed();
}

void ColorPalette::PickColor(uint32_t argb) {
    // A pick as if by the user: ignored while disabled or unchanged, otherwise applied and then
    // always notified, unlike SetSelectColor.
    if (!IsEnabledInTree() || argb == color_) {
        return;
    }
    SetSelectColor(argb);
    SendNotify("colorchanged", argb);
}

void ColorPalette::Select(const Hsv& hsv, const char* notification) {
    // Compares HSV, not colour. Moving the hue of a black selection changes hsv_ and calls Changed
    // but yields the same ARGB, so nothing is sent. A null notification also updates silently.
    if (hsv == hsv_) {
        return;
    }
    hsv_ = hsv;
    const uint32_t argb = FromHsv(hsv);
    const bool changed = argb != color_;
    color_ = argb;
    Changed();
    if (changed && notification != nullptr) {
        SendNotify(notification, argb);
    }
}

Rect ColorPalette::BarRect() const {
    const Rect r = GetPos();
    // The bar sits at the bottom, 12 high unless "barheight" gives a height, scaled and capped at
    // the control's height.
    const int bar = std::min(Scale(barHeight_ > 0 ? barHeight_ : 12), r.h);
    return {r.x, r.Bottom() - bar, r.w, bar};
}

Rect ColorPalette::FieldRect() const {
    const Rect r = GetPos();
    const int room = std::max(0, r.h - BarRect().h - Scale(kGap));
    // The field takes the room above the bar less the gap, or the scaled "palletheight" when set
    // and smaller.
    const int field = paletteHeight_ > 0 ? std::min(Scale(paletteHeight_), room) : room;
    return {r.x, r.y, r.w, field};
}

Hsv ColorPalette::FieldAt(Point point) const {
    const Rect f = FieldRect();
    // Hue runs left to right over 0..359 and saturation top to bottom over 255..0, while value is
    // kept. Example: the leftmost column gives hue 0 and the bottom row saturation 0.
    const int hue = static_cast<int>(std::lround(Fraction(point.x - f.x, f.w) * 359));
    const int saturation = static_cast<int>(std::lround((1 - Fraction(point.y - f.y, f.h)) * 255));
    return {hue, saturation, hsv_.value};
}

Hsv ColorPalette::BarAt(Point point) const {
    const Rect b = BarRect();
    // Only value changes: the left edge gives 0 and the right edge 255.
    return {hsv_.hue, hsv_.saturation, static_cast<int>(std::lround(Fraction(point.x - b.x, b.w) * 255))};
}

void ColorPalette::Key(int key, uint32_t modifiers) {
    const bool fine = (modifiers & kModShift) != 0;
    Hsv next = hsv_;
    switch (key) {
        case kKeyLeft:
        case kKeyRight: {
            const int step = (fine ? 1 : kHueStep) * (key == kKeyLeft ? -1 : 1);
            // Hue wraps, so Left from 2 with step 5 gives 357.
            next.hue = (next.hue + step + 360) % 360;
            break;
        }
        case kKeyUp:
        case kKeyDown:
            next.saturation += (fine ? 1 : kSaturationStep) * (key == kKeyUp ? 1 : -1);
            break;
        case kKeyPageUp:
        case kKeyPageDown:
            next.value += (fine ? 1 : kValueStep) * (key == kKeyPageUp ? 1 : -1);
            break;
        case kKeyHome:
            next.value = 255;
            break;
        case kKeyEnd:
            next.value = 0;
            break;
        default:
            return;
    }
    // Saturation and value clamp instead of wrapping.
    next.saturation = std::clamp(next.saturation, 0, 255);
    next.value = std::clamp(next.value, 0, 255);
    Select(next, "colorchanged");
}

void ColorPalette::DoEvent(UiEvent& event) {
    const bool usable = IsEnabledInTree() && IsVisibleInTree();
    switch (event.type) {
        case EventType::ButtonDown:
            if (!usable) {
                break;
            }
            // Focus is taken even when the press falls outside both areas and starts no drag.
            SetFocus();
            if (FieldRect().Contains(event.point)) {
                drag_ = Drag::Field;
            } else if (BarRect().Contains(event.point)) {
                drag_ = Drag::Bar;
            } else {
                return;
            }
            // Kept so the end of the drag can tell whether a "colorchanged" is due.
            dragStartColor_ = color_;
            Select(drag_ == Drag::Field ? FieldAt(event.point) : BarAt(event.point), "movecolorchanged");
            return;
        case EventType::MouseMove:
            if (drag_ != Drag::None) {
                Select(drag_ == Drag::Field ? FieldAt(event.point) : BarAt(event.point), "movecolorchanged");
            }
            return;
        case EventType::ButtonUp:
        case EventType::KillFocus:
            if (drag_ != Drag::None) {
                // Losing focus also ends a drag, without reading the pointer. ButtonUp returns
                // below, while KillFocus goes on to Control.
                if (event.type == EventType::ButtonUp) {
                    Select(drag_ == Drag::Field ? FieldAt(event.point) : BarAt(event.point),
                           "movecolorchanged");
                }
                drag_ = Drag::None;
                Changed();
                if (color_ != dragStartColor_) {
                    SendNotify("colorchanged", color_);
                }
            }
            if (event.type == EventType::ButtonUp) {
                return;
            }
            break;
        case EventType::KeyDown:
            if (usable) {
                Key(event.key, event.modifiers);
            }
            break;
        default:
            break;
    }
    Control::DoEvent(event);
}

AttrResult ColorPalette::SetAttribute(std::string_view name, std::string_view value) {
    // Both heights must not be negative; 0 means the default bar height, or all the room for the
    // field, as BarRect and FieldRect read them.
    if (name == "palletheight" || name == "barheight") {
        auto v = attr::Int(value);
        if (!v || *v < 0) {
            return AttrResult::BadValue;
        }
        (name == "palletheight" ? paletteHeight_ : barHeight_) = *v;
        NeedLayout();
        return AttrResult::Ok;
    }
    if (name == "color") {
        auto c = attr::Color(value);
        if (!c) {
            return AttrResult::BadValue;
        }
        // Applied silently, without "colorchanged".
        SetSelectColor(*c);
        return AttrResult::Ok;
    }
    return Control::SetAttribute(name, value);
}

void NativeHost::SetNativeHandle(uintptr_t handle) {
    handle_ = handle;
    Changed();
}

void NativeHost::SetPos(const Rect& rect) {
    // Compared before the base call, so Changed is called only for a real move or resize.
    const bool moved = rect != PosRef();
    Control::SetPos(rect);
    if (moved) {
        Changed();
    }
}

}  // namespace ui
