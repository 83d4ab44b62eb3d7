// Frame computations must not allocate. This file replaces the global operator new of the test program
// with one that forwards to malloc and counts only on a thread that asked for it, inside a scope, so
// every other test runs exactly as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "device/lighting/DeviceLighting.h"
#include "device/lighting/KeyboardLighting.h"
#include "device/lighting/LightClock.h"
#include "device/lighting/LightingRunner.h"

namespace {

// Thread-local, so allocations on other threads, such as a lighting thread, are never counted.
// Only the thread that opened a counter counts.
thread_local bool tCounting = false;
thread_local size_t tAllocations = 0;

// The constructor zeroes the count and turns counting on, and the destructor turns it off. A
// nested counter would reset the count and stop the outer one's counting when it closes.
class CountAllocations {
  public:
    CountAllocations() {
        tAllocations = 0;
        tCounting = true;
    }
    ~CountAllocations() { tCounting = false; }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    size_t Count() const { return tAllocations; }
};

}  // namespace

// Kept out of line: inlined, the compiler would see free() meet a pointer from a new-expression.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // The count goes up before malloc, so an allocation that then fails is counted too.
    if (tCounting) {
        ++tAllocations;
    }
    // Size zero is raised to 1 so a successful call never returns null.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    // The throwing form must report failure with bad_alloc, never with a null pointer.
    throw std::bad_alloc();
}
// Forwarding makes an array allocation count exactly once.
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// The nothrow forms too: the library (temporary buffers of stable_sort) pairs them with the delete below.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Counted like the throwing form, but a failure returns null instead of throwing.
    if (tCounting) {
        ++tAllocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
// Every replaced new gets its memory from malloc, so every delete form returns it with free, and
// the sized forms ignore the size.
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace lighting;

TEST(LightingAllocation, TheCounterSeesAnAllocationInItsScopeOnly) {
    // Called as functions, which the compiler may not leave out as it may a new-expression.
    void* outside = ::operator new(16);
    size_t counted = 0;
    {
        CountAllocations counter;
        void* inside = ::operator new(16);
        // Read before the delete, which is never counted anyway.
        counted = counter.Count();
        ::operator delete(inside);
    }
    ::operator delete(outside);
    // Exactly one shows both that the counter sees a call inside its scope and that it ignores the
    // one outside.
    EXPECT_EQ(counted, 1u);
}

TEST(LightingAllocation, NoFrameOfAnyModeAllocates) {
    // Zones vary mode (i % 6, so 0 to 5), speed (i % 5) and the multi-colour flag (i % 2), and
    // each is marked present, so the overlays take many paths.
    std::vector<ZoneSetting> zones(126);
    for (size_t i = 0; i < zones.size(); ++i) {
        zones[i] = {static_cast<uint8_t>(i % 6),
                    3,
                    static_cast<uint8_t>(i % 5),
                    0,
                    static_cast<uint8_t>(i % 2),
                    10,
                    20,
                    30,
                    1};
    }
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<DeviceLighting>()> make;
        int modes;
        std::vector<CustomEffect> steps;
    };
    // A two-step custom list: mode a for 20 ms, then mode b for 30 ms.
    auto steps = [](uint8_t a, uint8_t b) {
        std::vector<CustomEffect> list(2);
        list[0].setting = {a, 4, 4, 1, 1, 9, 9, 9};
        list[0].timeMs = 20;
        list[1].setting = {b, 4, 4, 0, 0, 9, 9, 9};
        list[1].timeMs = 30;
        return list;
    };
    // Each device kind is run through every mode number below its count.
    const Kind kinds[] = {
        {"mouse", [] { return std::make_unique<MouseLighting>(); }, 14, steps(9, 8)},
        {"mousepad", [] { return std::make_unique<PadLighting>(PadLighting::kMousePadLights); }, 11,
         steps(7, 6)},
        {"headset", [] { return std::make_unique<PadLighting>(PadLighting::kHeadsetLights); }, 11,
         steps(4, 0)},
        {"keyboard", [] { return std::make_unique<KeyboardLighting>(); }, 27, steps(6, 19)},
    };
    // Slots map positions 0 to 125 to themselves for KeyReaction.
    std::array<uint8_t, 126> slots;
    for (size_t p = 0; p < slots.size(); ++p) {
        slots[p] = static_cast<uint8_t>(p);
    }
    for (const auto& kind : kinds) {
        for (int mode = 0; mode < kind.modes; ++mode) {
            // A fresh object per mode, so setup allocations happen before counting starts.
            auto lighting = kind.make();
            // The direction alternates with the mode number, and multi-colour is on for every
            // third mode.
            const LightSetting s{static_cast<uint8_t>(mode),          3, 4, static_cast<uint8_t>(mode % 2),
                                 static_cast<uint8_t>(mode % 3 == 0), 1, 2, 3};
            lighting->ApplyLightSettings(s, kind.steps, zones);
            lighting->StartMode(s);
            ManualLightClock clock(100);
            LightingRunner runner(*lighting, clock);
            runner.Start();
            auto* keyboard = dynamic_cast<KeyboardLighting*>(lighting.get());
            // Sized before counting, so CopyValues only fills values into it.
            std::vector<LightValue> out(lighting->LightCount());

            size_t allocations = 0;
            {
                CountAllocations counter;
                for (int frame = 0; frame < 60; ++frame) {
                    // The keyboard gets a key reaction on every fifth frame, with the flag true on
                    // every other reaction (frames 0, 10, 20 and so on).
                    if (keyboard != nullptr && frame % 5 == 0) {
                        keyboard->KeyReaction(static_cast<uint8_t>(frame), frame % 10 == 0, slots);
                    }
                    // Frames are 14 ms apart, starting at t = 100.
                    lighting->ComputeFrame(100 + 14 * frame);
                    lighting->ApplyZoneOverlays(100 + 14 * frame);
                }
                // Moving the clock 300 ms makes passes due, so the runner's own path is inside the
                // counted scope too.
                clock.AdvanceMs(300);
                runner.RunDue();
                lighting->CopyValues(out);
                allocations = counter.Count();
            }
            // Any allocation in frames, overlays, reactions, runner passes or the copy fails this
            // mode and names it.
            EXPECT_EQ(allocations, 0u) << kind.name << " mode " << mode;
        }
    }
}

}  // namespace
