#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace devices {

enum class StopOutcome {
    NotRunning,
    Ended,     // the thread ended within the grace period
    TimedOut,  // it ended only after the grace period
};

// A background loop of a device object. Every wait of the loop goes through Wait*, so a stop request
// (or a poke after a settings change) ends the wait at once; a loop blocked elsewhere, in a read, is
// woken by the wake call given at start. The thread is always joined, never left behind.
class WorkerThread {
  public:
    static constexpr std::chrono::milliseconds kGracePeriod{1000};

    WorkerThread() = default;
    ~WorkerThread() { Stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts `body` on a new thread; `wake` cuts short whatever the body may block in besides Wait*.
    void Start(std::function<void(WorkerThread&)> body, std::function<void()> wake = {});
    // Signals, wakes, waits the grace period, writes the outcome to the diagnostics and joins.
    StopOutcome Stop();
    bool Running() const;

    // For the body: false once a stop was requested (at once, or when it comes during the wait).
    bool StopRequested() const;
    bool WaitFor(std::chrono::milliseconds duration);
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Ends the body's current wait early without stopping it.
    void Poke();

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool poked_ = false;
    bool ended_ = true;
    std::function<void()> wake_;
    std::thread thread_;
};

}  // namespace devices
