#pragma once

#include <cstdint>
#include <optional>

namespace lighting {

enum class LightThreadKind : uint8_t {
    ClockTicks,  // mouse and keyboard: a pass every 1 ms, a tick once the clock moved by more than 1 ms
    PassTicks,   // mouse pad and headset: a pass is a 1 ms wait and a 1 ms sleep, and counts one tick
};

struct LightPass {
    uint64_t timeMs = 0;
    bool tick = false;      // the pass counted a tick
    bool frameDue = false;  // the tick count reached the frame interval and restarted
};

// The tick counting of a lighting thread without its millisecond polling: the thread asks for the
// passes that fell due while it slept and gets them one by one, with the ticks and frames a thread
// waking every millisecond would have counted, then sleeps until NextFrameMs (or NextPassMs when
// it has something to do on every pass).
class FrameScheduler {
  public:
    // A thread that falls further behind than this drops the backlog instead of racing through it,
    // as a stalled thread of the system loses the ticks it did not see.
    static constexpr uint64_t kMaxBacklogMs = 1000;

    explicit FrameScheduler(LightThreadKind kind);

    // A new thread: counting starts at `nowMs` from zero.
    void Start(uint64_t nowMs);
    // Back from a pause (channel closed, light pause): the time in between counts nothing.
    void Resync(uint64_t nowMs);
    // Ticks per frame (0: a frame on every tick); may change between passes.
    void SetInterval(uint8_t ticks) { interval_ = ticks; }

    // The next pass due at or before `nowMs`, or nothing when the thread is up to date.
    std::optional<LightPass> NextPass(uint64_t nowMs);

    uint64_t NextPassMs() const { return nextPassMs_; }
    uint64_t NextFrameMs() const;
    uint32_t TickCount() const { return count_; }
    uint32_t PassMs() const { return passMs_; }

  private:
    LightThreadKind kind_;
    uint32_t passMs_;
    uint64_t nextPassMs_ = 0;
    uint64_t lastTickMs_ = 0;
    uint32_t count_ = 0;
    uint8_t interval_ = 0;
};

}  // namespace lighting
