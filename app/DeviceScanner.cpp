/*
 * Watches the HID bus in a background loop and keeps a table of slots, one per identity row, each
 * holding a claimed interface or marked free. Run repeats Pass every kPeriod until stopped. Pass
 * enumerates and claims only when a slot is free and something may have changed, then frees slots
 * whose path has left the bus. Slots are read by other threads under mutex_, and the connected and
 * disconnected callbacks run outside that lock. firstPassDone is sent once, after the first
 * enumeration or when listing fails.
 */
#include "app/DeviceScanner.h"

#include <algorithm>
#include <condition_variable>

#include "device/DeviceClaim.h"
#include "platform/Diagnostics.h"

namespace app {

DeviceScanner::DeviceScanner(std::shared_ptr<IHidBus> bus, std::vector<DeviceIdentityRow> rows)
    : bus_(std::move(bus)), rows_(std::move(rows)), slots_(rows_), probe_(bus_) {}

std::optional<DeviceIdentityRow> DeviceScanner::Slot(int index) const {
    std::lock_guard lock(mutex_);
    // A negative or past-the-end index gives no slot rather than failing.
    if (index < 0 || static_cast<size_t>(index) >= slots_.size()) {
        return std::nullopt;
    }
    return slots_[static_cast<size_t>(index)];
}

std::vector<DeviceIdentityRow> DeviceScanner::Slots() const {
    std::lock_guard lock(mutex_);
    return slots_;
}

void DeviceScanner::Run(std::stop_token stop, const Events& events) {
    std::mutex mutex;
    std::condition_variable_any wake;
    for (;;) {
        if (stop.stop_requested()) {
            diag::Write("抓取设备线程设定退出");
            return;
        }
        if (!Pass(events)) {
            diag::Write(
                "device scan: the HID interfaces cannot be listed; devices plugged in from now on "
                "are not seen until the program starts again");
            // The window waits for the first pass to show itself; it must not wait forever.
            if (firstPassPending_) {
                firstPassPending_ = false;
                if (events.firstPassDone) {
                    events.firstPassDone();
                }
            }
            return;
        }
        std::unique_lock lock(mutex);
        // The predicate is always false, so the wait ends only after kPeriod or on a stop request.
        // The local mutex exists only to serve the condition variable.
        wake.wait_for(lock, stop, kPeriod, [] { return false; });
    }
}

bool DeviceScanner::Pass(const Events& events) {
    // Read before enumerating, so a change during the enumeration brings another one.
    const std::optional<uint64_t> mark = bus_ ? bus_->ChangeMark() : std::nullopt;
    const std::vector<bool> free = FreeSlots();
    if (EnumerationDue(mark, free)) {
        if (!ClaimNewInterfaces(events)) {
            return false;
        }
        enumerated_ = true;
        lastMark_ = mark;
        lastFree_ = FreeSlots();  // after the claims, which are no change of the bus
    }
    DropVanishedInterfaces(events);
    return true;
}

std::vector<bool> DeviceScanner::FreeSlots() const {
    std::lock_guard lock(mutex_);
    std::vector<bool> free;
    free.reserve(slots_.size());
    for (const DeviceIdentityRow& slot : slots_) {
        free.push_back(slot.inUse == 0);
    }
    return free;
}

bool DeviceScanner::EnumerationDue(const std::optional<uint64_t>& mark, const std::vector<bool>& free) const {
    // With no free slot nothing can be claimed, so enumeration is skipped even when the bus
    // changed.
    if (std::find(free.begin(), free.end(), true) == free.end()) {
        return false;
    }
    // Enumerates on the first pass, when the bus gives no mark, when the mark or the free pattern
    // changed since the last enumeration, or when a candidate was not claimed then. For example,
    // an unchanged mark with a slot freed since then still enumerates.
    return !enumerated_ || !mark || mark != lastMark_ || free != lastFree_ || candidateLeft_;
}

bool DeviceScanner::ClaimNewInterfaces(const Events& events) {
    if (!probe_.EnumeratePaths()) {
        return false;
    }
    candidateLeft_ = false;
    while (auto path = probe_.NextPath()) {
        int claimed = -1;
        {
            std::lock_guard lock(mutex_);
            if (IsClaimCandidate(*path, rows_, slots_)) {
                claimed = ProbeAndClaim(probe_, *path, rows_, slots_);
                // A candidate that fails its probe sets candidateLeft_, so the next pass retries
                // it even if the bus is unchanged.
                candidateLeft_ = candidateLeft_ || claimed < 0;
            }
        }
        if (claimed >= 0 && events.connected) {
            events.connected(claimed);
        }
    }
    probe_.FreePaths();
    if (firstPassPending_) {
        firstPassPending_ = false;
        if (events.firstPassDone) {
            events.firstPassDone();
        }
    }
    return true;
}

void DeviceScanner::DropVanishedInterfaces(const Events& events) {
    // Checks presence on a copy, so the bus is not queried while mutex_ is held.
    const std::vector<DeviceIdentityRow> slots = Slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].inUse == 0) {
            continue;
        }
        if (bus_ && bus_->IsPresent(slots[i].path)) {
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            slots_[i].inUse = 0;
            slots_[i].path.clear();
        }
        if (events.disconnected) {
            events.disconnected(static_cast<int>(i));
        }
    }
}

}  // namespace app
