/*
 * Copies the steps once and sums their positive times into one cycle length. Advance then walks on
 * from the current step by the elapsed time, wrapping after the last step.
 */
#include "device/lighting/CustomEffectList.h"

namespace lighting {

void CustomEffectList::Assign(std::span<const CustomEffect> effects) {
    effects_.assign(effects.begin(), effects.end());
    cycleMs_ = 0;
    for (const auto& e : effects_) {
        cycleMs_ += Duration(e);
    }
    index_ = 0;
    stepStartMs_ = 0;
    started_ = false;
}

const CustomEffect* CustomEffectList::Advance(uint64_t nowMs, bool& changed) {
    changed = false;
    if (cycleMs_ == 0) {
        return nullptr;
    }
    const size_t before = index_;
    if (!started_) {
        started_ = true;
        stepStartMs_ = nowMs;
        index_ = 0;
        changed = true;
    }
    // Whole rounds that passed (a long pause) are skipped at once rather than walked.
    if (nowMs - stepStartMs_ >= cycleMs_) {
        // An elapsed 1000 ms over a 150 ms cycle moves the start by 900 ms; the step is unchanged,
        // since whole rounds return to it.
        stepStartMs_ += (nowMs - stepStartMs_) / cycleMs_ * cycleMs_;
    }
    // Zero-time steps pass at once. With times 100, 0 and 50 started at 1000, a call at 1120 moves
    // through steps 0 and 1 and returns step 2.
    while (nowMs - stepStartMs_ >= Duration(effects_[index_])) {
        stepStartMs_ += Duration(effects_[index_]);
        index_ = index_ + 1 == effects_.size() ? 0 : index_ + 1;
    }
    changed = changed || index_ != before;
    return &effects_[index_];
}

}  // namespace lighting
