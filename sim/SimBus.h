#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/HidBus.h"
#include "sim/Firmware.h"

namespace sim {

// An in-process HID bus of simulated devices, behind the same interface as the hidraw bus.
//
// Paths are written the way the hidraw backend writes them, under /sim/ and with one hidraw-like node
// per HID interface: "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col04" ("&mi_" only when the USB device has
// more than one interface, "&col" only when the interface has more than one top-level collection).
//
// A channel opened on a path is bound to that collection: like a hidraw reader it gets its own copy
// of every input report of the collection's report ids that arrives after it was opened (at most
// kChannelQueueLimit waiting; later ones are dropped, as hidraw does). A report written on any
// channel goes to the device's firmware, whatever collection the channel is bound to.
class SimBus : public IHidBus {
  public:
    static constexpr size_t kChannelQueueLimit = 64;

    SimBus();
    ~SimBus() override;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Attaches a device behind the last one; returns its index. Its HID interfaces take the next
    // node numbers, kept while the bus lives, so a replugged device comes back under the same paths.
    size_t Attach(std::shared_ptr<Firmware> firmware);
    size_t Attach(DeviceKind kind);

    size_t DeviceCount() const;
    std::shared_ptr<Firmware> Device(size_t index) const;           // nullptr past the end
    std::shared_ptr<Firmware> DeviceOfKind(DeviceKind kind) const;  // the first attached; nullptr if none
    // The paths of a device's collections in enumeration order, whether it is plugged in or not.
    std::vector<std::string> PathsOf(size_t index) const;
    // How many reads and stalled writes on a device's channels are asleep right now, so a test can
    // cut a call short once it is really waiting.
    size_t WaitingCalls(size_t index) const;

    // The paths of every collection of every plugged-in device, in attach order.
    bool EnumeratePaths(std::vector<std::string>& paths) override;
    // nullptr when no plugged-in device has that path.
    std::shared_ptr<IHidChannel> Open(const std::string& path, const HidOpenFlags& flags) override;
    // Counts attaches, plugs and unplugs.
    std::optional<uint64_t> ChangeMark() override;
    // A plugged-in device has that path; no channel is opened.
    bool IsPresent(const std::string& path) override;

  private:
    class Node;
    class Channel;

    mutable std::mutex mutex_;  // guards nodes_ and nextNode_
    std::vector<std::shared_ptr<Node>> nodes_;
    unsigned nextNode_ = 0;
    // Shared with the nodes, which may outlive the bus in a channel still held.
    const std::shared_ptr<std::atomic<uint64_t>> changes_ = std::make_shared<std::atomic<uint64_t>>(0);
};

// Reads a list such as "mouse,keyboard,mousepad,headset" (as given to --virtual or in
// MOUSESORVEK_VIRTUAL_DEVICES): comma-separated kind names, each at most once, in any order. Spaces
// around a name are ignored. On failure `kinds` is left empty and `error` says why.
bool ParseVirtualKinds(std::string_view text, std::vector<DeviceKind>& kinds, std::string& error);

// A bus with one simulated device of each kind attached, in the order given; kinds that have no
// simulated device (the wireless mouse) are left out.
std::shared_ptr<SimBus> MakeVirtualBus(const std::vector<DeviceKind>& kinds);

}  // namespace sim
