#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "device/lighting/DeviceLighting.h"
#include "device/lighting/LightClock.h"
#include "device/lighting/LightEngine.h"
#include "device/lighting/LightTables.h"
#include "device/lighting/LightingRunner.h"
#include "device/lighting/ZoneOverlay.h"

namespace {

using namespace lighting;

LightSetting Setting(uint8_t mode, uint8_t multi = 0, uint8_t direction = 1) {
    return {mode, 4, 4, direction, multi, 0x12, 0x34, 0x56};
}

LightValue At(Rgb c, uint8_t brightness) {
    return {c.red, c.green, c.blue, brightness};
}

TEST(LightTables, FiguresOfTheSystem) {
    const uint8_t brightness[] = {30, 80, 135, 195, 255};
    const uint8_t interval[] = {28, 23, 18, 13, 7};
    for (uint8_t level = 0; level < 5; ++level) {
        EXPECT_EQ(Brightness(level), brightness[level]);
        EXPECT_EQ(FrameInterval(level), interval[level]);
        EXPECT_EQ(BlinkHalfPeriodMs(level), interval[level] * 200u);
    }
    // Levels from a device or file beyond the table never index past it.
    EXPECT_EQ(Brightness(7), 255);
    EXPECT_EQ(FrameInterval(5), 0);

    // Both ends of each wheel segment; the last 64 entries repeat the first.
    const std::pair<int, Rgb> wheel[] = {
        {0, {255, 1, 0}},   {31, {255, 255, 0}},  {32, {248, 255, 0}},  {63, {0, 255, 0}},
        {64, {0, 255, 1}},  {95, {0, 255, 255}},  {96, {0, 248, 255}},  {127, {0, 0, 255}},
        {128, {1, 0, 255}}, {159, {255, 0, 255}}, {160, {255, 0, 248}}, {191, {255, 0, 0}},
    };
    for (const auto& [index, colour] : wheel) {
        EXPECT_EQ(kColourWheel[index], colour) << index;
    }
    for (int i = 192; i < 256; ++i) {
        EXPECT_EQ(kColourWheel[i], kColourWheel[i - 192]) << i;
    }

    EXPECT_EQ(kBreathingCurve[0], 0);
    EXPECT_EQ(kBreathingCurve[18], 27);
    EXPECT_EQ(kBreathingCurve[63], 255);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(kBreathingCurve[i], kBreathingCurve[127 - i]) << i;
        if (i > 0) {
            EXPECT_GT(kBreathingCurve[i], kBreathingCurve[i - 1]) << i;
        }
    }
    EXPECT_EQ(kShortBreathingCurve[0], 22);
    EXPECT_EQ(kShortBreathingCurve[47], 255);
    EXPECT_EQ(kShortBreathingCurve[95], 22);
    EXPECT_EQ(kPulseCurve[24], 255);
    EXPECT_EQ(kPulseCurve[87], 1);
    for (int i = 88; i < 192; ++i) {
        EXPECT_EQ(kPulseCurve[i], 0) << i;
    }
}

TEST(LightEngine, StepAdvanceStaysBelowItsLimit) {
    struct Case {
        uint8_t limit, direction, from, to;
    };
    const Case cases[] = {
        {128, 1, 0, 1},
        {128, 1, 127, 0},
        {128, 0, 0, 127},
        {128, 0, 5, 4},
        {192, 1, 191, 0},
        {96, 0, 0, 95},
        // A step carried over from a longer cycle (spectrum, 192) into a shorter one.
        {128, 1, 150, 0},
        {128, 0, 150, 127},
        {96, 0, 96, 95},
    };
    for (const auto& c : cases) {
        LightEngine engine(7);
        engine.State().step = c.from;
        engine.AdvanceStep(c.limit, c.direction);
        EXPECT_EQ(engine.State().step, c.to) << int(c.limit) << " " << int(c.direction) << " " << int(c.from);
    }
}

TEST(LightEngine, DecayFollowsItsBands) {
    struct Case {
        uint8_t from;
        bool fine;
        std::vector<uint8_t> then;
    };
    const Case cases[] = {
        {255, false, {215, 175, 135, 95, 65, 35, 25, 17, 9, 5, 1, 0, 0}},
        {9, false, {5, 1, 0}},
        {9, true, {8, 7, 6}},
        {100, true, {70, 40, 30, 22, 14, 13}},
    };
    for (const auto& c : cases) {
        uint8_t v = c.from;
        for (uint8_t expected : c.then) {
            Decay(v, c.fine);
            EXPECT_EQ(v, expected) << int(c.from);
        }
    }
}

