/*
 * Drives the named controls of the page under root_: the slider, edit, enable check and layout of
 * each of the five resolution stages, the polling-rate options, and the pointer controls. Each
 * control is looked up by a prefix plus its stage number, such as "DPI_slider_2", and is skipped
 * when it is absent or of another type. ShowStages shows the stored stages and then applies the
 * rule that the last stage still on cannot be switched off. ShowPointer unpacks the profile's
 * packed words into the controls, and ReadPointer reads them back.
 */
#include "devices/MouseStageControls.h"

#include <algorithm>
#include <string>

#include "devices/MouseRecords.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/Slider.h"

namespace {

// Null when no control has that name or when it is not a T.
template <class T>
T* Find(const ui::Container& root, const std::string& name) {
    return dynamic_cast<T*>(root.FindSubControl(name));
}

// For example, "DPI_edit_" and 3 give "DPI_edit_3".
std::string Numbered(const char* prefix, size_t n) {
    return prefix + std::to_string(n);
}

}  // namespace

void MouseStageControls::SetRanges() {
    for (size_t n = 0; n < mouse::kStageCount; ++n) {
        if (auto* slider = Find<ui::Slider>(root_, Numbered("DPI_slider_", n))) {
            // Slider positions are resolution indices, while the edit shows the resolution itself.
            slider->SetMinValue(0);
            slider->SetMaxValue(mouse::kMaxResolutionIndex);
        }
        if (auto* edit = Find<ui::Edit>(root_, Numbered("DPI_edit_", n))) {
            // 0-12400: digits only, five at most; the value rule caps what is typed.
            edit->SetDigitsOnly(true);
            edit->SetMaxChar(5);
        }
    }
}

void MouseStageControls::ShowStages(const std::vector<DpiStage>& stages, int activeStage) {
    for (size_t n = 0; n < mouse::kStageCount; ++n) {
        // Stages beyond the vector are shown as a default DpiStage.
        const DpiStage stage = n < stages.size() ? stages[n] : DpiStage{};
        // The stored dpiX is an index; a larger value is capped at 91 so the slider and the edit
        // agree.
        const int index = std::min<int>(stage.dpiX, mouse::kMaxResolutionIndex);
        if (auto* slider = Find<ui::Slider>(root_, Numbered("DPI_slider_", n))) {
            slider->SetValue(index);
            const bool active = static_cast<int>(n) == activeStage;
            // The active stage's slider uses the other background and thumb images.
            slider->SetImage("bkimage", active ? "Control/SliderBar_BK3.png" : "Control/SliderBar_BK1.png");
            slider->SetImage("thumbimage",
                             active ? "Control/SliderBar2_Thumb.png" : "Control/SliderBar1_Thumb.png");
        }
        ShowResolution(static_cast<int>(n), index);
        if (auto* check = Find<ui::Option>(root_, Numbered("DPI_enable_check_", n))) {
            check->SetEnabled(true);
            check->Selected(stage.enabled != 0, false);
        }
        if (auto* layout = Find<ui::Control>(root_, Numbered("DPI_layout_", n))) {
            layout->SetEnabled(stage.enabled != 0);
        }
    }
    // Re-apply the rule for the last stage still on.
    for (size_t n = 0; n < mouse::kStageCount; ++n) {
        const bool enabled = n < stages.size() && stages[n].enabled != 0;
        if (!enabled) {
            // Each call recounts the selected checks. If only stage 0 is on, its check ends
            // disabled; with two stages on, nothing is disabled.
            ShowStageEnabled(static_cast<int>(n), false);
        }
    }
}

void MouseStageControls::ShowResolution(int stage, int index) {
    if (auto* edit = Find<ui::Edit>(root_, Numbered("DPI_edit_", static_cast<size_t>(stage)))) {
        edit->SetText(std::to_string(mouse::IndexToResolution(index)));
    }
}

