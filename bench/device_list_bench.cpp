// The main window on the real skin with a simulated mouse on an in-process bus, driven in real time: the
// scan worker polls the bus, the device objects run their threads, and the window's loop delivers their
// work at once and fires its timers when their time has come on the wall clock.
//
//   BM_PlugShowsTheEntry: the mouse (argument 2) or the keyboard (1) replugged, at a moment spread over the
//   scan's 100 ms period, until its selector entry is shown. Goal: median < 150 ms.
//   BM_DeviceSideChangeRefreshesThePage: the mouse's resolution button (a 0x401 notification) until the
//   stage controls show the new active stage. Goal: median < 700 ms (the device object waits 500 ms
//   before it reads the device again).
//
// Each iteration's time is its own latency; the counters give the median, least and most in ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/DeviceScanner.h"
#include "bench/mouse_window.h"

namespace {

using benchtest::MouseWindow;
using benchtest::Report;
using benchtest::Seconds;
using Clock = benchtest::Clock;

void BM_PlugShowsTheEntry(benchmark::State& state) {
    MouseWindow window(static_cast<DeviceKind>(state.range(0)));
    if (!window.Ok()) {
        state.SkipWithError("the window with the mouse did not come up");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        window.Firmware().Unplug();
        if (!window.Pump([&] { return !window.Shown(); })) {
            state.SkipWithError("the entry stayed after the unplug");
            return;
        }
        // A user plugs at any moment of the scan's period, not right after the pass that saw the unplug:
        // ten moments a tenth of the period apart, each twice.
        const auto phase = app::DeviceScanner::kPeriod * (ms.size() * 7 % 10) / 10;
        const auto plugAt = Clock::now() + phase;
        window.Pump([&] { return Clock::now() >= plugAt; });
        const auto plugged = Clock::now();
        window.Firmware().Replug();
        if (!window.Pump([&] { return window.Shown(); })) {
            state.SkipWithError("the entry did not come back");
            return;
        }
        state.SetIterationTime(Seconds(plugged));
        ms.push_back(Seconds(plugged) * 1000);
        window.Settle();  // untimed: the connection sequence, so the next unplug meets a connected mouse
    }
    Report(state, ms);
}
BENCHMARK(BM_PlugShowsTheEntry)
    ->Arg(2)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DeviceSideChangeRefreshesThePage(benchmark::State& state) {
    MouseWindow window;
    if (!window.Ok()) {
        state.SkipWithError("the window with the mouse did not come up");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        uint8_t stage = 0;
        const auto pressed = Clock::now();
        if (!window.Firmware().PressResolutionButton(&stage) || !window.Pump([&] {
                return window.ShowsActiveStage(stage) && window.Mouse()->ActiveStage() == stage;
            })) {
            state.SkipWithError("the page did not show the new stage");
            return;
        }
        state.SetIterationTime(Seconds(pressed));
        ms.push_back(Seconds(pressed) * 1000);
    }
    Report(state, ms);
}
BENCHMARK(BM_DeviceSideChangeRefreshesThePage)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
