/*
 * Implements the lighting panel. Each accessor looks up its control by name once and caches the
 * pointer; while the layout lacks that control, the accessor does nothing or returns a neutral
 * value. Device state arrives as two packed words through ShowLightInfo, which spreads the fields
 * over the combos, sliders, palette and options, and GetWordA and GetWordB pack them back. Every
 * mode change ends in UpdateLightLayout, which takes the kind's tables from LightLayout and
 * enables, disables, shows or hides the named groups. The palette holds the colour;
 * SetPaletteColor mirrors it into the display and the text entries, and the Take methods parse
 * those entries back into it.
 */
#include "panels/LightControlUI.h"

#include <algorithm>
#include <charconv>

#include "panels/LightLayout.h"
#include "ui/Button.h"
#include "ui/ColorPalette.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Slider.h"

namespace {

constexpr int kModeRowHeight = 30;
constexpr const char* kModeRowPrefix = "light_mode_item_";
constexpr const char* kCustomRowPrefix = "light_custom_item_";

// Reads the red (0), green (1) or blue (2) byte of an ARGB colour: the shift is 16, 8 or 0 and the
// cast keeps the low byte, so 0xFF112233 with component 1 gives 0x22.
uint8_t Component(uint32_t argb, int component) {
    return static_cast<uint8_t>(argb >> (16 - 8 * component));
}

// Replaces one of those bytes and leaves alpha and the other two untouched: 0xFF112233 with
// component 0 and value 0x44 gives 0xFF442233.
uint32_t WithComponent(uint32_t argb, int component, uint8_t value) {
    const int shift = 16 - 8 * component;
    return (argb & ~(0xFFu << shift)) | uint32_t{value} << shift;
}

// Keep leaves the control's enabled or visible state as it was, so a later rule overrides only
// what it names.
void Apply(ui::Control& control, const panels::GroupRule& rule) {
    if (rule.enable != panels::GroupState::Keep) {
        control.SetEnabled(rule.enable == panels::GroupState::On);
    }
    if (rule.visible != panels::GroupState::Keep) {
        control.SetVisible(rule.visible == panels::GroupState::On);
    }
}

}  // namespace

// Searches only until the control is found. A missing or differently typed control gives nullptr
// and is searched for again on the next call.
template <class T>
T* CLightControlUI::Find(T*& cache, const char* name) {
    if (cache == nullptr) {
        cache = dynamic_cast<T*>(FindSubControl(name));
    }
    return cache;
}

// A kind with no layout entry counts as having no custom effects.
int CLightControlUI::FirstCustomMode() const {
    const panels::LightKindLayout* layout = panels::FindLightKindLayout(kind_);
    return layout != nullptr ? layout->firstCustomMode : -1;
}

void CLightControlUI::FillLightModes(const std::vector<std::string>& names, const std::vector<bool>& visible,
                                     int maxBrightness, int maxSpeed) {
    // Deselects before clearing so no stale selection survives the rebuild. Row index i stays mode
    // number i, hidden rows included.
    if (ui::Combo* combo = Find(modeCombo_, "light_combo_modeSelect")) {
        combo->SelectItem(-1, false, false);
        combo->RemoveAll();
        for (size_t i = 0; i < names.size(); ++i) {
            auto row = std::make_unique<ui::ListLabelElement>();
            row->SetName(kModeRowPrefix + std::to_string(i));  // found by name from outside
            row->SetFixedHeight(kModeRowHeight);
            row->SetText(names[i]);
            row->SetUserData(names[i]);
            row->SetResourceText(true);
            // A missing flag hides the mode, so a visible list shorter than the names hides every
            // mode past its end.
            row->SetVisible(i < visible.size() && visible[i]);
            combo->Add(std::move(row));
        }
    }
    if (ui::Slider* slider = Find(brightness_, "deng_light_slider")) {
        slider->SetMaxValue(maxBrightness);
    }
    if (ui::Slider* slider = Find(speed_, "deng_speed_slider")) {
        slider->SetMaxValue(maxSpeed);
    }
}

