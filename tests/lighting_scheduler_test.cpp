/*
 * Checks how FrameScheduler turns elapsed milliseconds into passes, 2 ms ticks and due frames, and
 * how LightingRunner drives a device lighting from a clock. Drain pulls every pass due up to a
 * time and tallies it in a Count, so the tests can compare passes, ticks and frame times across
 * thread kinds, intervals and wake patterns. A scheduler gets Start before anything is drained,
 * and SetInterval or Resync may come between drains. The runner test moves one clock forward a
 * millisecond at a time and jumps another to each NextWakeMs, then expects equal frame counts and
 * equal light values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/lighting/DeviceLighting.h"
#include "device/lighting/FrameScheduler.h"
#include "device/lighting/KeyboardLighting.h"
#include "device/lighting/LightClock.h"
#include "device/lighting/LightingRunner.h"
#include "device/lighting/ZoneOverlay.h"

namespace {

using namespace lighting;

// Tally of one Drain: the passes handed out, how many of them carried a tick, and the scheduler
// time of each pass that had a frame due, kept in order so two schedules can be compared.
struct Count {
    int passes = 0;
    int ticks = 0;
    std::vector<uint64_t> frames;
};

// Takes passes until NextPass yields nothing, so afterwards no pass is left due at or before
// untilMs and a later Drain only sees newer time.
Count Drain(FrameScheduler& scheduler, uint64_t untilMs) {
    Count count;
    while (auto pass = scheduler.NextPass(untilMs)) {
        ++count.passes;
        count.ticks += pass->tick ? 1 : 0;
        if (pass->frameDue) {
            count.frames.push_back(pass->timeMs);
        }
    }
    return count;
}

TEST(FrameScheduler, CountsTwoMillisecondTicksForBothThreadKinds) {
    struct Case {
        LightThreadKind kind;
        uint8_t interval;
        uint64_t runMs;
        int passes, ticks, frames;
        uint64_t firstFrameMs;
    };
    // Row one traced: 140 ms hold 70 ticks of 2 ms. Interval 7 asks for a frame every 7 ticks, so
    // every 14 ms, which gives 10 frames with the first at start + 14. ClockTicks hands out a pass
    // for every millisecond (140), PassTicks one per tick (70), and the tick and frame counts
    // agree between the two.
    const Case cases[] = {
        {LightThreadKind::ClockTicks, 7, 140, 140, 70, 10, 14},
        {LightThreadKind::PassTicks, 7, 140, 70, 70, 10, 14},
        {LightThreadKind::ClockTicks, 28, 560, 560, 280, 10, 56},
        {LightThreadKind::PassTicks, 28, 560, 280, 280, 10, 56},
        // An interval of 0 (a speed level outside the table): a frame on every tick.
        {LightThreadKind::PassTicks, 0, 10, 5, 5, 5, 2},
        {LightThreadKind::ClockTicks, 0, 10, 10, 5, 5, 2},
    };
    for (const auto& c : cases) {
        FrameScheduler scheduler(c.kind);
        scheduler.SetInterval(c.interval);
        // Frame times are counted from the start time, which is why each expected time is offset
        // by 1000.
        scheduler.Start(1000);
        const Count count = Drain(scheduler, 1000 + c.runMs);
        EXPECT_EQ(count.passes, c.passes) << int(c.interval);
        EXPECT_EQ(count.ticks, c.ticks) << int(c.interval);
        ASSERT_EQ(count.frames.size(), static_cast<size_t>(c.frames)) << int(c.interval);
        // The ASSERT above ends the test on a wrong frame count, so front() is only reached with
        // the expected number of frames.
        EXPECT_EQ(count.frames.front(), 1000 + c.firstFrameMs) << int(c.interval);
        for (size_t i = 1; i < count.frames.size(); ++i) {
            // Frames are interval ticks of 2 ms apart, or one tick apart when the interval is 0.
            EXPECT_EQ(count.frames[i] - count.frames[i - 1], c.interval == 0 ? 2u : c.interval * 2u);
        }
    }
}

TEST(FrameScheduler, SleepingUntilTheNextFrameGivesTheSameFrames) {
    for (auto kind : {LightThreadKind::ClockTicks, LightThreadKind::PassTicks}) {
        FrameScheduler polling(kind);
        FrameScheduler sleeping(kind);
        polling.Start(5);
        sleeping.Start(5);
        std::vector<uint64_t> polled;
        std::vector<uint64_t> slept;
        // One step per millisecond from the start time, as a thread that wakes every millisecond
        // would see it.
        for (uint64_t now = 5; now <= 2005; ++now) {
            // The speed changes now and then, as the user moves the slider.
            const uint8_t interval = now < 700 ? 13 : now < 1300 ? 28 : 7;
            polling.SetInterval(interval);
            for (uint64_t t : Drain(polling, now).frames) {
                polled.push_back(t);
            }
            // A speed change wakes the sleeper: the passes before it keep the old interval.
            if (now == sleeping.NextFrameMs() || now == 700 || now == 1300) {
                // Same order as the polling side, which drained up to now - 1 on the previous step
                // before this step's SetInterval; only after that is the current millisecond
                // drained under the new interval.
                for (uint64_t t : Drain(sleeping, now - 1).frames) {
                    slept.push_back(t);
                }
                sleeping.SetInterval(interval);
                for (uint64_t t : Drain(sleeping, now).frames) {
                    slept.push_back(t);
                }
                // After each wake the next frame lies strictly ahead, so sleeping until
                // NextFrameMs never lands on a frame that has already passed.
                EXPECT_GT(sleeping.NextFrameMs(), now);
            }
        }
        EXPECT_EQ(polled, slept);
        // Keeps the equality above from passing on a run with only a handful of frames.
        EXPECT_GT(polled.size(), 80u);
    }
}

TEST(FrameScheduler, PausesAndLongStallsCountNothing) {
    FrameScheduler scheduler(LightThreadKind::PassTicks);
    scheduler.SetInterval(7);
    scheduler.Start(0);
    // Ticks fall at 2, 4, 6, 8 and 10 ms; with interval 7 no frame is due yet, so all five stay
    // counted.
    Drain(scheduler, 10);  // 5 ticks
    EXPECT_EQ(scheduler.TickCount(), 5u);
    // Resync moves the scheduler to 60000 without ticking through the gap. Draining to 60004 then
    // adds only the ticks at 60002 and 60004, which take the count from 5 to 7.
    scheduler.Resync(60000);  // back from a pause of a minute
    EXPECT_EQ(Drain(scheduler, 60004).ticks, 2);
    EXPECT_EQ(scheduler.TickCount(), 0u);  // the 7th tick made a frame

    // A thread stalled for an hour handles at most the last second.
    const Count stalled = Drain(scheduler, 60004 + 3600000);
    // PassTicks yields one pass per 2 ms, so a backlog capped at kMaxBacklogMs allows half that
    // many passes, plus one.
    EXPECT_LE(stalled.passes, static_cast<int>(FrameScheduler::kMaxBacklogMs / 2 + 1));
    // Once drained, nothing is due again at the same time, so the stalled scheduler has caught up.
    EXPECT_FALSE(scheduler.NextPass(60004 + 3600000));
}

// A device lighting with its setting, driven by a thread that wakes every millisecond, against one
// that sleeps until the runner's next wake time: after the same time, the same frames.
TEST(LightingRunner, SleepingThreadComputesWhatAPollingThreadComputes) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DeviceLighting>()> make;
    };
    // Twenty default zone settings with only index 2 set. The same vector serves the pad and
    // keyboard cases, while the custom-list case passes none.
    std::vector<ZoneSetting> zones(20);
    zones[2] = {1, 3, 0, 0, 0, 1, 2, 3, 1};  // static: changes nothing from pass to pass
    // Two custom steps with timeMs 300 and 500, used only by the keyboard custom-list case.
    std::vector<CustomEffect> steps(2);
    steps[0].setting = {1, 4, 4, 1, 0, 0, 0, 0};
    steps[0].timeMs = 300;
    steps[1].setting = {8, 4, 4, 1, 1, 0, 0, 0};
    steps[1].timeMs = 500;
    const Case cases[] = {
        {"mouse blink",
         [] {
             auto m = std::make_unique<MouseLighting>();
             m->StartMode({8, 4, 4, 1, 1, 0, 0, 0});
             return m;
         }},
        {"mouse ripple",
         [] {
             auto m = std::make_unique<MouseLighting>();
             m->StartMode({9, 3, 2, 0, 1, 0, 0, 0});
             return m;
         }},
        {"pad pair ripple with a zone",
         [&] {
             auto p = std::make_unique<PadLighting>(PadLighting::kMousePadLights);
             p->ApplyLightSettings({7, 4, 1, 1, 1, 0, 0, 0}, {}, zones);
             return p;
         }},
        {"keyboard sparkle with a zone",
         [&] {
             auto k = std::make_unique<KeyboardLighting>();
             // Both builds of this case get the same seed, so the random sparkle is the same in
             // the polled run and the slept run.
             k->SeedRandom(99);
             k->ApplyLightSettings({9, 4, 3, 1, 1, 0, 0, 0}, {}, zones);
             return k;
         }},
        {"keyboard custom list",
         [&] {
             auto k = std::make_unique<KeyboardLighting>();
             k->ApplyLightSettings({25, 4, 3, 1, 1, 0, 0, 0}, steps, {});
             return k;
         }},
    };
    // The run covers 3000 ms from a start that is not zero.
    constexpr uint64_t kStart = 777;
    constexpr uint64_t kEnd = kStart + 3000;
    for (const auto& c : cases) {
        // SharedZoneStates is a single instance for the process. Resetting it before each build
        // keeps state left by the previous run out of this one.
        SharedZoneStates::Instance().Reset();
        auto polled = c.make();
        ManualLightClock pollClock(kStart);
        LightingRunner pollRunner(*polled, pollClock);
        pollRunner.Start();
        uint32_t polledFrames = 0;
        // Polling side: one millisecond per step, summing the frames each RunDue reports.
        while (pollClock.NowMs() < kEnd) {
            pollClock.AdvanceMs(1);
            polledFrames += pollRunner.RunDue();
        }

        SharedZoneStates::Instance().Reset();
        auto slept = c.make();
        ManualLightClock sleepClock(kStart);
        LightingRunner sleepRunner(*slept, sleepClock);
        sleepRunner.Start();
        uint32_t sleptFrames = 0;
        int wakes = 0;
        // Sleeping side: jumps the clock straight to each wake time up to kEnd and counts the
        // wakes.
        while (sleepRunner.NextWakeMs() <= kEnd) {
            sleepClock.Set(sleepRunner.NextWakeMs());
            sleptFrames += sleepRunner.RunDue();
            ++wakes;
        }
        // A final run at kEnd, so both sides have covered the same span even when the last wake
        // fell earlier.
        sleepClock.Set(kEnd);
        sleptFrames += sleepRunner.RunDue();

        EXPECT_EQ(polledFrames, sleptFrames) << c.name;
        // Buffers are sized by LightCount and CopyValues fills them with the final light values,
        // so equal vectors mean both lightings ended in the same state.
        std::vector<LightValue> a(polled->LightCount());
        std::vector<LightValue> b(slept->LightCount());
        polled->CopyValues(a);
        slept->CopyValues(b);
        EXPECT_EQ(a, b) << c.name;
        // For lightings that need no pass between frames, the wakes must match the frames. The
        // final run at kEnd adds to sleptFrames but is not counted as a wake.
        if (!slept->NeedsEveryPass()) {
            EXPECT_EQ(wakes, static_cast<int>(sleptFrames)) << c.name << ": woke only for frames";
        }
    }
}

}  // namespace
