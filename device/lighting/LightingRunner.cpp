#include "device/lighting/LightingRunner.h"

namespace lighting {

LightingRunner::LightingRunner(ILightEffects& effects, const ILightClock& clock)
    : effects_(effects), clock_(clock), scheduler_(effects.ThreadKind()) {}

void LightingRunner::Start() {
    scheduler_.SetInterval(effects_.FrameIntervalTicks());
    scheduler_.Start(clock_.NowMs());
}

void LightingRunner::Resync() {
    scheduler_.SetInterval(effects_.FrameIntervalTicks());
    scheduler_.Resync(clock_.NowMs());
}

uint32_t LightingRunner::RunDue() {
    const uint64_t now = clock_.NowMs();
    const uint8_t interval = effects_.FrameIntervalTicks();
    uint32_t frames = 0;
    for (;;) {
        // The passes a sleeping thread catches up on ran under the interval it went to sleep with; a
        // new speed (the thread is woken for it) counts from the pass at hand.
        if (scheduler_.NextPassMs() >= now) {
            scheduler_.SetInterval(interval);
        }
        const auto pass = scheduler_.NextPass(now);
        if (!pass) {
            break;
        }
        effects_.Pass(pass->timeMs, pass->frameDue);
        frames += pass->frameDue ? 1 : 0;
    }
    scheduler_.SetInterval(interval);
    return frames;
}

uint64_t LightingRunner::NextWakeMs() const {
    return effects_.NeedsEveryPass() ? scheduler_.NextPassMs() : scheduler_.NextFrameMs();
}

}  // namespace lighting
