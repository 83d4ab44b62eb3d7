// The lighting tab of the mouse page in the main window with a simulated mouse, in real time (see
// bench/mouse_window.h).
//
//   BM_ModeChangeReachesThePicture: a mode picked in "light_combo_modeSelect" (off and static in turn, at
//   the slowest speed, whose frames are 56 ms apart) until every light of the picture shows the new
//   mode. Goal: median < 50 ms.
//   BM_BrightnessDragWritesOnce: a drag of the brightness slider over 20 moves, then its release; the
//   counter writes_per_drag is the settings records written per drag. Goal: 1.
//
// Each iteration's time is its own latency; the counters give the median, least and most in ms.
#include <benchmark/benchmark.h>

#include "bench/mouse_window.h"
#include "panels/KeyButtons.h"
#include "ui/Button.h"
#include "ui/List.h"

namespace {

using benchtest::MouseWindow;
using Clock = benchtest::Clock;

constexpr uint8_t kWriteMemory = 0x06;
constexpr int kModeStatic = 5;
constexpr int kModeOff = 7;

bool OnLightingTab(MouseWindow& window) {
    auto* tab = dynamic_cast<ui::Option*>(window.FindControl("deng_Op_tab"));
    if (tab == nullptr) {
        return false;
    }
    tab->Click();
    auto* slider = dynamic_cast<ui::Slider*>(window.FindControl("deng_speed_slider"));
    auto* swatch = window.FindControl("color_option_0");
    if (slider == nullptr || swatch == nullptr) {
        return false;
    }
    slider->SetValueAsUser(0);
    swatch->Click();
    return true;
}

// Every light of the picture as the mode draws it: dark for off, the red swatch for static.
bool PictureShows(const CHalvenorMouseDevice& mouse, int mode) {
    for (int l = 0; l < mouse.GetLightCount(); ++l) {
        const CDeviceKeyButtonUI* light = mouse.GetLightButton(l);
        const bool dark = light->GetLightValue2() == 0;
        if (mode == kModeOff ? !dark : dark || light->GetLightValue1() != 0xFF0000) {
            return false;
        }
    }
    return true;
}

void BM_ModeChangeReachesThePicture(benchmark::State& state) {
    MouseWindow window;
    auto* combo = dynamic_cast<ui::Combo*>(window.FindControl("light_combo_modeSelect"));
    if (!window.Ok() || combo == nullptr || !OnLightingTab(window)) {
        state.SkipWithError("the window with the mouse's lighting tab did not come up");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const int mode = ms.size() % 2 == 0 ? kModeOff : kModeStatic;
        const auto picked = Clock::now();
        combo->SelectItem(mode);
        if (!window.Pump([&] { return PictureShows(*window.Mouse(), mode); })) {
            state.SkipWithError("the picture did not show the mode");
            return;
        }
        state.SetIterationTime(benchtest::Seconds(picked));
        ms.push_back(benchtest::Seconds(picked) * 1000);
    }
    benchtest::Report(state, ms);
}
BENCHMARK(BM_ModeChangeReachesThePicture)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BrightnessDragWritesOnce(benchmark::State& state) {
    MouseWindow window;
    auto* slider = dynamic_cast<ui::Slider*>(window.FindControl("deng_light_slider"));
    if (!window.Ok() || slider == nullptr || !OnLightingTab(window)) {
        state.SkipWithError("the window with the mouse's lighting tab did not come up");
        return;
    }
    const auto writes = [&] {
        size_t n = 0;
        for (const auto& report : window.Firmware().Transcript()) {
            n += report[3] == kWriteMemory ? 1 : 0;
        }
        return n;
    };
    size_t drags = 0;
    window.Firmware().ClearTranscript();
    for (auto _ : state) {
        slider->BeginDrag();
        for (int move = 0; move < 20; ++move) {
            slider->DragTo(move % 5);
        }
        slider->DragTo(static_cast<int>(drags % 2) * 4);
        slider->EndDrag();
        ++drags;
    }
    // A record of 66 bytes goes in two reports.
    state.counters["writes_per_drag"] = static_cast<double>(writes()) / 2 / static_cast<double>(drags);
}
BENCHMARK(BM_BrightnessDragWritesOnce)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
