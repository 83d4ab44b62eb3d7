#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace app {

// The main window's background workers, one per fixed slot, each with its own stop request. Stopping
// asks every worker at once and gives each its wait in slot order, writing how it ended. A worker is
// never killed or detached: every wait inside a worker must take its stop token (the loop's Send, the
// transport's abort, a condition_variable_any wait), so a worker that overstays its wait still ends
// soon after and is joined.
class WorkerSlots {
  public:
    static constexpr int kSlotCount = 20;
    using Work = std::function<void(std::stop_token)>;

    explicit WorkerSlots(std::chrono::milliseconds waitPerSlot = std::chrono::milliseconds(1000));
    ~WorkerSlots();  // stops what still runs, quietly
    WorkerSlots(const WorkerSlots&) = delete;
    WorkerSlots& operator=(const WorkerSlots&) = delete;

    // False when the slot is out of range or already holds a worker.
    bool Start(int slot, Work work);
    bool IsOccupied(int slot) const;

    // Requests every stop, then per slot in order waits up to the wait and writes the outcome
    // diagnostic: ended; ended by an exception (its locks and files may be left as they were); still
    // running after the wait (joined after every slot was looked at); or an empty slot. Empties all slots.
    void StopAll();

  private:
    struct Slot;
    enum class Outcome { Finished, Abandoned, TimedOut, Empty };
    Outcome WaitFor(Slot& slot);

    const std::chrono::milliseconds waitPerSlot_;
    std::array<std::unique_ptr<Slot>, kSlotCount> slots_;
};

}  // namespace app
