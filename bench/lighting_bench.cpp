// One frame of each lighting mode as a lighting thread computes it: the mode's frame and, for the
// keyboard, the zone overlays of all 126 positions. Goals: keyboard under 2 us, mouse under 0.3 us
// (median of the repetitions).
#include <benchmark/benchmark.h>

#include <vector>

#include "device/lighting/DeviceLighting.h"
#include "device/lighting/KeyboardLighting.h"

namespace {

using namespace lighting;

std::vector<CustomEffect> Steps(uint8_t a, uint8_t b) {
    std::vector<CustomEffect> steps(2);
    steps[0].setting = {a, 4, 4, 1, 1, 10, 20, 30};
    steps[0].timeMs = 500;
    steps[1].setting = {b, 3, 2, 0, 0, 40, 50, 60};
    steps[1].timeMs = 700;
    return steps;
}

// Every zone plays: the five zone modes in turn, half of them multi-colour.
std::vector<ZoneSetting> AllZones(size_t count) {
    std::vector<ZoneSetting> zones(count);
    for (size_t i = 0; i < count; ++i) {
        zones[i] = {static_cast<uint8_t>(i % 5),
                    3,
                    static_cast<uint8_t>(i % 5),
                    0,
                    static_cast<uint8_t>(i % 2),
                    200,
                    100,
                    50,
                    1};
    }
    return zones;
}

void BM_KeyboardFrameWithZones(benchmark::State& state) {
    const auto mode = static_cast<uint8_t>(state.range(0));
    KeyboardLighting keyboard;
    const LightSetting s{mode, 4, 4, 1, 1, 255, 0, 0};
    keyboard.ApplyLightSettings(s, Steps(5, 13), AllZones(126));
    keyboard.StartMode(s);
    std::array<uint8_t, 126> slots;
    for (size_t p = 0; p < slots.size(); ++p) {
        slots[p] = static_cast<uint8_t>(p);
    }
    uint64_t t = 0;
    for (auto _ : state) {
        // Reactive modes get something to react to now and then, as typing would.
        if ((t & 0x3F) == 0) {
            keyboard.KeyReaction(static_cast<uint8_t>(t % 126), (t & 0x40) == 0, slots);
        }
        keyboard.ComputeFrame(t);
        keyboard.ApplyZoneOverlays(t);
        t += 14;
    }
    benchmark::DoNotOptimize(keyboard.Value(60));
}
BENCHMARK(BM_KeyboardFrameWithZones)->DenseRange(0, 25)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_MouseFrame(benchmark::State& state) {
    const auto mode = static_cast<uint8_t>(state.range(0));
    MouseLighting mouse;
    const LightSetting s{mode, 4, 4, 1, 1, 255, 0, 0};
    mouse.ApplyLightSettings(s, Steps(9, 0), {});
    uint64_t t = 0;
    for (auto _ : state) {
        mouse.ComputeFrame(t);
        t += 14;
    }
    benchmark::DoNotOptimize(mouse.Value(3));
}
BENCHMARK(BM_MouseFrame)->DenseRange(0, 12)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_MousePadFrameWithZones(benchmark::State& state) {
    const auto mode = static_cast<uint8_t>(state.range(0));
    PadLighting pad(PadLighting::kMousePadLights);
    const LightSetting s{mode, 4, 4, 1, 1, 255, 0, 0};
    pad.ApplyLightSettings(s, Steps(7, 2), AllZones(PadLighting::kMousePadLights));
    uint64_t t = 0;
    for (auto _ : state) {
        pad.ComputeFrame(t);
        pad.ApplyZoneOverlays(t);
        t += 14;
    }
    benchmark::DoNotOptimize(pad.Value(3));
}
BENCHMARK(BM_MousePadFrameWithZones)->DenseRange(0, 9)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace
