#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/EventLoop.h"
#include "ui/PendingSend.h"

class QObject;
class QSocketNotifier;
class QTimer;

namespace ui::qt {

// The program's loop: the toolkit's loop interface over Qt's event dispatcher. A Q(Core)Application must
// exist before it; the thread that creates the loop is its own. Work posted or sent from workers is
// delivered in order between Qt's own events, so a modal Qt loop keeps serving workers too.
class QtEventLoop : public IEventLoop {
  public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    void Post(Task task) override;
    std::optional<intptr_t> Send(SendTask task, StopToken stop = {}) override;
    TimerId StartTimer(uint32_t periodMs, Task onFire) override;
    void StopTimer(TimerId id) override;
    uint64_t NowMs() const override;
    // Waits for events (no polling) and handles them until done() holds or a quit.
    bool RunUntil(const std::function<bool()>& done) override;
    void Quit(int exitCode) override;
    bool IsQuitting() const override { return quitting_; }
    int ExitCode() const override { return exitCode_; }
    bool IsLoopThread() const override { return std::this_thread::get_id() == owner_; }

    // Runs onReadable on the loop's thread whenever fd has data (a socket, a pipe); the fd stays the
    // caller's and must outlive the watch. Returns a timer-like id for Unwatch.
    TimerId WatchReadable(int fd, Task onReadable);
    void Unwatch(TimerId id);

    // Refuses further work and releases every worker waiting in a send; the destructor does it too.
    void Shutdown();

  private:
    const std::thread::id owner_;
    const std::chrono::steady_clock::time_point start_;
    std::unique_ptr<QObject> context_;  // queued work is delivered to it, on the loop's thread
    std::mutex mutex_;
    bool shutDown_ = false;
    std::vector<std::weak_ptr<PendingSend>> sends_;
    std::map<TimerId, QTimer*> timers_;
    std::map<TimerId, QSocketNotifier*> watches_;
    TimerId nextTimer_ = 1;
    bool quitting_ = false;
    int exitCode_ = 0;
};

}  // namespace ui::qt
