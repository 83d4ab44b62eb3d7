/*
 * Runs one body on its own thread, with a stop flag and a poke flag shared under one mutex. The
 * body's WaitFor and WaitUntil end early on either flag, and it polls StopRequested between steps.
 * Stop sets the flag, calls the wake callback to end waits the body makes elsewhere, allows
 * kGracePeriod for the body to end, then joins.
 */
#include "devices/WorkerThread.h"

#include "platform/Diagnostics.h"

namespace devices {

void WorkerThread::Start(std::function<void(WorkerThread&)> body, std::function<void()> wake) {
    // A running body is ended first, so the flags are reset only once nothing else reads them.
    Stop();
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        poked_ = false;
        ended_ = false;
        wake_ = std::move(wake);
    }
    thread_ = std::thread([this, body = std::move(body)] {
        body(*this);
        std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_all();
    });
}

StopOutcome WorkerThread::Stop() {
    if (!thread_.joinable()) {
        return StopOutcome::NotRunning;
    }
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wake = wake_;
        cv_.notify_all();
    }
    // Called outside the lock: the body needs mutex_ to see stop_ and to set ended_.
    if (wake) {
        wake();
    }
    bool ended;
    {
        std::unique_lock lock(mutex_);
        ended = cv_.wait_for(lock, kGracePeriod, [this] { return ended_; });
    }
    // The system's thread would be killed here; ours is joined, since every wait it makes ends on the
    // stop request or the wake.
    diag::Write(ended ? "线程退出：：对象处于激发状态\n" : "线程退出：：对象处于非激发状态，超时\n");
    thread_.join();
    std::lock_guard lock(mutex_);
    wake_ = nullptr;
    return ended ? StopOutcome::Ended : StopOutcome::TimedOut;
}

bool WorkerThread::Running() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && !ended_;
}

bool WorkerThread::StopRequested() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

bool WorkerThread::WaitFor(std::chrono::milliseconds duration) {
    return WaitUntil(std::chrono::steady_clock::now() + duration);
}

bool WorkerThread::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    cv_.wait_until(lock, deadline, [this] { return stop_ || poked_; });
    // Cleared whatever ended the wait, so a poke wakes one wait only; false means stop.
    poked_ = false;
    return !stop_;
}

void WorkerThread::Poke() {
    std::lock_guard lock(mutex_);
    poked_ = true;
    cv_.notify_all();
}

}  // namespace devices