void CLightControlUI::FillCustomLights(const std::vector<std::string>& names) {
    if (FirstCustomMode() < 0) {
        return;  // the kind's combo holds something else (the keyboard's colour sets)
    }
    // Row i is custom effect i, the offset GetWordA adds to FirstCustomMode to get its mode
    // number.
    if (ui::Combo* combo = Find(customCombo_, "light_combo_custommodeSelect")) {
        combo->SelectItem(-1, false, false);
        combo->RemoveAll();
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            auto row = std::make_unique<ui::ListLabelElement>();
            row->SetName(kCustomRowPrefix + std::to_string(i));
            row->SetFixedHeight(kModeRowHeight);
            row->SetText(name);  // the user's own name, shown as written
            row->SetUserData(name);
            combo->Add(std::move(row));
        }
    }
    // The whole custom row disappears while the list is empty.
    if (ui::Control* layout = FindSubControl("lightcustom_layout")) {
        layout->SetVisible(!names.empty());
    }
}

// Unpacks the words as laid out in the class comment: wordB 0x33221101 gives seven-colour on and
// colour 0xFF112233. The mode is selected first because that also picks the custom effect, and the
// layout runs once more after all fields are set.
void CLightControlUI::ShowLightInfo(uint32_t wordA, uint32_t wordB) {
    const int mode = static_cast<int>(wordA & 0xFF);
    SelectLightMode(mode);
    SetBrightness(static_cast<int>((wordA >> 8) & 0xFF));
    SetSpeed(static_cast<int>((wordA >> 16) & 0xFF));
    const uint32_t red = (wordB >> 8) & 0xFF;
    const uint32_t green = (wordB >> 16) & 0xFF;
    const uint32_t blue = wordB >> 24;
    SetPaletteColor(0xFF000000 | red << 16 | green << 8 | blue);
    SetMultiColor((wordB & 0xFF) != 0);
    SetFxDirection((wordA >> 24) != 0);
    UpdateLightLayout(mode);
}

uint32_t CLightControlUI::GetWordA() {
    int mode = GetLightMode();
    const int custom = GetCustomLight();
    // A selected custom effect replaces the built-in mode: where custom effects start at 12,
    // custom entry 2 is sent as mode 14.
    if (custom >= 0 && FirstCustomMode() >= 0) {
        mode = FirstCustomMode() + custom;
    }
    // Each field is clamped into its byte, so no selection (-1) goes out as mode 0 and a value
    // above 255 goes out as 255.
    const auto byte = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 0xFF)); };
    return byte(mode) | byte(GetBrightness()) << 8 | byte(GetSpeed()) << 16 |
           (GetFxDirection() ? 1u : 0u) << 24;
}

uint32_t CLightControlUI::GetWordB() {
    // The inverse of ShowLightInfo's word B; the alpha byte is dropped.
    const uint32_t c = GetPaletteColor();
    return (GetMultiColor() ? 1u : 0u) | Component(c, 0) << 8 | uint32_t{Component(c, 1)} << 16 |
           uint32_t{Component(c, 2)} << 24;
}

// A mode past the kind's own is one of its custom effects: the built-in combo then shows none.
void CLightControlUI::SelectLightMode(int index) {
    const int firstCustom = FirstCustomMode();
    const bool custom = firstCustom >= 0 && index >= firstCustom;
    if (ui::Combo* combo = Find(modeCombo_, "light_combo_modeSelect")) {
        // An index the combo refuses also leaves it with no selection.
        if (custom || !combo->SelectItem(index, false, false)) {
            combo->SelectItem(-1, false, false);
        }
    }
    // Kinds without custom effects leave their custom combo alone. Otherwise a built-in mode
    // deselects the custom combo, and a custom mode selects index minus the first custom mode:
    // with first custom 12, index 13 selects custom entry 1.
    if (firstCustom >= 0) {
        SelectCustomLight(custom ? index - firstCustom : -1);
    }
    UpdateLightLayout(index);
}

int CLightControlUI::GetLightMode() {
    ui::Combo* combo = Find(modeCombo_, "light_combo_modeSelect");
    // Returns -1 both for no selection and for a missing combo.
    return combo != nullptr ? combo->GetCurSel() : -1;
}

void CLightControlUI::SelectCustomLight(int index) {
    if (ui::Combo* combo = Find(customCombo_, "light_combo_custommodeSelect")) {
        // A selection the combo refuses clears it rather than keeping the old entry.
        if (!combo->SelectItem(index, false, false)) {
            combo->SelectItem(-1, false, false);
        }
    }
}

