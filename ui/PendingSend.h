#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "ui/EventLoop.h"

namespace ui {

// One send from another thread to a loop's thread, shared by the loop's queue and the waiting sender. The
// task runs at most once; the sender may give up (its stop token, or the loop shutting down) only while the
// task has not started.
class PendingSend {
  public:
    // On the loop's thread: runs the task unless the sender gave up or the loop shut down first.
    void Run(const IEventLoop::SendTask& task);
    // On the sender's thread: the task's result, or nothing when it will never run.
    std::optional<intptr_t> Wait(StopToken stop);
    // The loop shut down: a sender still waiting for a task that has not started gets nothing.
    void Abandon();

  private:
    std::mutex mutex_;
    std::condition_variable_any done_;
    bool started_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    bool abandoned_ = false;
    intptr_t result_ = 0;
};

}  // namespace ui
