#pragma once

#include <chrono>
#include <cstdint>

namespace lighting {

// Every lighting thread counts one tick per 2 ms of a precise clock.
inline constexpr uint32_t kTickMs = 2;

// The millisecond clock the lighting reads; tests and the debug command move it by hand.
class ILightClock {
  public:
    virtual ~ILightClock() = default;
    virtual uint64_t NowMs() const = 0;
};

class SteadyLightClock final : public ILightClock {
  public:
    uint64_t NowMs() const override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
};

class ManualLightClock final : public ILightClock {
  public:
    explicit ManualLightClock(uint64_t startMs = 0) : now_(startMs) {}
    uint64_t NowMs() const override { return now_; }
    void Set(uint64_t ms) { now_ = ms; }
    void AdvanceMs(uint64_t ms) { now_ += ms; }
    void AdvanceTicks(uint64_t ticks) { now_ += ticks * kTickMs; }

  private:
    uint64_t now_;
};

}  // namespace lighting
