#pragma once

#include <fuse_lowlevel.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/Firmware.h"
#include "tools/fakehid/NodeLayout.h"
#include "tools/fakehid/SysfsTree.h"

namespace fakehid {

// The hidraw nodes of the simulated devices as files of a low-level FUSE file system mounted at DIR/dev.
//
// Every open file gets its own queue of the input reports its interface sends from then on (at most
// kQueueLimit waiting, later ones dropped, as hidraw does), read one whole report at a time. Requests
// that must wait (a blocking read with nothing queued, a write the device stalls) are parked and answered
// later from whichever thread has the answer, so no FUSE worker thread ever sleeps in a handler; a parked
// request is answered EINTR when its caller is interrupted, and ENODEV when the device goes.
//
// One lock guards the state. Replies and poll notifications are collected under it and sent after it is
// released; callbacks from libfuse (interrupts) take it too, so nothing calls into libfuse while holding it
// except the cheap fuse_req_interrupted.
class HidrawFs {
  public:
    static constexpr size_t kQueueLimit = 64;

    HidrawFs(std::vector<std::shared_ptr<sim::Firmware>> devices, std::vector<NodeLayout> nodes,
             SysfsTree& sysfs);
    ~HidrawFs();
    HidrawFs(const HidrawFs&) = delete;
    HidrawFs& operator=(const HidrawFs&) = delete;

    // The operations to hand fuse_session_new, with this object as its user data.
    static const fuse_lowlevel_ops& Operations();

    // Starts the thread that hands out delayed reports when they are due.
    void Start();
    // Every device vanishes as on an unplug: its nodes and sysfs entries go, open files fail.
    void UnplugAll();
    // After the session loop ended: stops the delay thread and lets go of every poll handle and request.
    void Stop();

  private:
    using Clock = std::chrono::steady_clock;
    class Host;
    class Outbox;

    struct Queued {
        std::vector<uint8_t> bytes;
        Clock::time_point readyAt;
    };
    struct Handle {
        unsigned node = 0;
        std::deque<Queued> queue;
        fuse_pollhandle* poll = nullptr;
    };
    struct Parked {
        fuse_req_t req;
        uint64_t handle;
        size_t size;
        bool isRead;
    };

    static HidrawFs& Of(fuse_req_t req);
    static void OnInterrupt(fuse_req_t req, void* data);

    void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name);
    void GetAttr(fuse_req_t req, fuse_ino_t ino);
    void ReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset);
    void Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi);
    void Release(fuse_req_t req, fuse_file_info* fi);
    void Read(fuse_req_t req, size_t size, fuse_file_info* fi);
    void Write(fuse_req_t req, const char* data, size_t size, fuse_file_info* fi);
    void Poll(fuse_req_t req, fuse_file_info* fi, fuse_pollhandle* ph);
    void Ioctl(fuse_req_t req, unsigned cmd, fuse_file_info* fi, size_t outSize);
    void Interrupted(fuse_req_t req);

    void OnDeviceReport(size_t device, uint8_t interfaceNumber, const std::vector<uint8_t>& report);
    void OnDevicePlugChanged(size_t device);
    void ClockLoop();

    bool NodeOfIno(fuse_ino_t ino, unsigned& node) const;
    struct stat NodeAttributes(unsigned node) const;
    Handle* FindLocked(uint64_t id);
    void DeliverLocked(size_t device, uint8_t interfaceNumber, const std::vector<uint8_t>& report,
                       Clock::time_point readyAt, Outbox& out);
    void ServeLocked(uint64_t id, Handle& handle, Outbox& out);
    bool UnplugLocked(size_t device, Outbox& out);

    const std::vector<std::shared_ptr<sim::Firmware>> devices_;
    const std::vector<NodeLayout> nodes_;
    SysfsTree& sysfs_;
    std::vector<std::shared_ptr<Host>> hosts_;
    const timespec startTime_;

    std::mutex mutex_;
    std::condition_variable clockChanged_;
    std::vector<bool> devicePresent_;
    std::vector<Clock::time_point> lastReplyAt_;  // per device: replies never overtake a delayed one
    std::map<uint64_t, Handle> handles_;
    uint64_t nextHandle_ = 1;
    std::deque<Parked> parked_;
    bool stopping_ = false;
    std::thread clock_;
};

}  // namespace fakehid
