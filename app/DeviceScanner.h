#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "device/DeviceIdentity.h"
#include "device/HidBus.h"
#include "device/HidTransport.h"

namespace app {

// The hot-plug poll of the scan worker: claims supported interfaces as they appear and frees the slots
// of interfaces that can no longer be opened. Devices are found by polling, not by the system's
// device-change notices. A pass enumerates only when the bus's change mark moved, a slot was freed, or
// a candidate of the last enumeration could not be claimed yet (its permissions may come a moment
// after the node): a full enumeration every 100 ms costs more than the program's whole idle budget.
class DeviceScanner {
  public:
    static constexpr std::chrono::milliseconds kPeriod{100};

    // What a pass tells the window, on the scan thread. `connected` and `disconnected` are synchronous:
    // the slot is not touched again until they return.
    struct Events {
        std::function<void(int slot)> connected;
        std::function<void(int slot)> disconnected;
        std::function<void()> firstPassDone;
    };

    // `rows` are the identity rows accepted on this bus; the slot list starts as a copy of them.
    DeviceScanner(std::shared_ptr<IHidBus> bus, std::vector<DeviceIdentityRow> rows);

    // Passes every kPeriod until a stop is requested or the bus cannot be enumerated.
    void Run(std::stop_token stop, const Events& events);
    // One pass; false when enumeration failed.
    bool Pass(const Events& events);

    // A copy of a slot row; nullopt outside the list. Any thread.
    std::optional<DeviceIdentityRow> Slot(int index) const;
    // A copy of the whole list, in table order. Any thread.
    std::vector<DeviceIdentityRow> Slots() const;
    const std::shared_ptr<IHidBus>& Bus() const { return bus_; }

  private:
    // Which slots are free, one bit each.
    std::vector<bool> FreeSlots() const;
    bool EnumerationDue(const std::optional<uint64_t>& mark, const std::vector<bool>& free) const;
    bool ClaimNewInterfaces(const Events& events);
    void DropVanishedInterfaces(const Events& events);

    const std::shared_ptr<IHidBus> bus_;
    const std::vector<DeviceIdentityRow> rows_;
    mutable std::mutex mutex_;  // guards slots_: the scan thread writes, the window reads
    std::vector<DeviceIdentityRow> slots_;
    CHidTransport probe_;  // enumeration and probing, kept for the scanner's life
    bool firstPassPending_ = true;
    // What the last enumeration saw: the bus's mark, the free slots, and whether a candidate was left.
    bool enumerated_ = false;
    std::optional<uint64_t> lastMark_;
    std::vector<bool> lastFree_;
    bool candidateLeft_ = false;
};

}  // namespace app