int CLightControlUI::GetCustomLight() {
    ui::Combo* combo = Find(customCombo_, "light_combo_custommodeSelect");
    return combo != nullptr ? combo->GetCurSel() : -1;
}

void CLightControlUI::SetBrightness(int value) {
    if (ui::Slider* slider = Find(brightness_, "deng_light_slider")) {
        slider->SetValue(value);
    }
}

int CLightControlUI::GetBrightness() {
    ui::Slider* slider = Find(brightness_, "deng_light_slider");
    return slider != nullptr ? slider->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int value) {
    if (ui::Slider* slider = Find(speed_, "deng_speed_slider")) {
        slider->SetValue(value);
    }
}

int CLightControlUI::GetSpeed() {
    ui::Slider* slider = Find(speed_, "deng_speed_slider");
    return slider != nullptr ? slider->GetValue() : 0;
}

// Maps 0, 1 and 2 to the red, green and blue edits, the same numbering Component uses; any other
// number has no edit.
ui::Edit* CLightControlUI::ComponentEdit(int component) {
    switch (component) {
        case 0:
            return Find(red_, "deng_edit_R");
        case 1:
            return Find(green_, "deng_edit_G");
        case 2:
            return Find(blue_, "deng_edit_B");
        default:
            return nullptr;
    }
}

void CLightControlUI::SetRedText(const std::string& text) {
    if (ui::Edit* edit = ComponentEdit(0)) {
        edit->SetText(text);
    }
}

std::string CLightControlUI::GetRedText() {
    ui::Edit* edit = ComponentEdit(0);
    return edit != nullptr ? edit->GetText() : std::string();
}

void CLightControlUI::SetGreenText(const std::string& text) {
    if (ui::Edit* edit = ComponentEdit(1)) {
        edit->SetText(text);
    }
}

std::string CLightControlUI::GetGreenText() {
    ui::Edit* edit = ComponentEdit(1);
    return edit != nullptr ? edit->GetText() : std::string();
}

void CLightControlUI::SetBlueText(const std::string& text) {
    if (ui::Edit* edit = ComponentEdit(2)) {
        edit->SetText(text);
    }
}

std::string CLightControlUI::GetBlueText() {
    ui::Edit* edit = ComponentEdit(2);
    return edit != nullptr ? edit->GetText() : std::string();
}

void CLightControlUI::SetPaletteColor(uint32_t argb) {
    // The palette always gets an opaque colour, whatever alpha the caller passes.
    argb |= 0xFF000000;
    if (ui::ColorPalette* palette = Find(palette_, "deng_Color_Pallet")) {
        palette->SetSelectColor(argb);
    }
    SetColorDisplay(argb);
    ShowColorTexts(argb);
}

uint32_t CLightControlUI::GetPaletteColor() {
    ui::ColorPalette* palette = Find(palette_, "deng_Color_Pallet");
    // Opaque black when there is no palette.
    return palette != nullptr ? palette->GetSelectColor() : 0xFF000000;
}

void CLightControlUI::SetColorDisplay(uint32_t argb) {
    if (ui::Control* display = Find(colorDisplay_, "deng_colordp_btn")) {
        display->SetBkColor(argb | 0xFF000000);
    }
}

void CLightControlUI::ShowColorTexts(uint32_t argb) {
    for (int component = 0; component < 3; ++component) {
        if (ui::Edit* edit = ComponentEdit(component)) {
            edit->SetText(std::to_string(Component(argb, component)));
        }
    }
    if (ui::Edit* hex = Find(hex_, "deng_edit_hex")) {
        hex->SetText(ui::RgbText(argb));
    }
}

uint32_t CLightControlUI::GetPresetColor(int n) {
    // Swatches are looked up by number on every call, not cached; the result is 0 when swatch n
    // does not exist.
    const ui::Control* swatch = FindSubControl("color_option_" + std::to_string(n));
    return swatch != nullptr ? swatch->GetBkColor() : 0;
}

void CLightControlUI::SetMultiColor(bool on) {
    if (ui::Option* check = Find(sevenColor_, "deng_7color_check")) {
        check->Selected(on, false);
    }
}

