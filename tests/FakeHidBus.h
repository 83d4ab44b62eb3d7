/*
 * FakeHidBus keeps devices by path and lists their paths in insertion order. Each Open makes a new
 * FakeChannel, which the bus also keeps. A FakeChannel serves reads from a queue the test fills
 * with PushInput and stores or fails writes according to WriteMode. It counts calls asleep in
 * WaitLocked so that WaitForWaiters can tell when a read or stalled write is blocked. Abort wakes
 * every sleeper, and from then on writes and reads return Aborted. Each object has one mutex;
 * changed_ signals data and abort changes, and waitersChanged_ signals waiter-count changes.
 */
#pragma once

// A controllable stand-in for the HID bus: queued input reports, writes that complete, fail or never
// complete, and a way to wait until a call is blocked inside the channel.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/HidBus.h"

namespace fakehid {

// Complete stores the bytes, Fail returns Failed at once, and NeverComplete sleeps for the timeout
// (without limit when negative) unless Abort wakes it.
enum class WriteMode { Complete, NeverComplete, Fail };

class FakeChannel : public IHidChannel {
  public:
    FakeChannel(HidAttributes attributes, HidCollectionDescription description, HidOpenFlags flags)
        : attributes_(attributes), description_(std::move(description)), flags_(flags) {}

    const HidAttributes& Attributes() const override { return attributes_; }
    const HidCollectionDescription& Description() const override { return description_; }

    // The timeout is recorded before any check, so LastWriteTimeout reflects aborted and failed
    // calls too; transferred stays 0 unless the whole write is stored.
    HidIoStatus Write(const uint8_t* data, size_t length, int timeoutMs, size_t& transferred) override {
        std::unique_lock lock(mutex_);
        transferred = 0;
        lastWriteTimeout_ = timeoutMs;
        if (aborted_) {
            return HidIoStatus::Aborted;
        }
        if (writeMode_ == WriteMode::Fail) {
            return HidIoStatus::Failed;
        }
        if (writeMode_ == WriteMode::NeverComplete) {
            // The predicate only watches aborted_, so a stalled write ends only by timeout or
            // Abort; a true result from WaitLocked therefore means aborted.
            return WaitLocked(lock, timeoutMs, [this] { return aborted_; }) ? HidIoStatus::Aborted
                                                                            : HidIoStatus::Timeout;
        }
        written_.emplace_back(data, data + length);
        transferred = length;
        return HidIoStatus::Ok;
    }

    HidIoStatus Read(uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred) override {
        std::unique_lock lock(mutex_);
        transferred = 0;
        lastReadTimeout_ = timeoutMs;
        // A negative timeout waits until input arrives or Abort is called. Abort takes precedence
        // over queued reports, which stay in the queue unread.
        if (!WaitLocked(lock, timeoutMs, [this] { return aborted_ || !input_.empty(); })) {
            return HidIoStatus::Timeout;
        }
        if (aborted_) {
            return HidIoStatus::Aborted;
        }
        const std::vector<uint8_t> report = std::move(input_.front());
        input_.pop_front();
        // A report longer than the buffer is cut short and its rest is lost; for example, a
        // 64-byte report read into 8 bytes gives transferred 8.
        transferred = std::min(length, report.size());
        std::memcpy(buffer, report.data(), transferred);
        return HidIoStatus::Ok;
    }

    // Nothing clears aborted_, so the channel stays aborted from now on.
    void Abort() override {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }

    // Test controls.
    void PushInput(std::vector<uint8_t> report) {
        std::lock_guard lock(mutex_);
        input_.push_back(std::move(report));
        changed_.notify_all();
    }
    void SetWriteMode(WriteMode mode) {
        std::lock_guard lock(mutex_);
        writeMode_ = mode;
    }
    // True once `count` calls are blocked in the channel; false when that does not happen in `limit`.
    bool WaitForWaiters(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // waiters_ counts only calls asleep at this moment, so a call that has already woken and
        // returned no longer counts toward count.
        std::unique_lock lock(mutex_);
        return waitersChanged_.wait_for(lock, limit, [&] { return waiters_ >= count; });
    }
    bool Aborted() const {
        std::lock_guard lock(mutex_);
        return aborted_;
    }
    std::vector<std::vector<uint8_t>> Written() const {
        std::lock_guard lock(mutex_);
        return written_;
    }
    int LastReadTimeout() const {
        std::lock_guard lock(mutex_);
        return lastReadTimeout_;
    }
    int LastWriteTimeout() const {
        std::lock_guard lock(mutex_);
        return lastWriteTimeout_;
    }
    const HidOpenFlags& Flags() const { return flags_; }

