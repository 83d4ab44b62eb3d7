#include "ui/qt/QtEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <condition_variable>

namespace ui::qt {

QtEventLoop::QtEventLoop()
    : owner_(std::this_thread::get_id()),
      start_(std::chrono::steady_clock::now()),
      context_(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() {
    Shutdown();
    // Deleting the context drops the work still queued for it and the timers it owns.
    context_.reset();
}

void QtEventLoop::Post(Task task) {
    std::lock_guard lock(mutex_);
    if (shutDown_) {
        return;
    }
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

std::optional<intptr_t> QtEventLoop::Send(SendTask task, StopToken stop) {
    if (IsLoopThread()) {
        return task();
    }
    auto state = std::make_shared<PendingSend>();
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return std::nullopt;
        }
        std::erase_if(sends_, [](const std::weak_ptr<PendingSend>& s) { return s.expired(); });
        sends_.push_back(state);
        QMetaObject::invokeMethod(
            context_.get(), [state, task = std::move(task)] { state->Run(task); }, Qt::QueuedConnection);
    }
    return state->Wait(stop);
}

IEventLoop::TimerId QtEventLoop::StartTimer(uint32_t periodMs, Task onFire) {
    const TimerId id = nextTimer_++;
    auto* timer = new QTimer(context_.get());
    // The system's ticks are a few milliseconds: a coarse timer would stretch them by up to 5 %.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(std::max<uint32_t>(periodMs, 1)));
    QObject::connect(timer, &QTimer::timeout, context_.get(), [task = std::move(onFire)] { task(); });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void QtEventLoop::StopTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    QTimer* timer = it->second;
    timers_.erase(it);
    timer->stop();
    // The timer may be stopped from its own handler, which still runs inside the timer's signal: delete
    // it once the handler has returned. Queued directly, not through Post, so it happens after a shutdown
    // too.
    QMetaObject::invokeMethod(
        context_.get(), [timer] { delete timer; }, Qt::QueuedConnection);
}

IEventLoop::TimerId QtEventLoop::WatchReadable(int fd, Task onReadable) {
    const TimerId id = nextTimer_++;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(),
                     [task = std::move(onReadable)] { task(); });
    watches_.emplace(id, notifier);
    return id;
}

void QtEventLoop::Unwatch(TimerId id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) {
        return;
    }
    QSocketNotifier* notifier = it->second;
    watches_.erase(it);
    notifier->setEnabled(false);
    // Possibly inside its own handler: deleted once that has returned.
    QMetaObject::invokeMethod(
        context_.get(), [notifier] { delete notifier; }, Qt::QueuedConnection);
}

uint64_t QtEventLoop::NowMs() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count());
}

bool QtEventLoop::RunUntil(const std::function<bool()>& done) {
    while (true) {
        if (done()) {
            return true;
        }
        if (quitting_) {
            return false;
        }
        // Blocks until something arrives, handles what is there and returns, so done() is checked after
        // every batch without polling.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void QtEventLoop::Quit(int exitCode) {
    quitting_ = true;
    exitCode_ = exitCode;
}

void QtEventLoop::Shutdown() {
    std::vector<std::weak_ptr<PendingSend>> sends;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        sends.swap(sends_);
    }
    for (auto& weak : sends) {
        if (auto state = weak.lock()) {
            state->Abandon();
        }
    }
    std::vector<TimerId> ids;
    for (const auto& [id, timer] : timers_) {
        ids.push_back(id);
    }
    for (TimerId id : ids) {
        StopTimer(id);
    }
    while (!watches_.empty()) {
        Unwatch(watches_.begin()->first);
    }
}

}  // namespace ui::qt
