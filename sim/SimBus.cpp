/*
 * Implements an in-process HID bus. Each attached Firmware gets a Node that acts as its host,
 * lists its paths and tracks the channels opened on them. A channel write runs HandleOutputReport
 * under the node lock and queues the replies, each stamped with a ready time, on every matching
 * channel; reads sleep on the node's condition variable until a report is ready, a deadline
 * passes, the channel is aborted or the device is unplugged. An unplug bumps a generation, so
 * older channels stay dead after a replug, and a shared atomic counts bus changes for ChangeMark.
 */
#include "sim/SimBus.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>

#include "sim/HidInterfaces.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// For node 2 the path is /sim/hidraw2 followed by the markers.
std::string MakePath(unsigned node, const DeviceSpec& spec, uint8_t interfaceNumber, size_t collectionIndex,
                     size_t collectionCount) {
    return fmt::format("/sim/hidraw{}{}", node,
                       InterfacePathMarkers(spec, interfaceNumber, collectionIndex, collectionCount));
}

// binary_search requires ids in ascending order.
bool HasId(const std::vector<uint8_t>& ids, uint8_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
}

struct QueuedReport {
    std::vector<uint8_t> bytes;
    // The earliest time a read may return the report.
    Clock::time_point readyAt;
};

}  // namespace

// One attached device: its paths, its open channels and its plug state, all under one lock that is
// also what every waiting channel call sleeps on. Lock order: node, then firmware.
class SimBus::Node : public FirmwareHost {
  public:
    // Indexes into the spec's interfaces and into that interface's collections.
    struct Location {
        size_t interfaceIndex;
        size_t collectionIndex;
    };

    // Each interface takes the next bus-wide node number, and each of its collections gets its own
    // path on that node; paths_ and locations_ run parallel.
    Node(std::shared_ptr<Firmware> firmware, unsigned& nextNode,
         std::shared_ptr<std::atomic<uint64_t>> busChanges)
        : firmware_(std::move(firmware)), busChanges_(std::move(busChanges)) {
        const DeviceSpec& spec = firmware_->Spec();
        for (size_t i = 0; i < spec.interfaces.size(); ++i) {
            const auto& interface = spec.interfaces[i];
            const unsigned number = nextNode++;
            for (size_t c = 0; c < interface.collections.size(); ++c) {
                paths_.push_back(MakePath(number, spec, interface.number, c, interface.collections.size()));
                locations_.push_back(Location{i, c});
            }
        }
        // Starts from the firmware's plug state, so a firmware attached while unplugged lists no
        // paths.
        present_ = firmware_->IsPlugged();
    }

    // Reports the device sends on its own are ready at once and are dropped while the device is
    // absent.
    void OnInputReport(uint8_t interfaceNumber, const std::vector<uint8_t>& report) override {
        std::lock_guard lock(mutex_);
        if (present_) {
            DeliverLocked(interfaceNumber, report, Clock::now());
            changed_.notify_all();
        }
    }

    // Takes the node lock and then the firmware lock through IsPlugged, matching the stated lock
    // order.
    void OnPlugStateChanged() override {
        std::lock_guard lock(mutex_);
        SetPresentLocked(firmware_->IsPlugged());
    }

    const std::shared_ptr<sim::Firmware>& Device() const { return firmware_; }
    const std::vector<std::string>& Paths() const { return paths_; }

    // Runs without a lock because paths_ and locations_ are set only in the constructor.
    std::optional<Location> Find(const std::string& path) const {
        auto it = std::find(paths_.begin(), paths_.end(), path);
        if (it == paths_.end()) {
            return std::nullopt;
        }
        return locations_[static_cast<size_t>(it - paths_.begin())];
    }

    bool Present() const {
        std::lock_guard lock(mutex_);
        return present_;
    }

    size_t Waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

  private:
    friend class SimBus::Channel;

    void SetPresentLocked(bool present);
    void DeliverLocked(uint8_t interfaceNumber, const std::vector<uint8_t>& report,
                       Clock::time_point readyAt);

    const std::shared_ptr<sim::Firmware> firmware_;
    const std::shared_ptr<std::atomic<uint64_t>> busChanges_;
    std::vector<std::string> paths_;
    std::vector<Location> locations_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool present_ = true;
    uint64_t generation_ = 0;  // bumped by every unplug: channels of an older generation are dead
    // Each channel adds itself on construction and removes itself on destruction, both under this
    // lock.
    std::vector<Channel*> channels_;
    Clock::time_point lastReplyAt_{};  // replies never overtake an earlier, delayed one
    size_t waiting_ = 0;               // channel calls asleep in a wait
};

class SimBus::Channel : public IHidChannel {
  public:
    // Registers under the node lock and takes the current generation, so the channel stays alive
    // only until the next unplug.
    Channel(std::shared_ptr<Node> node, Node::Location location, const HidOpenFlags& flags)
        : node_(std::move(node)),
          interface_(node_->firmware_->Spec().interfaces[location.interfaceIndex]),
          description_(interface_.collections[location.collectionIndex]),
          attributes_(node_->firmware_->Spec().attributes),
          flags_(flags),
          inputIds_(description_.ReportIds(HidReportType::Input)) {
        std::lock_guard lock(node_->mutex_);
        generation_ = node_->generation_;
        node_->channels_.push_back(this);
    }

