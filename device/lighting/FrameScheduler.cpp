/*
 * Replays the tick and frame counting of a thread that wakes on every pass. NextPass moves
 * nextPassMs_ up to the caller's clock one pass at a time, counts ticks by thread kind, and flags
 * a frame on each interval_-th tick. NextFrameMs says how long the thread may sleep.
 */
#include "device/lighting/FrameScheduler.h"

#include <algorithm>

#include "device/lighting/LightClock.h"

namespace lighting {

FrameScheduler::FrameScheduler(LightThreadKind kind)
    : kind_(kind), passMs_(kind == LightThreadKind::ClockTicks ? 1 : kTickMs) {}

void FrameScheduler::Start(uint64_t nowMs) {
    count_ = 0;
    Resync(nowMs);
}

void FrameScheduler::Resync(uint64_t nowMs) {
    lastTickMs_ = nowMs;
    nextPassMs_ = nowMs + passMs_;
}

std::optional<LightPass> FrameScheduler::NextPass(uint64_t nowMs) {
    if (nextPassMs_ > nowMs) {
        return std::nullopt;
    }
    if (nowMs - nextPassMs_ > kMaxBacklogMs) {
        const uint64_t skipped = (nowMs - nextPassMs_) / passMs_ * passMs_;
        nextPassMs_ += skipped;
        lastTickMs_ += skipped;
    }
    LightPass pass;
    pass.timeMs = nextPassMs_;
    nextPassMs_ += passMs_;
    // With 1 ms passes, a clock tick needs a 2 ms gap, so ClockTicks counts every second pass.
    pass.tick = kind_ == LightThreadKind::PassTicks || pass.timeMs - lastTickMs_ > 1;
    if (pass.tick) {
        lastTickMs_ = pass.timeMs;
        if (++count_ >= interval_) {
            count_ = 0;
            pass.frameDue = true;
        }
    }
    return pass;
}

uint64_t FrameScheduler::NextFrameMs() const {
    // Ticks still to count before the next frame: interval 5 with count 2 gives 3.
    const uint64_t ticks = count_ + 1 >= interval_ ? 1 : interval_ - count_;
    if (kind_ == LightThreadKind::PassTicks) {
        return nextPassMs_ + (ticks - 1) * passMs_;
    }
    return std::max(nextPassMs_, lastTickMs_ + ticks * kTickMs);
}

}  // namespace lighting