void MouseStageControls::ShowStageEnabled(int stage, bool enabled) {
    const auto n = static_cast<size_t>(stage);
    if (auto* layout = Find<ui::Control>(root_, Numbered("DPI_layout_", n))) {
        layout->SetEnabled(enabled);
    }
    auto* check = Find<ui::Option>(root_, Numbered("DPI_enable_check_", n));
    if (enabled) {
        if (check != nullptr) {
            check->SetEnabled(true);
            check->Selected(true, false);
        }
        // With a second stage on, no check is the last one on, so every check is enabled again.
        for (size_t i = 0; i < mouse::kStageCount; ++i) {
            if (auto* other = Find<ui::Option>(root_, Numbered("DPI_enable_check_", i))) {
                other->SetEnabled(true);
            }
        }
        return;
    }
    if (check != nullptr) {
        check->Selected(false, false);
    }
    // The count is taken after this stage's check is cleared. When exactly one check is selected,
    // it is disabled; when none is selected, nothing changes.
    ui::Option* lastOn = nullptr;
    int on = 0;
    for (size_t i = 0; i < mouse::kStageCount; ++i) {
        auto* other = Find<ui::Option>(root_, Numbered("DPI_enable_check_", i));
        if (other != nullptr && other->IsSelected()) {
            ++on;
            lastOn = other;
        }
    }
    if (on == 1) {
        lastOn->SetEnabled(false);
    }
}

void MouseStageControls::ShowPollingStage(int stage) {
    // A stage outside 0–4 selects option 0.
    const int selected = mouse::PollingStage(stage);
    for (size_t n = 0; n < mouse::kPollingStages; ++n) {
        if (auto* option = Find<ui::Option>(root_, Numbered("polling_rate_option_", n))) {
            option->Selected(static_cast<int>(n) == selected, false);
        }
    }
}

void MouseStageControls::ShowPointer(const std::array<int32_t, 3>& system) {
    // The word is split as unsigned, so the high half of a negative word is not sign-extended; for
    // example, 0x000A01F4 gives a speed of 10 and a double-click time of 500.
    const auto low = [](int32_t w) { return static_cast<int>(static_cast<uint32_t>(w) & 0xFFFF); };
    const auto high = [](int32_t w) { return static_cast<int>(static_cast<uint32_t>(w) >> 16); };
    if (auto* slider = Find<ui::Slider>(root_, "pointer_speed_slider")) {
        slider->SetValue(high(system[0]));
    }
    if (auto* slider = Find<ui::Slider>(root_, "double_click_slider")) {
        slider->SetValue(low(system[0]));
    }
    if (auto* check = Find<ui::Option>(root_, "pointer_precision_check")) {
        check->Selected(low(system[1]) != 0, false);
    }
    if (auto* check = Find<ui::Option>(root_, "scrolls_page_check")) {
        check->Selected(high(system[1]) != 0, false);
    }
    if (auto* slider = Find<ui::Slider>(root_, "scroll_speed_slider")) {
        slider->SetValue(low(system[2]));
    }
    ShowPollingStage(high(system[2]));
}

MouseStageControls::Pointer MouseStageControls::ReadPointer(const Pointer& shown) const {
    // Starting from `shown` means a missing control leaves its field unchanged.
    Pointer p = shown;
    if (const auto* slider = Find<ui::Slider>(root_, "pointer_speed_slider")) {
        p.speed = slider->GetValue();
    }
    if (const auto* slider = Find<ui::Slider>(root_, "double_click_slider")) {
        p.doubleClickMs = slider->GetValue();
    }
    if (const auto* check = Find<ui::Option>(root_, "pointer_precision_check")) {
        p.precision = check->IsSelected();
    }
    if (const auto* check = Find<ui::Option>(root_, "scrolls_page_check")) {
        p.pageScroll = check->IsSelected();
    }
    if (const auto* slider = Find<ui::Slider>(root_, "scroll_speed_slider")) {
        p.wheelLines = slider->GetValue();
    }
    return p;
}
