#include "ui/PendingSend.h"

namespace ui {

void PendingSend::Run(const IEventLoop::SendTask& task) {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_ || abandoned_) {
            return;
        }
        started_ = true;
    }
    const intptr_t result = task();
    {
        std::lock_guard lock(mutex_);
        result_ = result;
        finished_ = true;
    }
    done_.notify_all();
}

std::optional<intptr_t> PendingSend::Wait(StopToken stop) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, stop, [&] { return finished_ || abandoned_; });
    if (!finished_ && started_) {
        // The work is already under way on the loop thread and its effects will happen: its result is the
        // answer, and waiting for it is bounded by the work itself.
        done_.wait(lock, [&] { return finished_; });
    }
    if (finished_) {
        return result_;
    }
    cancelled_ = true;
    return std::nullopt;
}

void PendingSend::Abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    done_.notify_all();
}

}  // namespace ui
