#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/HidBus.h"

namespace platform {

// One top-level collection of an opened hidraw node.
//
// Reads wait in poll() on the node and on an eventfd that Abort makes readable for good, then read
// without blocking; reports of the node's other collections (hidraw hands every open file every report of
// the interface) are dropped and the wait goes on until the same deadline.
//
// A hidraw write cannot be cut short: the kernel may hold it while the device stalls, whatever the file's
// flags say. So writes run on a writer thread of the channel (started by the first write) while the caller
// waits on a condition for the result, its timeout or an abort; a write that timed out stays with the
// writer, and the next write first waits, within its own timeout, for the writer to be free. The node,
// the eventfd, the device lock and the buffer being written live in a shared state that the writer holds
// too. At destruction an idle writer is joined; one still inside the kernel is detached and, when the
// write returns, sees the stop and drops the last reference, which closes the node and releases the lock.
// So no caller waits longer than it asked, and the writer never outlives what it uses.
class HidrawChannel : public IHidChannel {
  public:
    // Takes `nodeFd` (opened with O_NONBLOCK for reading; a node whose writes do not honour it is what the
    // writer thread is for). `keepAlive` (the device lock) is released with the node.
    HidrawChannel(int nodeFd, HidAttributes attributes, HidCollectionDescription description,
                  HidOpenFlags flags, std::shared_ptr<void> keepAlive = nullptr);
    ~HidrawChannel() override;
    HidrawChannel(const HidrawChannel&) = delete;
    HidrawChannel& operator=(const HidrawChannel&) = delete;

    // False when the abort eventfd could not be made; such a channel fails every call.
    bool Valid() const;

    const HidAttributes& Attributes() const override { return attributes_; }
    const HidCollectionDescription& Description() const override { return description_; }

    HidIoStatus Write(const uint8_t* data, size_t length, int timeoutMs, size_t& transferred) override;
    HidIoStatus Read(uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred) override;
    void Abort() override;

  private:
    struct Shared;
    static void WriterLoop(std::shared_ptr<Shared> shared);
    bool Accepts(const uint8_t* report, size_t length) const;

    const HidAttributes attributes_;
    const HidCollectionDescription description_;
    const HidOpenFlags flags_;
    const std::vector<uint8_t> inputIds_;  // sorted

    std::shared_ptr<Shared> shared_;
    std::thread writer_;  // started under the shared lock by the first write

    std::mutex readMutex_;  // one read at a time; guards readBuffer_
    std::vector<uint8_t> readBuffer_;
};

}  // namespace platform
