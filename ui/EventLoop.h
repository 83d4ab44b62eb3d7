#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace ui {

// A stop request from the owner of a worker: a send waiting on it returns at once.
using StopToken = std::stop_token;
using StopSource = std::stop_source;

// The UI thread's loop. Post and Send may be called from any thread; everything else only on the loop's
// own thread. The renderer brings the loop of its toolkit; tests use DeterministicEventLoop.
class IEventLoop {
  public:
    using Task = std::function<void()>;
    using SendTask = std::function<intptr_t()>;
    using TimerId = uint64_t;

    virtual ~IEventLoop() = default;

    // Runs task on the loop's thread, after what was posted before it.
    virtual void Post(Task task) = 0;
    // Runs task on the loop's thread and returns its result. From the loop's own thread it runs at once.
    // From another thread it waits until the task ran, or returns nothing when stop is requested first
    // (the task then does not run) or the loop shuts down.
    virtual std::optional<intptr_t> Send(SendTask task, StopToken stop = {}) = 0;

    // A periodic timer; onFire runs on the loop's thread every periodMs (at least 1) until stopped.
    // Stopping it from inside onFire is allowed and makes it one-shot.
    virtual TimerId StartTimer(uint32_t periodMs, Task onFire) = 0;
    virtual void StopTimer(TimerId id) = 0;
    virtual uint64_t NowMs() const = 0;

    // Runs until done() holds, or the loop is told to quit (the quit then stays pending for the outer
    // run). Returns false when the run ended without done() holding.
    virtual bool RunUntil(const std::function<bool()>& done) = 0;
    virtual void Quit(int exitCode) = 0;
    virtual bool IsQuitting() const = 0;
    virtual int ExitCode() const = 0;
    virtual bool IsLoopThread() const = 0;
};

}  // namespace ui
