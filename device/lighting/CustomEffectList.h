#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/lighting/LightTypes.h"

namespace lighting {

// Plays the steps of a custom light effect in order, each for its time, starting again after the last.
// Steps without a positive time are never shown; a list with no such step plays nothing.
class CustomEffectList {
  public:
    // Copies the steps; the only allocation, made when settings are applied, never per frame.
    void Assign(std::span<const CustomEffect> effects);
    size_t Size() const { return effects_.size(); }

    // The step playing at `nowMs` (the first call starts the list there), or null when nothing plays.
    // `changed` tells whether the step differs from the one of the previous call.
    const CustomEffect* Advance(uint64_t nowMs, bool& changed);

  private:
    static uint64_t Duration(const CustomEffect& e) {
        return e.timeMs > 0 ? static_cast<uint64_t>(e.timeMs) : 0;
    }

    std::vector<CustomEffect> effects_;
    uint64_t cycleMs_ = 0;
    size_t index_ = 0;
    uint64_t stepStartMs_ = 0;
    bool started_ = false;
};

}  // namespace lighting
