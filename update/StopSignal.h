#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace update {

// A manual-reset stop request for transfers. A transfer that waits registers how it is woken, so a
// request ends it at once even while the connection is stalled.
class StopSignal {
  public:
    void Request();
    // Safe in a signal handler: sets the flag without waking; a waiting transfer sees it when its
    // wait next ends, within a second.
    void RequestFromSignalHandler() { requested_.store(true, std::memory_order_release); }
    void Reset();
    bool Requested() const { return requested_.load(std::memory_order_acquire); }

    // `wake` runs on the requesting thread, at most until Unsubscribe(id) has returned.
    int Subscribe(std::function<void()> wake);
    void Unsubscribe(int id);

  private:
    std::atomic<bool> requested_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::mutex mutex_;  // guards wakers_ and nextId_; held while a waker runs
    std::vector<std::pair<int, std::function<void()>>> wakers_;
    int nextId_ = 1;
};

}  // namespace update