TEST(LightEngine, BreathingScalesTheCurveRoundingDown) {
    LightEngine engine(7);
    LightSetting s = Setting(2);
    s.brightness = 2;
    engine.State().step = 62;
    engine.ColourChangingBreathing(s);  // curve value 255
    EXPECT_EQ(engine.Values()[6], (LightValue{0x12, 0x34, 0x56, 134}));
    engine.State().step = 127;
    engine.ColourChangingBreathing(s);  // back to 0: curve value 0
    EXPECT_EQ(engine.Values()[0].brightness, 0);
}

TEST(LightEngine, ColourChangingBreathingWalksTheWheelBySixteen) {
    LightEngine engine(3);
    const LightSetting s = Setting(2, 1);
    std::vector<int> indexes;
    for (int frame = 0; frame < 14 * 128; ++frame) {
        engine.ColourChangingBreathing(s);
        if (engine.State().step == 0) {
            indexes.push_back(engine.State().colourIndex);
            EXPECT_EQ(engine.Values()[0], At(kColourWheel[indexes.back()], 0));
        }
    }
    const std::vector<int> expected = {16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 0, 16};
    EXPECT_EQ(indexes, expected);
    EXPECT_EQ(kColourWheel[192], kColourWheel[0]);
}

TEST(LightEngine, FourColourEffectsCycleTheirFourColours) {
    LightEngine engine(2);
    const LightSetting s = Setting(10);
    engine.State().colourIndex = 176;  // left by the colour-changing breathing
    engine.State().step = 127;
    std::vector<Rgb> seen;
    for (int round = 0; round < 5; ++round) {
        engine.FourColourBreathing(s);  // reaches step 0: next colour
        seen.push_back({engine.Values()[1].red, engine.Values()[1].green, engine.Values()[1].blue});
        engine.State().step = 127;
    }
    const std::vector<Rgb> expected = {kFourColours[1], kFourColours[2], kFourColours[3], kFourColours[0],
                                       kFourColours[1]};
    EXPECT_EQ(seen, expected);

    LightEngine blink(2);
    blink.State().step = 150;  // left by a longer cycle
    std::vector<uint8_t> steps;
    for (uint64_t t = 1400; t <= 8 * 1400; t += 1400) {
        blink.FourColourBlink(s, t);
        steps.push_back(blink.State().step);
        if (blink.State().blinkOn) {
            EXPECT_EQ(blink.Values()[0], At(kFourColours[blink.State().step], 255));
        } else {
            EXPECT_EQ(blink.Values()[0], LightValue{});
        }
    }
    EXPECT_EQ(steps, (std::vector<uint8_t>{1, 2, 3, 0, 1, 2, 3, 0}));
}

TEST(LightEngine, BlinkChangesPhaseEveryHalfPeriod) {
    struct Case {
        uint8_t speed;
        uint64_t halfMs;
    };
    for (const auto& c : {Case{4, 1400}, Case{0, 5600}}) {
        LightEngine engine(7);
        LightSetting s = Setting(8, 1);
        s.speed = c.speed;
        engine.ColourChangingBlink(s, c.halfMs - 1);
        EXPECT_FALSE(engine.State().blinkOn);
        EXPECT_EQ(engine.Values()[0], LightValue{});
        engine.ColourChangingBlink(s, c.halfMs);
        EXPECT_TRUE(engine.State().blinkOn);
        EXPECT_EQ(engine.Values()[3], At(kColourWheel[16], 255));
        engine.ColourChangingBlink(s, 2 * c.halfMs - 1);
        EXPECT_TRUE(engine.State().blinkOn);
        engine.ColourChangingBlink(s, 2 * c.halfMs);
        EXPECT_FALSE(engine.State().blinkOn);
        EXPECT_EQ(engine.State().step, 32);
        EXPECT_EQ(engine.Values()[3], LightValue{});
    }
}

TEST(LightEngine, StaticAndSpectrum) {
    LightEngine engine(7);
    engine.Static(Setting(5, 1));  // the multi-colour flag does not matter
    EXPECT_EQ(engine.Values()[4], (LightValue{0x12, 0x34, 0x56, 255}));
    engine.State().step = 191;
    engine.SpectrumCycle(Setting(2));
    EXPECT_EQ(engine.Values()[4], At(kColourWheel[0], 255));
    engine.SpectrumCycle(Setting(2, 0, 0));
    EXPECT_EQ(engine.Values()[4], At(kColourWheel[191], 255));
}