    ~Channel() override {
        std::lock_guard lock(node_->mutex_);
        auto& channels = node_->channels_;
        channels.erase(std::remove(channels.begin(), channels.end(), this), channels.end());
    }

    const HidAttributes& Attributes() const override { return attributes_; }
    const HidCollectionDescription& Description() const override { return description_; }

    // The node lock is held across the firmware call, so writes to one device are handled one at a
    // time and their replies are queued before any reader can look.
    HidIoStatus Write(const uint8_t* data, size_t length, int timeoutMs, size_t& transferred) override {
        transferred = 0;
        const auto deadline = Deadline(timeoutMs);
        std::unique_lock lock(node_->mutex_);
        if (aborted_) {
            return HidIoStatus::Aborted;
        }
        if (!AliveLocked() || !flags_.write || data == nullptr) {
            return HidIoStatus::Failed;
        }
        // A short write is zero-padded to its report's full length, e.g. 10 bytes for a 64-byte
        // report get 54 zeros behind them; transferred still reports the caller's length.
        const auto full = OutputReportLength(interface_, std::span(data, length));
        if (!full) {
            return HidIoStatus::Failed;
        }
        std::vector<uint8_t> report(*full, 0);
        std::copy_n(data, length, report.begin());
        OutputResult result = node_->firmware_->HandleOutputReport(interface_.number, report);
        // The firmware did not count this report; the call blocks until timeout, abort or unplug.
        if (result.stall) {
            return WaitUntilCut(lock, deadline);
        }
        if (result.unplug) {
            // The report went out; the device dropped off the bus before it could answer.
            node_->SetPresentLocked(false);
            transferred = length;
            return HidIoStatus::Ok;
        }
        if (!result.replies.empty()) {
            // All replies of one write share one ready time, never earlier than the previous
            // write's; a 50 ms delayed reply makes a following undelayed one wait too.
            const auto readyAt =
                std::max(Clock::now() + std::chrono::milliseconds(result.delayMs), node_->lastReplyAt_);
            node_->lastReplyAt_ = readyAt;
            for (const auto& reply : result.replies) {
                node_->DeliverLocked(interface_.number, reply, readyAt);
            }
            node_->changed_.notify_all();
        }
        transferred = length;
        return HidIoStatus::Ok;
    }

    // A report longer than the buffer is cut and its remainder lost.
    HidIoStatus Read(uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred) override {
        transferred = 0;
        const auto deadline = Deadline(timeoutMs);
        std::unique_lock lock(node_->mutex_);
        for (;;) {
            if (aborted_) {
                return HidIoStatus::Aborted;
            }
            if (!AliveLocked() || !flags_.read || buffer == nullptr) {
                return HidIoStatus::Failed;
            }
            const auto now = Clock::now();
            if (!queue_.empty() && queue_.front().readyAt <= now) {
                const auto& report = queue_.front().bytes;
                transferred = std::min(length, report.size());
                std::copy_n(report.begin(), transferred, buffer);
                queue_.pop_front();
                return HidIoStatus::Ok;
            }
            // A timeout of 0 returns at once when nothing is ready; a negative one never times
            // out.
            if (deadline && now >= *deadline) {
                return HidIoStatus::Timeout;
            }
            // Wakes at the earlier of the deadline and the head report's ready time; only the head
            // of the queue is examined.
            std::optional<Clock::time_point> wake = deadline;
            if (!queue_.empty() && (!wake || queue_.front().readyAt < *wake)) {
                wake = queue_.front().readyAt;
            }
            // waiting_ lets tests see how many calls are asleep on this device.
            ++node_->waiting_;
            if (wake) {
                node_->changed_.wait_until(lock, *wake);
            } else {
                node_->changed_.wait(lock);
            }
            --node_->waiting_;
        }
    }

    // Abort is sticky: every later call on this channel returns Aborted.
    void Abort() override {
        std::lock_guard lock(node_->mutex_);
        aborted_ = true;
        node_->changed_.notify_all();
    }

    bool IsAlive() const {
        std::lock_guard lock(node_->mutex_);
        return AliveLocked();
    }

  private:
    friend class SimBus::Node;

    static std::optional<Clock::time_point> Deadline(int timeoutMs) {
        if (timeoutMs < 0) {
            return std::nullopt;
        }
        return Clock::now() + std::chrono::milliseconds(timeoutMs);
    }

    // Alive only while the device is present and no unplug has happened since the channel opened.
    bool AliveLocked() const { return node_->present_ && generation_ == node_->generation_; }

    // Reports go to channels on the same interface and, when the collection uses report ids, only
    // to those declaring the id as an input report.
    bool AcceptsLocked(uint8_t interfaceNumber, const std::vector<uint8_t>& report) const {
        if (interfaceNumber != interface_.number || aborted_ || !AliveLocked() || report.empty()) {
            return false;
        }
        return !description_.usesReportIds || HasId(inputIds_, report[0]);
    }

