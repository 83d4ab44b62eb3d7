/*
 * Sets and clears a stop flag and runs the subscribed wake callbacks when a stop is requested.
 * Each callback runs under the mutex, so once Unsubscribe returns it no longer runs.
 */
#include "update/StopSignal.h"

#include <algorithm>

namespace update {

void StopSignal::Request() {
    // The flag is set first, so a woken transfer already sees Requested() as true.
    requested_.store(true, std::memory_order_release);
    std::lock_guard lock(mutex_);
    for (auto& [id, wake] : wakers_) {
        wake();
    }
}

void StopSignal::Reset() {
    requested_.store(false, std::memory_order_release);
}

int StopSignal::Subscribe(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    const int id = nextId_++;
    wakers_.emplace_back(id, std::move(wake));
    return id;
}

void StopSignal::Unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(wakers_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace update