TEST(LightEngine, MouseWaveSpacesTheLightsBySeven) {
    LightEngine engine(7);
    engine.MouseWave(Setting(0, 1));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(engine.Values()[i], At(kColourWheel[2 + 7 * i], 255)) << i;
    }
    LightEngine single(7);
    single.State().step = 94;
    single.MouseWave(Setting(0));  // step 95, first light at curve entry 0 (95 + 1 wraps)
    EXPECT_EQ(single.Values()[0], (LightValue{0x12, 0x34, 0x56, Scale(kShortBreathingCurve[0], 255)}));
    EXPECT_EQ(single.Values()[1].brightness, Scale(kShortBreathingCurve[7], 255));
}

TEST(LightEngine, MouseRippleCarriesOneMarkRoundTheLights) {
    MouseLighting mouse;  // constructed with one mark at ring position 0
    const LightSetting s = Setting(9, 1);
    mouse.StartMode(s);
    mouse.ComputeFrame(0);
    // Light 0 lit from the mark, then faded once; the colour is 12 wheel entries past the step (1).
    EXPECT_EQ(mouse.Value(0), At(kColourWheel[13], Scale(215, 255)));
    for (size_t i = 1; i < 7; ++i) {
        EXPECT_EQ(mouse.Value(i).brightness, 0) << i;
    }
    EXPECT_EQ(mouse.ReactiveCopy().ring[1], 1);
    mouse.ComputeFrame(0);
    EXPECT_EQ(mouse.Value(0).brightness, Scale(175, 255));
    EXPECT_EQ(mouse.Value(1).brightness, Scale(215, 255));
    // Nine groups each take a colour: the step moves 1 + 9 x 12 per frame, wrapping at 192.
    EXPECT_EQ(mouse.EngineStateCopy().step, (2 * (1 + 9 * 12) + 0) % 192);
}

TEST(LightEngine, RingRotationsAreClosed) {
    ReactiveBuffers r;
    r.ring[0] = 1;
    for (int i = 0; i < 24; ++i) {
        r.RotateRing(true);
        if (i == 22) {
            EXPECT_EQ(r.saved, 1);  // the mark passes through the saved byte and comes back
        }
    }
    EXPECT_EQ(r.ring[0], 1);
    for (int i = 0; i < 24; ++i) {
        r.RotateRing(false);
    }
    EXPECT_EQ(r.ring[0], 1);
    r.RotateClosed(8, false);
    EXPECT_EQ(r.ring[7], 1);
    r.RotateClosed(8, true);
    EXPECT_EQ(r.ring[0], 1);
}

TEST(LightEngine, PadRipplesMarkOnEverySecondFrame) {
    struct Case {
        size_t lights;
        uint8_t mode;
        uint8_t direction;
        int firstLitFrame;
        std::vector<size_t> lit;
    };
    const Case cases[] = {
        // Down: the mark goes to position 7 (a ring position no pair reads), then 6: lights 7 and 8.
        {15, 7, 1, 4, {7, 8}},
        // Up: position 1, pair 1 (lights 2 and 13).
        {15, 7, 0, 2, {2, 13}},
        // The headset has no light 13: only light 2 of that pair.
        {13, 7, 0, 2, {2}},
        // Light ripple, up: ring position 1 lights light 1.
        {13, 6, 0, 2, {1}},
    };
    for (const auto& c : cases) {
        PadLighting pad(c.lights);
        pad.StartMode(Setting(c.mode, 0, c.direction));
        for (int frame = 0; frame <= c.firstLitFrame; ++frame) {
            pad.ComputeFrame(0);
            for (size_t light = 0; light < c.lights; ++light) {
                const bool expectLit =
                    frame == c.firstLitFrame && std::find(c.lit.begin(), c.lit.end(), light) != c.lit.end();
                EXPECT_EQ(pad.Value(light).brightness, expectLit ? Scale(215, 255) : 0)
                    << c.lights << " mode " << int(c.mode) << " frame " << frame << " light " << light;
            }
        }
    }
}