    // A write the device never takes: it ends only by timeout, abort or unplug.
    HidIoStatus WaitUntilCut(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline) {
        for (;;) {
            if (aborted_) {
                return HidIoStatus::Aborted;
            }
            if (!AliveLocked()) {
                return HidIoStatus::Failed;
            }
            ++node_->waiting_;
            bool timedOut = false;
            if (deadline) {
                timedOut = node_->changed_.wait_until(lock, *deadline) == std::cv_status::timeout;
            } else {
                node_->changed_.wait(lock);
            }
            --node_->waiting_;
            if (timedOut && !aborted_ && AliveLocked()) {
                return HidIoStatus::Timeout;
            }
        }
    }

    const std::shared_ptr<Node> node_;
    const SimInterface& interface_;  // owned by the firmware's spec, which the node keeps alive
    const HidCollectionDescription& description_;
    const HidAttributes attributes_;
    const HidOpenFlags flags_;
    const std::vector<uint8_t> inputIds_;
    // Guarded by the node's lock:
    uint64_t generation_ = 0;
    bool aborted_ = false;
    std::deque<QueuedReport> queue_;
};

// Any change bumps the bus counter; an unplug also ends the generation, drops every queued report
// and resets reply ordering.
void SimBus::Node::SetPresentLocked(bool present) {
    if (present == present_) {
        return;
    }
    present_ = present;
    ++*busChanges_;
    if (!present) {
        ++generation_;
        for (Channel* channel : channels_) {
            channel->queue_.clear();
        }
        lastReplyAt_ = {};
    }
    changed_.notify_all();
}

void SimBus::Node::DeliverLocked(uint8_t interfaceNumber, const std::vector<uint8_t>& report,
                                 Clock::time_point readyAt) {
    // Each accepting channel gets its own copy; a full queue drops the report for that channel
    // only.
    for (Channel* channel : channels_) {
        if (channel->AcceptsLocked(interfaceNumber, report) && channel->queue_.size() < kChannelQueueLimit) {
            channel->queue_.push_back(QueuedReport{report, readyAt});
        }
    }
}

SimBus::SimBus() = default;
SimBus::~SimBus() = default;

// The node is made the firmware's host before it is listed; the return value is the device's
// index.
size_t SimBus::Attach(std::shared_ptr<sim::Firmware> firmware) {
    std::lock_guard lock(mutex_);
    auto node = std::make_shared<Node>(firmware, nextNode_, changes_);
    firmware->SetHost(node);
    nodes_.push_back(std::move(node));
    ++*changes_;
    return nodes_.size() - 1;
}

size_t SimBus::Attach(DeviceKind kind) {
    return Attach(std::make_shared<sim::Firmware>(kind));
}

size_t SimBus::DeviceCount() const {
    std::lock_guard lock(mutex_);
    return nodes_.size();
}

std::shared_ptr<Firmware> SimBus::Device(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < nodes_.size() ? nodes_[index]->Device() : nullptr;
}

// Returns the first attached device of that kind.
std::shared_ptr<Firmware> SimBus::DeviceOfKind(DeviceKind kind) const {
    std::lock_guard lock(mutex_);
    for (const auto& node : nodes_) {
        if (node->Device()->Kind() == kind) {
            return node->Device();
        }
    }
    return nullptr;
}

size_t SimBus::WaitingCalls(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < nodes_.size() ? nodes_[index]->Waiting() : 0;
}

std::vector<std::string> SimBus::PathsOf(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < nodes_.size() ? nodes_[index]->Paths() : std::vector<std::string>{};
}

// Paths of absent devices are left out.
bool SimBus::EnumeratePaths(std::vector<std::string>& paths) {
    paths.clear();
    std::lock_guard lock(mutex_);
    for (const auto& node : nodes_) {
        if (node->Present()) {
            paths.insert(paths.end(), node->Paths().begin(), node->Paths().end());
        }
    }
    return true;
}

// The node is found under the bus lock, but the channel is built outside it; an unknown path gives
// null.
std::shared_ptr<IHidChannel> SimBus::Open(const std::string& path, const HidOpenFlags& flags) {
    std::shared_ptr<Node> node;
    std::optional<Node::Location> location;
    {
        std::lock_guard lock(mutex_);
        for (const auto& candidate : nodes_) {
            if ((location = candidate->Find(path))) {
                node = candidate;
                break;
            }
        }
    }
    if (!node) {
        return nullptr;
    }
    auto channel = std::make_shared<Channel>(node, *location, flags);
    // Checked after registering, so an unplug cannot slip between the check and the registration.
    return channel->IsAlive() ? channel : nullptr;
}

// Read without the bus lock because the counter is atomic and shared with every node.
std::optional<uint64_t> SimBus::ChangeMark() {
    return changes_->load();
}

// An unknown path, or one whose device is absent, gives false.
bool SimBus::IsPresent(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (const auto& node : nodes_) {
        if (node->Find(path)) {
            return node->Present();
        }
    }
    return false;
}

}  // namespace sim
