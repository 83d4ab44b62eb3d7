/*
 * Holds the display state of one device key button and runs rubber-band selection over a panel of
 * such keys. Each key setter stores its flag and requests a repaint only when the value really
 * changes. SetAttribute reads the skin's colour attributes and passes every other name to the base
 * class. The select panel arms on button down, turns the first mouse move after that into a drag
 * that recomputes the band, and on release sets the selection of each "DeviceKeyButton" child from
 * the band before notifying.
 */
#include "panels/KeyButtons.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "ui/Attributes.h"

void CDeviceKeyButtonUI::SetLightOverlay(int value1, int value2, bool lightOn) {
    // All three values must match for the early return, so a frame that repeats the same light
    // costs no repaint.
    if (value1 == lightValue1_ && value2 == lightValue2_ && lightOn == lightOn_) {
        return;
    }
    lightValue1_ = value1;
    lightValue2_ = value2;
    lightOn_ = lightOn;
    Invalidate();  // only its look: a lighting frame sets every light many times a second
}

// This setter and the two below call Changed() only when the flag actually flips, so repeating a
// value is free.
void CDeviceKeyButtonUI::SetKeySetMarkHidden(bool hidden) {
    if (hidden != keySetMarkHidden_) {
        keySetMarkHidden_ = hidden;
        Changed();
    }
}

void CDeviceKeyButtonUI::SetUnwrittenMark(bool shown) {
    if (shown != unwrittenMark_) {
        unwrittenMark_ = shown;
        Changed();
    }
}

void CDeviceKeyButtonUI::SetKeySelected(bool selected) {
    if (selected != keySelected_) {
        keySelected_ = selected;
        Changed();
    }
}

// These three slots are the key's extra images; any other slot name is left for Button to judge.
bool CDeviceKeyButtonUI::AcceptsImageSlot(std::string_view slot) const {
    return slot == "lightimage" || slot == "keysetimage" || slot == "unwrittenimage" ||
           Button::AcceptsImageSlot(slot);
}

ui::AttrResult CDeviceKeyButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    // The name colour is parsed with HexColor and the select colour with Color. A value that fails
    // to parse leaves the field as it was and reports BadValue.
    if (name == "gmnametextcolor") {
        auto color = ui::attr::HexColor(value);
        if (!color) {
            return ui::AttrResult::BadValue;
        }
        nameTextColor_ = *color;
        return ui::AttrResult::Ok;
    }
    if (name == "keyselectcolor") {
        auto color = ui::attr::Color(value);
        if (!color) {
            return ui::AttrResult::BadValue;
        }
        selectColor_ = *color;
        Changed();
        return ui::AttrResult::Ok;
    }
    return Button::SetAttribute(name, value);
}

ui::AttrResult CSelectPanelUI::SetAttribute(std::string_view name, std::string_view value) {
    // Both band attributes share one parse, and the ternary picks which field takes the colour by
    // name.
    if (name == "bandcolor" || name == "bandbordercolor") {
        auto color = ui::attr::Color(value);
        if (!color) {
            return ui::AttrResult::BadValue;
        }
        (name == "bandcolor" ? bandColor_ : bandBorderColor_) = *color;
        return ui::AttrResult::Ok;
    }
    return VerticalLayout::SetAttribute(name, value);
}

void CDeviceKeyButtonUI::DoEvent(ui::UiEvent& event) {
    // A double click that is outside the key, or on a disabled or hidden key, is swallowed here
    // without reaching Button. Otherwise Button handles it first and "dbclick" is sent after it.
    if (event.type == ui::EventType::DoubleClick) {
        if (IsEnabledInTree() && IsVisibleInTree() && Inside(event)) {
            Button::DoEvent(event);  // captured and pushed
            SendNotify("dbclick");
            Invalidate();
        }
        return;
    }
    Button::DoEvent(event);
}

void CSelectPanelUI::DoEvent(ui::UiEvent& event) {
    // The base layout sees every event first; the band logic only adds to it.
    VerticalLayout::DoEvent(event);
    switch (event.type) {
        case ui::EventType::ButtonDown:
            if (IsEnabledInTree()) {
                // Button down only arms the panel. The drag starts with the next mouse move, so a
                // plain click never changes the selection.
                armed_ = true;
                start_ = event.point;
            }
            break;
        case ui::EventType::MouseMove:
            if (armed_) {
                dragging_ = true;
            }
            if (dragging_) {
                current_ = event.point;
                // The band is the smaller corner plus the absolute extents: start (50,40) and
                // current (20,60) give {20, 40, 30, 20}.
                band_ = {std::min(start_.x, current_.x), std::min(start_.y, current_.y),
                         std::abs(current_.x - start_.x), std::abs(current_.y - start_.y)};
                NeedLayout();
                Changed();
            }
            break;
        case ui::EventType::ButtonUp:
            armed_ = false;
            if (dragging_) {
                dragging_ = false;
                start_ = current_;
                // Every "DeviceKeyButton" child is set, so keys outside the band are deselected.
                // The class check skips children whose GetClass differs.
                for (int i = 0; i < GetCount(); ++i) {
                    if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(GetItemAt(i));
                        key != nullptr && key->GetClass() == "DeviceKeyButton") {
                        key->SetKeySelected(key->GetPos().Intersects(band_));
                    }
                }
                NeedLayout();
                Changed();
                // The notification is sent only when a drag took place, never after a plain click.
                SendNotify("click_select_end");
            }
            break;
        default:
            break;
    }
}