TEST(LightEngine, PadRippleKeepsColoursWhileTheFirstIntensityIsLit) {
    LightEngine engine(15);
    engine.Fill({1, 2, 3, 0});
    engine.Reactive().intensity[0] = 255;
    engine.PairRipple(Setting(7, 1, 1));
    EXPECT_EQ(engine.State().step, 1);  // no colour taken from the wheel
    EXPECT_EQ(engine.Values()[1], (LightValue{1, 2, 3, Scale(215, 255)}));

    engine.Reactive().intensity[0] = 0;
    engine.PairRipple(Setting(7, 1, 1));
    EXPECT_EQ(engine.State().step, (2 + 7 * 12) % 192);
}

TEST(CustomEffectList, PlaysEachStepForItsTime) {
    MouseLighting mouse;
    std::vector<CustomEffect> steps(3);
    steps[0].setting = {5, 4, 2, 1, 0, 10, 20, 30};  // static for 100 ms
    steps[0].timeMs = 100;
    steps[1].setting = {5, 4, 2, 1, 0, 0, 0, 0};  // never shown: no time
    steps[1].timeMs = 0;
    steps[2].setting = {5, 1, 2, 1, 0, 40, 50, 60};  // static, 50 ms
    steps[2].timeMs = 50;
    mouse.ApplyLightSettings(Setting(12), steps, {});
    struct Probe {
        uint64_t t;
        LightValue value;
    };
    const Probe probes[] = {
        {1000, {10, 20, 30, 255}},
        {1099, {10, 20, 30, 255}},
        {1100, {40, 50, 60, 80}},
        {1149, {40, 50, 60, 80}},
        {1150, {10, 20, 30, 255}},
        // After a long pause whole rounds are skipped: 150 ms per round.
        {1000 + 150ull * 1000000000ull + 120, {40, 50, 60, 80}},
    };
    for (const auto& p : probes) {
        mouse.ComputeFrame(p.t);
        EXPECT_EQ(mouse.Value(6), p.value) << p.t;
    }

    // An empty list, or one whose steps name the list itself, is dark.
    steps[0].setting.mode = 12;
    steps[2].setting.mode = 13;
    for (auto list : {std::vector<CustomEffect>{}, steps}) {
        MouseLighting dark;
        dark.ApplyLightSettings(Setting(5), {}, {});
        dark.ComputeFrame(0);
        dark.ApplyLightSettings(Setting(12), list, {});
        dark.ComputeFrame(10);
        EXPECT_EQ(dark.Value(0), LightValue{});
    }
}

// A breathing step of a custom list breathes at its own speed on the lighting thread's passes: over two
// cycles of 128 frames its brightness turns from rising to falling and back no more than four times,
// and the peaks lie one cycle apart. Computed at every pass it would breathe 36 times as fast, faster
// than the picture shows frames.
TEST(CustomEffectList, BreathingStepRisesAndFallsOverItsWholeCycle) {
    MouseLighting mouse;
    CustomEffect breathing;
    breathing.setting = {4, 4, 2, 1, 0, 0x00, 0x80, 0xFF};
    breathing.timeMs = 3600000;
    mouse.ApplyLightSettings(Setting(12), std::vector<CustomEffect>{breathing}, {});
    ManualLightClock clock(5000);
    LightingRunner runner(mouse, clock);
    runner.Start();
    const uint64_t cycleMs = 128ull * FrameInterval(2) * kTickMs;
    std::vector<uint8_t> seen;
    for (uint64_t t = 0; t < 2 * cycleMs; ++t) {
        clock.AdvanceMs(1);
        runner.RunDue();
        seen.push_back(mouse.Value(0).brightness);
    }
    int turns = 0;
    int direction = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        const int d = seen[i] > seen[i - 1] ? 1 : seen[i] < seen[i - 1] ? -1 : 0;
        if (d != 0 && direction != 0 && d != direction) {
            ++turns;
        }
        direction = d != 0 ? d : direction;
    }
    EXPECT_LE(turns, 4);
    const uint8_t peak = *std::max_element(seen.begin(), seen.end());
    EXPECT_EQ(peak, 255 * 255 / 256);
    const auto first = std::find(seen.begin(), seen.end(), peak) - seen.begin();
    ASSERT_LT(static_cast<uint64_t>(first), cycleMs);
    EXPECT_EQ(seen[static_cast<size_t>(first) + cycleMs], peak);
    EXPECT_LT(seen[static_cast<size_t>(first) + cycleMs - 1], peak);
}

