#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/EventLoop.h"
#include "ui/PendingSend.h"

namespace ui {

// The loop of the tests: time is virtual and moves only when the test says so. Advance fires due timers
// in time order (ties in the order they were started) and delivers posted and sent work in order after
// each step. Posts and sends may come from any thread; the thread that creates the loop is its own.
class DeterministicEventLoop : public IEventLoop {
  public:
    DeterministicEventLoop();
    ~DeterministicEventLoop() override;

    void Post(Task task) override;
    std::optional<intptr_t> Send(SendTask task, StopToken stop = {}) override;
    TimerId StartTimer(uint32_t periodMs, Task onFire) override;
    void StopTimer(TimerId id) override;
    uint64_t NowMs() const override { return now_.load(); }
    // Delivers work and, when idle, jumps the clock to the next timer; ends when done() holds, on a quit,
    // or when nothing is queued and no timer is armed (false).
    bool RunUntil(const std::function<bool()>& done) override;
    void Quit(int exitCode) override;
    bool IsQuitting() const override { return quitting_; }
    int ExitCode() const override { return exitCode_; }
    bool IsLoopThread() const override { return std::this_thread::get_id() == owner_; }

    // Moves the clock forward by ms, firing what falls due on the way, and delivers queued work.
    void Advance(uint64_t ms);
    // Delivers queued work (and what it queues in turn) without moving the clock; the number run.
    size_t RunUntilIdle();
    // Blocks until another thread queued something (for tests that wait on a worker).
    void WaitForQueued();
    size_t QueuedCount() const;
    size_t ArmedTimerCount() const { return timers_.size(); }
    void ClearQuit() { quitting_ = false; }
    // Refuses further work and releases every worker waiting in a send.
    void Shutdown();

  private:
    struct Timer {
        uint64_t due;
        uint32_t period;
        uint64_t seq;
        Task task;
    };
    bool RunOne();
    bool FireNextTimer(uint64_t limit);

    const std::thread::id owner_;
    std::atomic<uint64_t> now_{0};
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Task> queue_;
    std::vector<std::weak_ptr<PendingSend>> sends_;
    bool shutDown_ = false;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
    uint64_t nextSeq_ = 0;
    bool quitting_ = false;
    int exitCode_ = 0;
};

}  // namespace ui