bool CLightControlUI::GetMultiColor() {
    ui::Option* check = Find(sevenColor_, "deng_7color_check");
    return check != nullptr && check->IsSelected();
}

void CLightControlUI::SetFxDirection(bool left) {
    // The two options are always set opposite each other; GetFxDirection reads only the left one.
    if (ui::Option* l = Find(fxLeft_, "deng_FXL_check")) {
        l->Selected(left, false);
    }
    if (ui::Option* r = Find(fxRight_, "deng_FXR_check")) {
        r->Selected(!left, false);
    }
}

bool CLightControlUI::GetFxDirection() {
    ui::Option* l = Find(fxLeft_, "deng_FXL_check");
    return l != nullptr && l->IsSelected();
}

void CLightControlUI::SetSameModeAvailable(uint8_t flag) {
    // Stores the flag for UpdateLightLayout, then reruns the layout for the effective mode,
    // computed the same way as in GetWordA.
    sameModeFlag_ = flag;
    int mode = GetLightMode();
    if (const int custom = GetCustomLight(); custom >= 0 && FirstCustomMode() >= 0) {
        mode = FirstCustomMode() + custom;
    }
    UpdateLightLayout(mode);
}

void CLightControlUI::UpdateLightLayout(int mode) {
    const panels::LightKindLayout* layout = panels::FindLightKindLayout(kind_);
    if (layout == nullptr) {
        return;
    }
    // The first row whose mode mask contains the mode wins. Modes outside 0-31, which the mask
    // cannot hold, and modes no row covers use the kind's other row.
    const panels::LightLayoutRow* row = &layout->other;
    for (const panels::LightLayoutRow& r : layout->rows) {
        if (mode >= 0 && mode < 32 && (r.modes & (1u << mode)) != 0) {
            row = &r;
            break;
        }
    }
    const auto& names = panels::LightGroupNames();
    // Each group gets the kind's first rules and then the row's rules, so the row overrides only
    // where it does not say Keep. Groups whose control is absent are skipped.
    for (size_t g = 0; g < names.size(); ++g) {
        ui::Control* group = FindSubControl(names[g]);
        if (group == nullptr) {
            continue;
        }
        Apply(*group, layout->first[g]);
        Apply(*group, row->rules[g]);
    }
    // This only ever shows the same-mode control, never hides it. Hiding is left to the group
    // rules, and it becomes visible only when the mode's row allows it and the stored flag is
    // nonzero.
    if (row->sameModeShown && sameModeFlag_ != 0) {
        if (ui::Control* same = Find(sameMode_, "deng_same_mode")) {
            same->SetVisible(true);
        }
    }
    // A custom effect is played by the picture alone: the device shows its first mode meanwhile.
    if (ui::Control* hint = Find(customHint_, "lightcustom_hint")) {
        hint->SetVisible(layout->firstCustomMode >= 0 && mode >= layout->firstCustomMode);
    }
}

// Only leading spaces are skipped, and parsing stops at the first non-digit, so "12abc" gives 12.
// A number too large for unsigned, or any value above 255, becomes 255. Text with no leading
// digit, a minus sign or blank text included, keeps the current component. SetPaletteColor then
// rewrites all three edits and the hex entry from the result.
uint32_t CLightControlUI::TakeComponentEdit(int component) {
    uint32_t colour = GetPaletteColor();
    ui::Edit* edit = ComponentEdit(component);
    if (edit == nullptr) {
        return colour;
    }
    const std::string text = edit->GetText();
    const auto first = text.find_first_not_of(' ');
    if (first != std::string::npos) {
        unsigned value = 0;
        const char* begin = text.data() + first;
        const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) {
            value = 0xFF;
        }
        if (end != begin) {
            colour = WithComponent(colour, component, static_cast<uint8_t>(std::min(value, 0xFFu)));
        }
    }
    SetPaletteColor(colour);
    return colour;
}

bool CLightControlUI::TakeHexEdit() {
    ui::Edit* hex = Find(hex_, "deng_edit_hex");
    if (hex == nullptr) {
        return false;
    }
    // On a parse failure the current colour is set again, which rewrites the entry with the colour
    // already held.
    const auto colour = ui::ParseRgbText(hex->GetText());
    SetPaletteColor(colour.value_or(GetPaletteColor()));
    return colour.has_value();
}