  private:
    template <class Pred>
    bool WaitLocked(std::unique_lock<std::mutex>& lock, int timeoutMs, Pred done) {
        // The count is raised and signalled while the lock is still held, and changed_.wait
        // releases that lock. WaitForWaiters cannot reacquire it before then, so a test it wakes
        // cannot push input or abort before this call is really asleep.
        ++waiters_;
        waitersChanged_.notify_all();
        bool result = true;
        // With no limit, the wait returns only once the predicate holds, so result stays true.
        if (timeoutMs < 0) {
            changed_.wait(lock, done);
        } else {
            result = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
        }
        --waiters_;
        return result;
    }

    const HidAttributes attributes_;
    const HidCollectionDescription description_;
    const HidOpenFlags flags_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable waitersChanged_;
    bool aborted_ = false;
    int waiters_ = 0;
    WriteMode writeMode_ = WriteMode::Complete;
    std::deque<std::vector<uint8_t>> input_;
    std::vector<std::vector<uint8_t>> written_;
    int lastReadTimeout_ = 0;
    int lastWriteTimeout_ = 0;
};

class FakeHidBus : public IHidBus {
  public:
    struct Device {
        HidAttributes attributes;
        HidCollectionDescription description;
    };

    // A duplicate path replaces the stored device and is appended to order_ again; Remove drops
    // every occurrence.
    void Add(const std::string& path, Device device) {
        std::lock_guard lock(mutex_);
        order_.push_back(path);
        devices_[path] = std::move(device);
    }
    void Remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        devices_.erase(path);
        std::erase(order_, path);
    }
    void SetEnumerationFails(bool fails) {
        std::lock_guard lock(mutex_);
        enumerationFails_ = fails;
    }

    // On failure paths is left untouched; on success it is replaced by the paths in insertion
    // order.
    bool EnumeratePaths(std::vector<std::string>& paths) override {
        std::lock_guard lock(mutex_);
        if (enumerationFails_) {
            return false;
        }
        paths = order_;
        return true;
    }

    // Each call makes a fresh channel with its own queue and abort state, even for the same path,
    // so PushInput on one channel is not seen by another.
    std::shared_ptr<IHidChannel> Open(const std::string& path, const HidOpenFlags& flags) override {
        std::lock_guard lock(mutex_);
        const auto it = devices_.find(path);
        if (it == devices_.end()) {
            return nullptr;
        }
        auto channel = std::make_shared<FakeChannel>(it->second.attributes, it->second.description, flags);
        opened_.push_back(channel);
        return channel;
    }

    // Every channel handed out, oldest first; the bus keeps them alive so tests can inspect them.
    std::vector<std::shared_ptr<FakeChannel>> Opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    std::shared_ptr<FakeChannel> LastOpened() const {
        std::lock_guard lock(mutex_);
        return opened_.empty() ? nullptr : opened_.back();
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Device> devices_;
    std::vector<std::string> order_;
    bool enumerationFails_ = false;
    std::vector<std::shared_ptr<FakeChannel>> opened_;
};

// Descriptions of the two collections a peripheral presents on its interface 1.
inline HidCollectionDescription ConsumerCollection() {
    // Only the input side is described, with one array button item; output lengths and items keep
    // their defaults.
    HidCollectionDescription desc;
    desc.usagePage = 0x000C;
    desc.usage = 0x0001;
    desc.usesReportIds = true;
    desc.reportByteLength[static_cast<int>(HidReportType::Input)] = 3;
    HidButtonCaps consumer;
    consumer.usagePage = 0x000C;
    consumer.usageMin = 0;
    consumer.usageMax = 0x0FFF;
    consumer.isArray = true;
    consumer.field = HidField{3, 8, 16, 1, 0, 0x0FFF};
    desc.Items(HidReportType::Input).buttons.push_back(consumer);
    return desc;
}

inline HidCollectionDescription VendorCollection() {
    HidCollectionDescription desc;
    desc.usagePage = 0xFF1C;
    desc.usage = 0x0092;
    desc.usesReportIds = true;
    desc.reportByteLength[static_cast<int>(HidReportType::Input)] = 64;
    desc.reportByteLength[static_cast<int>(HidReportType::Output)] = 64;
    // An identical value item is declared for input and output, so both 64-byte directions share
    // one layout.
    for (const HidReportType type : {HidReportType::Input, HidReportType::Output}) {
        HidValueCaps data;
        data.usagePage = 0xFF1C;
        data.usageMin = data.usageMax = 0x0092;
        data.field = HidField{4, 8, 8, 63, 0, 255};
        desc.Items(type).values.push_back(data);
    }
    return desc;
}

}  // namespace fakehid
