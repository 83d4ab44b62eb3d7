/*
 * Runs each background worker on its own thread in a numbered slot and shuts them down. Stop is
 * requested from every slot first, then each slot is waited on in turn and its outcome written,
 * and finally every thread is joined and its slot freed. Each worker reports its end through its
 * slot's flags under the slot's mutex.
 */
#include "app/WorkerSlots.h"

#include <fmt/format.h>

#include "platform/Diagnostics.h"

namespace app {

// Heap-allocated so the thread's raw pointer stays valid while the unique_ptr moves into slots_.
struct WorkerSlots::Slot {
    std::stop_source stop;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool threw = false;
};

WorkerSlots::WorkerSlots(std::chrono::milliseconds waitPerSlot) : waitPerSlot_(waitPerSlot) {}

// Same stop-then-join order as StopAll, but with no waits or diagnostics.
WorkerSlots::~WorkerSlots() {
    for (auto& slot : slots_) {
        if (slot) {
            slot->stop.request_stop();
        }
    }
    for (auto& slot : slots_) {
        if (slot && slot->thread.joinable()) {
            slot->thread.join();
        }
    }
}

bool WorkerSlots::Start(int slot, Work work) {
    // A slot stays occupied after its worker ends, until StopAll frees it.
    if (slot < 0 || slot >= kSlotCount || slots_[slot] || !work) {
        return false;
    }
    auto state = std::make_unique<Slot>();
    Slot* s = state.get();
    s->thread = std::thread([s, work = std::move(work), token = s->stop.get_token()] {
        bool threw = false;
        try {
            work(token);
        } catch (...) {
            // An escaping exception would end the process; the owner hears of it instead.
            threw = true;
        }
        // Set under the mutex after work returns, so WaitFor's predicate cannot miss the end.
        std::lock_guard lock(s->mutex);
        s->done = true;
        s->threw = threw;
        s->ended.notify_all();
    });
    slots_[slot] = std::move(state);
    return true;
}

bool WorkerSlots::IsOccupied(int slot) const {
    return slot >= 0 && slot < kSlotCount && slots_[slot] != nullptr;
}

WorkerSlots::Outcome WorkerSlots::WaitFor(Slot& slot) {
    std::unique_lock lock(slot.mutex);
    // Each slot gets its own full wait, so with 20 slots and 1000 ms the waits can add up to 20 s.
    if (!slot.ended.wait_for(lock, waitPerSlot_, [&] { return slot.done; })) {
        return Outcome::TimedOut;
    }
    return slot.threw ? Outcome::Abandoned : Outcome::Finished;
}

void WorkerSlots::StopAll() {
    for (auto& slot : slots_) {
        if (slot) {
            slot->stop.request_stop();
        }
    }
    for (int i = 0; i < kSlotCount; ++i) {
        const Outcome outcome = slots_[i] ? WaitFor(*slots_[i]) : Outcome::Empty;
        switch (outcome) {
            case Outcome::Finished:
                diag::Write("所有对象处于激发状态\n");
                break;
            case Outcome::Abandoned:
                diag::Write("所有对象处于激发状态，但其中有未释放的Mutex 对象\n");
                break;
            case Outcome::TimedOut:
                diag::Write("所有对象处于非激发状态，超时\n");
                break;
            case Outcome::Empty:
                diag::Write(fmt::format("错误\n{}", i));
                break;
        }
    }
    // Late workers had their stop request all along and every wait of theirs honours it.
    for (auto& slot : slots_) {
        if (slot) {
            slot->thread.join();
            slot.reset();
        }
    }
}

}  // namespace app