class ZoneTest : public ::testing::Test {
  protected:
    void SetUp() override { SharedZoneStates::Instance().Reset(); }
    void TearDown() override { SharedZoneStates::Instance().Reset(); }
};

TEST_F(ZoneTest, EachZoneModeOverPasses) {
    const Rgb own{9, 8, 7};
    auto zone = [&](uint8_t mode, uint8_t speed, uint8_t multi, uint8_t present = 1) {
        return ZoneSetting{mode, 2, speed, 0, multi, own.red, own.green, own.blue, present};
    };
    struct Case {
        const char* name;
        ZoneSetting zone;
        int passes;          // passes 1 ms apart from t = 1
        LightValue last;     // the value after the last pass
        uint8_t phase, hue;  // the state after it
    };
    const Case cases[] = {
        // Phase grows by speed + 4 = 8: the 16th pass shows phase 120 and restarts with the next hue.
        {"breathing", zone(0, 4, 0), 16, At(own, Scale(kBreathingCurve[120], 135)), 0, 1},
        {"breathing multi", zone(0, 4, 1), 17, At(kColourWheel[1], 0), 8, 1},
        {"static", zone(1, 0, 1), 3, At(own, 135), 0, 0},
        // Speed 4: a change every 1400 ms, the hue 14 on each; passes end at 1400 (on) and 2800 (off).
        {"blink on", zone(2, 4, 1), 1400, At(kColourWheel[14], 135), 0, 14},
        {"blink off", zone(2, 4, 1), 2800, LightValue{}, 0, 28},
        // Interval 7: the hue moves on every 7th pass, whatever the multi-colour flag.
        {"colour cycle", zone(3, 4, 0), 21, At(kColourWheel[3], 135), 0, 3},
        {"off", zone(4, 0, 0, 0), 1, LightValue{}, 0, 0},
        // Entries that do not exist leave the frame alone, except for off.
        {"absent static", zone(1, 0, 0, 0), 1, LightValue{1, 1, 1, 1}, 0, 0},
        {"unknown mode", zone(5, 0, 0), 1, LightValue{1, 1, 1, 1}, 0, 0},
    };
    for (const auto& c : cases) {
        SharedZoneStates::Instance().Reset();
        LightValue value{1, 1, 1, 1};
        for (int pass = 1; pass <= c.passes; ++pass) {
            value = {1, 1, 1, 1};
            SharedZoneStates::Instance().Apply({&c.zone, 1}, {&value, 1}, static_cast<uint64_t>(pass));
        }
        EXPECT_EQ(value, c.last) << c.name;
        const ZoneState state = SharedZoneStates::Instance().Get(0);
        EXPECT_EQ(state.phase, c.phase) << c.name;
        EXPECT_EQ(state.hue, c.hue) << c.name;
    }
}

TEST_F(ZoneTest, BreathingHueStopsBetween191And192) {
    ZoneSetting z{0, 4, 255, 0, 1, 0, 0, 0, 1};  // speed 255: a new breath on every pass
    ZoneState state;
    state.hue = 190;
    std::vector<uint8_t> hues;
    for (int i = 0; i < 5; ++i) {
        LightValue v;
        ApplyZone(z, state, v, 0, ZoneRules::Pad);
        hues.push_back(state.hue);
    }
    EXPECT_EQ(hues, (std::vector<uint8_t>{191, 192, 191, 192, 191}));
}

TEST_F(ZoneTest, PadAndHeadsetShareOneStatePerLightBehindTheLock) {
    // Light 3 in colour cycle at an interval of 0: its hue moves on once per pass of either device.
    std::vector<ZoneSetting> zones(4);
    zones[3] = {3, 4, 9, 0, 0, 0, 0, 0, 1};
    PadLighting pad(PadLighting::kMousePadLights);
    PadLighting headset(PadLighting::kHeadsetLights);
    pad.ApplyLightSettings(Setting(8), {}, zones);
    headset.ApplyLightSettings(Setting(8), {}, zones);
    constexpr int kPasses = 1000;
    std::thread a([&] {
        for (int i = 0; i < kPasses; ++i) {
            pad.Pass(i, false);
        }
    });
    std::thread b([&] {
        for (int i = 0; i < kPasses; ++i) {
            headset.Pass(i, false);
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(SharedZoneStates::Instance().Get(3).hue, (2 * kPasses) % 192);
    EXPECT_EQ(pad.Value(2), LightValue{});  // lights without a zone keep the frame (off)
}

}  // namespace
