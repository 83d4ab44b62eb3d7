/*
 * Runs posted tasks and timers against a virtual clock that only Advance and timer firing move.
 * Post and Send take the mutex because any thread may call them, while the timer map and counters
 * are used without it. Each Send from another thread queues a wrapper around a shared PendingSend
 * and keeps a weak pointer to it, so Shutdown can abandon sends that are still waiting.
 */
#include "ui/DeterministicEventLoop.h"

#include <algorithm>

namespace ui {

DeterministicEventLoop::DeterministicEventLoop() : owner_(std::this_thread::get_id()) {}

DeterministicEventLoop::~DeterministicEventLoop() {
    Shutdown();
}

void DeterministicEventLoop::Post(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return;
        }
        queue_.push_back(std::move(task));
    }
    queued_.notify_all();
}

std::optional<intptr_t> DeterministicEventLoop::Send(SendTask task, StopToken stop) {
    // On the loop thread the task runs at once, because queuing it and then waiting would block on
    // work only this thread could run.
    if (IsLoopThread()) {
        return task();
    }
    auto state = std::make_shared<PendingSend>();
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return std::nullopt;
        }
        // Drops the entries of sends that have already finished, so the list does not grow with
        // every send.
        std::erase_if(sends_, [](const std::weak_ptr<PendingSend>& s) { return s.expired(); });
        sends_.push_back(state);
        queue_.push_back([state, task = std::move(task)] { state->Run(task); });
    }
    queued_.notify_all();
    return state->Wait(stop);
}

IEventLoop::TimerId DeterministicEventLoop::StartTimer(uint32_t periodMs, Task onFire) {
    // A zero period becomes 1 ms: with period 0 a fired timer would stay due at the same instant
    // and Advance would fire it endlessly.
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    const TimerId id = nextTimer_++;
    timers_.emplace(id, Timer{NowMs() + period, period, nextSeq_++, std::move(onFire)});
    return id;
}

void DeterministicEventLoop::StopTimer(TimerId id) {
    timers_.erase(id);
}

bool DeterministicEventLoop::RunOne() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return false;
        }
        task = std::move(queue_.front());
        queue_.pop_front();
    }
    task();
    return true;
}

size_t DeterministicEventLoop::RunUntilIdle() {
    size_t count = 0;
    while (RunOne()) {
        ++count;
    }
    return count;
}

bool DeterministicEventLoop::FireNextTimer(uint64_t limit) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        // The earliest due time wins; equal due times go to the lower seq, which is the start
        // order and which rescheduling keeps.
        if (next == timers_.end() || it->second.due < next->second.due ||
            (it->second.due == next->second.due && it->second.seq < next->second.seq)) {
            next = it;
        }
    }
    if (next == timers_.end() || next->second.due > limit) {
        return false;
    }
    const uint64_t due = next->second.due;
    now_ = std::max(NowMs(), due);
    // The task is copied and its due time moved on before the call, since a handler that stops its
    // own timer erases this map entry.
    Task task = next->second.task;  // the handler may stop or restart its own timer
    next->second.due = due + next->second.period;
    task();
    return true;
}

void DeterministicEventLoop::Advance(uint64_t ms) {
    // Example: at 0 with a 10 ms timer started, Advance(25) fires it at 10 and 20, leaves it due
    // at 30 and ends at 25.
    const uint64_t target = NowMs() + ms;
    RunUntilIdle();
    while (FireNextTimer(target)) {
        RunUntilIdle();
    }
    now_ = target;
    RunUntilIdle();
}

bool DeterministicEventLoop::RunUntil(const std::function<bool()>& done) {
    while (true) {
        if (done()) {
            return true;
        }
        if (quitting_) {
            return false;
        }
        if (RunOne()) {
            continue;
        }
        // When idle, jump to the next timer however far ahead.
        if (!FireNextTimer(UINT64_MAX)) {
            return done();
        }
    }
}

void DeterministicEventLoop::Quit(int exitCode) {
    quitting_ = true;
    exitCode_ = exitCode;
}

void DeterministicEventLoop::WaitForQueued() {
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [&] { return !queue_.empty() || shutDown_; });
}

size_t DeterministicEventLoop::QueuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void DeterministicEventLoop::Shutdown() {
    std::vector<std::weak_ptr<PendingSend>> sends;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        queue_.clear();
        sends.swap(sends_);
    }
    queued_.notify_all();
    for (auto& weak : sends) {
        if (auto state = weak.lock()) {
            state->Abandon();
        }
    }
}

}  // namespace ui
