#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "device/lighting/LightTypes.h"

namespace lighting {

// The running state of one light's own effect.
struct ZoneState {
    uint8_t phase = 0;
    uint8_t hue = 0;  // colour position on the wheel
    uint8_t counter = 0;
    bool on = false;
    uint64_t lastChangeMs = 0;
};

enum class ZoneMode : uint8_t { Breathing = 0, Static = 1, Blink = 2, ColourCycle = 3, Off = 4 };

// Which zone modes play only for lights whose list entry exists. The two rule sets differ only for
// entries that do not exist, which read as mode 0 anyway.
enum class ZoneRules : uint8_t {
    Pad,       // mouse pad and headset: every mode but off
    Keyboard,  // breathing and colour cycle
};

// One pass of a light's own effect: replaces `value` and moves `state` on. Returns false, leaving the
// value as the frame computed it, for a mode outside 0-4 or an entry that does not play.
bool ApplyZone(const ZoneSetting& zone, ZoneState& state, LightValue& value, uint64_t nowMs, ZoneRules rules);

// True when a zone of this setting changes from pass to pass (its light needs every pass drawn).
bool ZoneAnimates(const ZoneSetting& zone);

// The zone state of the mouse pad and the headset, kept once for the whole process as the system
// does (light n of the pad and light n of the headset share it). Both lighting threads apply their
// zones at once, so the state sits behind its own lock.
class SharedZoneStates {
  public:
    static constexpr size_t kLights = 128;

    static SharedZoneStates& Instance();

    // Applies `zones` (entry i belongs to light i) over `values` under the lock.
    void Apply(std::span<const ZoneSetting> zones, std::span<LightValue> values, uint64_t nowMs);
    ZoneState Get(size_t light) const;
    void Reset();

  private:
    mutable std::mutex mutex_;
    std::array<ZoneState, kLights> states_{};
};

}  // namespace lighting
