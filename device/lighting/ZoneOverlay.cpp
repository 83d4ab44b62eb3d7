/*
 * Computes one light's own zone effect into its LightValue, with a ZoneState carrying breathing
 * phase, hue, blink timing and a frame counter from one call to the next. ApplyZone chooses the
 * effect by the zone's mode and leaves the value untouched for modes past Off and for zones the
 * rules require to be present but are not. SharedZoneStates keeps one state per light under the
 * Pad rules behind a mutex, so different threads can apply, read and reset them.
 */
#include "device/lighting/ZoneOverlay.h"

#include <algorithm>

#include "device/lighting/LightTables.h"

namespace lighting {
namespace {

// Under the Pad rules every mode except Off needs a present entry; under other rules only
// breathing and colour cycle do.
bool NeedsPresence(uint8_t mode, ZoneRules rules) {
    if (rules == ZoneRules::Pad) {
        return mode != static_cast<uint8_t>(ZoneMode::Off);
    }
    return mode == static_cast<uint8_t>(ZoneMode::Breathing) ||
           mode == static_cast<uint8_t>(ZoneMode::ColourCycle);
}

}  // namespace

bool ApplyZone(const ZoneSetting& zone, ZoneState& state, LightValue& value, uint64_t nowMs,
               ZoneRules rules) {
    if (zone.mode > static_cast<uint8_t>(ZoneMode::Off) ||
        (NeedsPresence(zone.mode, rules) && !zone.present)) {
        return false;
    }
    const uint8_t z = Brightness(zone.brightness);
    const Rgb own{zone.red, zone.green, zone.blue};
    switch (static_cast<ZoneMode>(zone.mode)) {
        case ZoneMode::Breathing: {
            value = MakeValue(zone.multiColour ? kColourWheel[state.hue] : own,
                              Scale(kBreathingCurve[state.phase], z));
            // The phase moves speed + 4 per frame: speed 2 steps by 6 through 0 to 126 in 22
            // frames, then restarts at 0 with the next hue.
            const int phase = state.phase + zone.speed + 4;
            if (phase >= 128) {
                state.phase = 0;
                state.hue = state.hue + 1 > 192 ? 191 : static_cast<uint8_t>(state.hue + 1);
            } else {
                state.phase = static_cast<uint8_t>(phase);
            }
            break;
        }
        case ZoneMode::Static:
            value = MakeValue(own, z);
            break;
        case ZoneMode::Blink:
            if (nowMs - state.lastChangeMs >= BlinkHalfPeriodMs(zone.speed)) {
                state.on = !state.on;
                state.lastChangeMs = nowMs;
                state.hue = state.hue + 14 > 191 ? 0 : static_cast<uint8_t>(state.hue + 14);
            }
            value = state.on ? MakeValue(zone.multiColour ? kColourWheel[state.hue] : own, z) : LightValue{};
            break;
        case ZoneMode::ColourCycle:
            // The hue moves once per FrameInterval frames: speed 4 (interval 7) counts 0 to 6 and
            // then moves; an unknown speed gives 0 and moves on every frame.
            if (state.counter + 1 >= FrameInterval(zone.speed)) {
                state.counter = 0;
                state.hue = state.hue + 1 >= 192 ? 0 : static_cast<uint8_t>(state.hue + 1);
            } else {
                ++state.counter;
            }
            // The colour always comes from the wheel, whatever the zone's own colour or
            // multi-colour flag.
            value = MakeValue(kColourWheel[state.hue], z);
            break;
        case ZoneMode::Off:
            value = {};
            break;
    }
    return true;
}

bool ZoneAnimates(const ZoneSetting& zone) {
    return zone.mode == static_cast<uint8_t>(ZoneMode::Breathing) ||
           zone.mode == static_cast<uint8_t>(ZoneMode::Blink) ||
           zone.mode == static_cast<uint8_t>(ZoneMode::ColourCycle);
}

SharedZoneStates& SharedZoneStates::Instance() {
    // A function-local static, built once on first use; C++ makes that first construction
    // thread-safe.
    static SharedZoneStates instance;
    return instance;
}

void SharedZoneStates::Apply(std::span<const ZoneSetting> zones, std::span<LightValue> values,
                             uint64_t nowMs) {
    const size_t n = std::min({zones.size(), values.size(), kLights});
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < n; ++i) {
        // The result is not checked: a light whose zone is refused keeps the value passed in.
        ApplyZone(zones[i], states_[i], values[i], nowMs, ZoneRules::Pad);
    }
}

ZoneState SharedZoneStates::Get(size_t light) const {
    std::lock_guard lock(mutex_);
    return light < kLights ? states_[light] : ZoneState{};
}

void SharedZoneStates::Reset() {
    std::lock_guard lock(mutex_);
    states_.fill({});
}

}  // namespace lighting
