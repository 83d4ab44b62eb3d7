#pragma once

#include <cstdint>

#include "device/lighting/DeviceLighting.h"
#include "device/lighting/FrameScheduler.h"
#include "device/lighting/LightClock.h"

namespace lighting {

// The timing of one lighting thread: the thread calls RunDue whenever it wakes and then sleeps until
// NextWakeMs, or until its event says the settings changed or it must stop. The frames come out as a
// thread waking every millisecond would compute them, with the pass times they would have had.
class LightingRunner {
  public:
    LightingRunner(ILightEffects& effects, const ILightClock& clock);

    // Thread start: tick counting begins now.
    void Start();
    // After a pause (channel closed, light pause): the time in between counts no ticks.
    void Resync();
    // Every pass due by now; returns how many frames fell due by the frame interval.
    uint32_t RunDue();
    uint64_t NextWakeMs() const;

    const FrameScheduler& Scheduler() const { return scheduler_; }

  private:
    ILightEffects& effects_;
    const ILightClock& clock_;
    FrameScheduler scheduler_;
};

}  // namespace lighting
