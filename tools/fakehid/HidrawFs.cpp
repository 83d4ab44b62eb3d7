/*
 * Serves a FUSE low-level filesystem whose root holds one hidrawN file per NodeLayout, each backed
 * by simulated firmware. Writes go to the firmware as output reports. Its replies and its own
 * input reports are queued on each open handle together with a ready time, and reads, polls and
 * the clock thread take them from there. One mutex guards the handles, the parked blocking reads
 * and stalled writes, and the presence flags; kernel replies are gathered in an Outbox and sent
 * after the lock is released. Unplugging marks a device absent, fails its parked calls with
 * ENODEV, wakes its polls and removes it from the sysfs tree; Start runs the clock thread, and
 * Stop ends it and fails whatever is still parked.
 */
#include "tools/fakehid/HidrawFs.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "sim/HidInterfaces.h"

namespace fakehid {
namespace {

// The root is FUSE_ROOT_ID, and node i has inode FUSE_ROOT_ID + 1 + i.
constexpr fuse_ino_t kFirstNodeIno = FUSE_ROOT_ID + 1;

// Read once, in the constructor, and used as every file's timestamps.
timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

}  // namespace

// What is to be sent to the kernel once the lock is released; declared before the lock guard, so it
// goes out after the lock does.
class HidrawFs::Outbox {
  public:
    Outbox() = default;
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;
    // Flushes on destruction, so every early return in a handler still sends the replies queued so
    // far.
    ~Outbox() { Flush(); }

    void Data(fuse_req_t req, std::vector<uint8_t> bytes) { data_.push_back({req, std::move(bytes)}); }
    void Error(fuse_req_t req, int error) { errors_.push_back({req, error}); }
    void Written(fuse_req_t req, size_t count) { written_.push_back({req, count}); }
    void PollReply(fuse_req_t req, unsigned revents) { polled_.push_back({req, revents}); }
    void Notify(fuse_pollhandle* ph) { notify_.push_back(ph); }
    void Drop(fuse_pollhandle* ph) { drop_.push_back(ph); }
    bool Empty() const {
        return data_.empty() && errors_.empty() && written_.empty() && polled_.empty() && notify_.empty() &&
               drop_.empty();
    }

    // Each queued request gets the one reply recorded for it. Poll handles in notify_ are woken
    // and then destroyed; those in drop_ are only destroyed.
    void Flush() {
        for (auto& [req, bytes] : data_) {
            fuse_reply_buf(req, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        for (auto [req, error] : errors_) {
            fuse_reply_err(req, error);
        }
        for (auto [req, count] : written_) {
            fuse_reply_write(req, count);
        }
        for (auto [req, revents] : polled_) {
            fuse_reply_poll(req, revents);
        }
        for (fuse_pollhandle* ph : notify_) {
            fuse_lowlevel_notify_poll(ph);
            fuse_pollhandle_destroy(ph);
        }
        for (fuse_pollhandle* ph : drop_) {
            fuse_pollhandle_destroy(ph);
        }
        // Cleared after sending, so a later Flush, such as the destructor's after ClockLoop's own,
        // sends nothing twice.
        data_.clear();
        errors_.clear();
        written_.clear();
        polled_.clear();
        notify_.clear();
        drop_.clear();
    }

  private:
    std::vector<std::pair<fuse_req_t, std::vector<uint8_t>>> data_;
    std::vector<std::pair<fuse_req_t, int>> errors_;
    std::vector<std::pair<fuse_req_t, size_t>> written_;
    std::vector<std::pair<fuse_req_t, unsigned>> polled_;
    std::vector<fuse_pollhandle*> notify_;
    std::vector<fuse_pollhandle*> drop_;
};

// Passes the firmware's callbacks on to the filesystem, tagged with the device's index.
class HidrawFs::Host : public sim::FirmwareHost {
  public:
    Host(HidrawFs& fs, size_t device) : fs_(fs), device_(device) {}
    void OnInputReport(uint8_t interfaceNumber, const std::vector<uint8_t>& report) override {
        fs_.OnDeviceReport(device_, interfaceNumber, report);
    }
    void OnPlugStateChanged() override { fs_.OnDevicePlugChanged(device_); }

  private:
    HidrawFs& fs_;
    const size_t device_;
};

// Every device starts present with no reply time yet, and each gets its own Host that carries its
// index.
HidrawFs::HidrawFs(std::vector<std::shared_ptr<sim::Firmware>> devices, std::vector<NodeLayout> nodes,
                   SysfsTree& sysfs)
    : devices_(std::move(devices)),
      nodes_(std::move(nodes)),
      sysfs_(sysfs),
      startTime_(Now()),
      devicePresent_(devices_.size(), true),
      lastReplyAt_(devices_.size()) {
    for (size_t device = 0; device < devices_.size(); ++device) {
        hosts_.push_back(std::make_shared<Host>(*this, device));
        devices_[device]->SetHost(hosts_.back());
    }
}

// Detaches the hosts first, so later firmware callbacks no longer reach this object while it
// stops.
HidrawFs::~HidrawFs() {
    for (const auto& device : devices_) {
        device->SetHost({});
    }
    Stop();
}

const fuse_lowlevel_ops& HidrawFs::Operations() {
    // Built once; each callback finds its HidrawFs through the request's userdata, so the session
    // must be created with this object as userdata.
    static const fuse_lowlevel_ops ops = [] {
        fuse_lowlevel_ops o{};
        o.lookup = [](fuse_req_t req, fuse_ino_t parent, const char* name) {
            Of(req).Lookup(req, parent, name);
        };
        o.getattr = [](fuse_req_t req, fuse_ino_t ino, fuse_file_info*) { Of(req).GetAttr(req, ino); };
        o.readdir = [](fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
            Of(req).ReadDir(req, ino, size, offset);
        };
        o.open = [](fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) { Of(req).Open(req, ino, fi); };
        o.release = [](fuse_req_t req, fuse_ino_t, fuse_file_info* fi) { Of(req).Release(req, fi); };
        o.read = [](fuse_req_t req, fuse_ino_t, size_t size, off_t, fuse_file_info* fi) {
            Of(req).Read(req, size, fi);
        };
        o.write = [](fuse_req_t req, fuse_ino_t, const char* data, size_t size, off_t, fuse_file_info* fi) {
            Of(req).Write(req, data, size, fi);
        };
        o.poll = [](fuse_req_t req, fuse_ino_t, fuse_file_info* fi, fuse_pollhandle* ph) {
            Of(req).Poll(req, fi, ph);
        };
        o.ioctl = [](fuse_req_t req, fuse_ino_t, unsigned cmd, void*, fuse_file_info* fi, unsigned,
                     const void*, size_t, size_t outSize) { Of(req).Ioctl(req, cmd, fi, outSize); };
        return o;
    }();
    return ops;
}

HidrawFs& HidrawFs::Of(fuse_req_t req) {
    return *static_cast<HidrawFs*>(fuse_req_userdata(req));
}

// libfuse calls this when the kernel interrupts a request registered in Read or Write.
void HidrawFs::OnInterrupt(fuse_req_t req, void* data) {
    static_cast<HidrawFs*>(data)->Interrupted(req);
}

void HidrawFs::Start() {
    clock_ = std::thread([this] { ClockLoop(); });
}

// Sets stopping_ under the lock so ClockLoop sees it when woken, and joins the thread before
// failing the parked calls.
void HidrawFs::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    clockChanged_.notify_all();
    if (clock_.joinable()) {
        clock_.join();
    }
    // Open handles stay; only their poll handles are dropped, and every parked read or write gets
    // ENODEV.
    Outbox out;
    std::lock_guard lock(mutex_);
    for (auto& [id, handle] : handles_) {
        if (handle.poll != nullptr) {
            out.Drop(handle.poll);
            handle.poll = nullptr;
        }
    }
    for (const Parked& parked : parked_) {
        out.Error(parked.req, ENODEV);
    }
    parked_.clear();
}

void HidrawFs::UnplugAll() {
    // Through the firmware, so it knows too; it calls back OnDevicePlugChanged.
    for (const auto& device : devices_) {
        device->Unplug();
    }
}

void HidrawFs::OnDevicePlugChanged(size_t device) {
    if (devices_[device]->IsPlugged()) {
        return;  // nothing here plugs a device back in: a fake's devices go only once
    }
    Outbox out;
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        removed = UnplugLocked(device, out);
    }
    if (removed) {
        // Before the open files hear of it, so whoever looks again finds the device gone everywhere.
        sysfs_.RemoveDevice(device);
    }
}

// Reports from a device already marked absent are dropped.
void HidrawFs::OnDeviceReport(size_t device, uint8_t interfaceNumber, const std::vector<uint8_t>& report) {
    Outbox out;
    std::lock_guard lock(mutex_);
    if (devicePresent_[device]) {
        DeliverLocked(device, interfaceNumber, report, Clock::now(), out);
    }
}

bool HidrawFs::NodeOfIno(fuse_ino_t ino, unsigned& node) const {
    // For example, with 3 nodes, inodes 2, 3 and 4 map to nodes 0 to 2; the root and every inode
    // beyond give false.
    if (ino < kFirstNodeIno || ino - kFirstNodeIno >= nodes_.size()) {
        return false;
    }
    node = static_cast<unsigned>(ino - kFirstNodeIno);
    return true;
}

// A regular file, readable and writable by all, owned by the serving process's user, with the
// start time for every timestamp.
struct stat HidrawFs::NodeAttributes(unsigned node) const {
    struct stat st {};
    st.st_ino = kFirstNodeIno + node;
    st.st_mode = S_IFREG | 0666;
    st.st_nlink = 1;
    st.st_uid = getuid();
    st.st_gid = getgid();
    st.st_atim = st.st_mtim = st.st_ctim = startTime_;
    return st;
}

HidrawFs::Handle* HidrawFs::FindLocked(uint64_t id) {
    auto it = handles_.find(id);
    return it == handles_.end() ? nullptr : &it->second;
}

// Attribute and entry timeouts are 0 throughout: a node that vanishes must be gone at the next look.
void HidrawFs::Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    unsigned number = 0;
    const std::string_view text(name);
    bool found = false;
    // Names are compared in full, so "hidraw1x" matches nothing.
    if (parent == FUSE_ROOT_ID && text.starts_with("hidraw")) {
        for (const NodeLayout& node : nodes_) {
            if (text == fmt::format("hidraw{}", node.number)) {
                // node.number is used both as an index into nodes_ and for the inode, here and in
                // ReadDir, so each node's number must equal its position in nodes_.
                number = node.number;
                found = true;
            }
        }
    }
    if (found) {
        std::lock_guard lock(mutex_);
        // A node whose device is unplugged answers ENOENT, as if the file had gone.
        found = devicePresent_[nodes_[number].device];
    }
    if (!found) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = kFirstNodeIno + number;
    entry.attr = NodeAttributes(number);
    fuse_reply_entry(req, &entry);
}

void HidrawFs::GetAttr(fuse_req_t req, fuse_ino_t ino) {
    // The root is the only directory, with the same owner and timestamps as the files.
    if (ino == FUSE_ROOT_ID) {
        struct stat st {};
        st.st_ino = ino;
        st.st_mode = S_IFDIR | 0755;
        st.st_nlink = 2;
        st.st_uid = getuid();
        st.st_gid = getgid();
        st.st_atim = st.st_mtim = st.st_ctim = startTime_;
        fuse_reply_attr(req, &st, 0.0);
        return;
    }
    unsigned node = 0;
    bool present = false;
    if (NodeOfIno(ino, node)) {
        std::lock_guard lock(mutex_);
        present = devicePresent_[nodes_[node].device];
    }
    if (!present) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    const struct stat st = NodeAttributes(node);
    fuse_reply_attr(req, &st, 0.0);
}

// Offsets are entry positions: entry i carries i + 1 as its offset, so the next call resumes right
// after the last entry sent.
void HidrawFs::ReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset) {
    if (ino != FUSE_ROOT_ID) {
        fuse_reply_err(req, ENOTDIR);
        return;
    }
    std::vector<std::pair<std::string, struct stat>> entries;
    struct stat dir {};
    dir.st_mode = S_IFDIR;
    dir.st_ino = FUSE_ROOT_ID;
    entries.push_back({".", dir});
    entries.push_back({"..", dir});
    {
        std::lock_guard lock(mutex_);
        for (const NodeLayout& node : nodes_) {
            if (devicePresent_[node.device]) {
                entries.push_back({fmt::format("hidraw{}", node.number), NodeAttributes(node.number)});
            }
        }
    }
    std::vector<char> buffer(size);
    size_t used = 0;
    // A negative offset counts as 0.
    for (size_t i = static_cast<size_t>(std::max<off_t>(offset, 0)); i < entries.size(); ++i) {
        const size_t room = size - used;
        const size_t need = fuse_add_direntry(req, buffer.data() + used, room, entries[i].first.c_str(),
                                              &entries[i].second, static_cast<off_t>(i + 1));
        // fuse_add_direntry returns the needed size even when the entry does not fit; that entry
        // is then left for the next call.
        if (need > room) {
            break;
        }
        used += need;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void HidrawFs::Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    unsigned node = 0;
    if (!NodeOfIno(ino, node)) {
        // The root answers EISDIR, and any other unknown inode ENOENT.
        fuse_reply_err(req, ino == FUSE_ROOT_ID ? EISDIR : ENOENT);
        return;
    }
    uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!devicePresent_[nodes_[node].device]) {
            id = 0;
        } else {
            // id 0 stands for "not opened" below, so nextHandle_ must never yield 0.
            id = nextHandle_++;
            handles_.emplace(id, Handle{node, {}, nullptr});
        }
    }
    if (id == 0) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    fi->fh = id;
    // direct_io sends every read and write here unbuffered, so each read returns at most one
    // report; the file cannot be seeked.
    fi->direct_io = 1;
    fi->nonseekable = 1;
    if (fuse_reply_open(req, fi) == -ENOENT) {
        // The opener was interrupted and will never release the handle.
        Outbox out;
        std::lock_guard lock(mutex_);
        if (Handle* handle = FindLocked(id); handle != nullptr && handle->poll != nullptr) {
            out.Drop(handle->poll);
        }
        handles_.erase(id);
    }
}

void HidrawFs::Release(fuse_req_t req, fuse_file_info* fi) {
    Outbox out;
    std::lock_guard lock(mutex_);
    if (Handle* handle = FindLocked(fi->fh)) {
        if (handle->poll != nullptr) {
            out.Drop(handle->poll);
        }
        // The kernel releases a file only when no call on it is pending; anything parked is stale.
        for (auto it = parked_.begin(); it != parked_.end();) {
            if (it->handle == fi->fh) {
                out.Error(it->req, EBADF);
                it = parked_.erase(it);
            } else {
                ++it;
            }
        }
        handles_.erase(fi->fh);
    }
    // An error code of 0 is the success reply to release.
    out.Error(req, 0);
}

void HidrawFs::Read(fuse_req_t req, size_t size, fuse_file_info* fi) {
    // The read's flags, not the open's: the caller may have changed O_NONBLOCK since.
    const bool blocking = (fi->flags & O_NONBLOCK) == 0;
    if (blocking) {
        // Outside the lock: libfuse calls OnInterrupt with its own request lock held.
        fuse_req_interrupt_func(req, &HidrawFs::OnInterrupt, this);
    }
    Outbox out;
    std::lock_guard lock(mutex_);
    Handle* handle = FindLocked(fi->fh);
    if (handle == nullptr) {
        out.Error(req, EBADF);
        return;
    }
    if (!devicePresent_[nodes_[handle->node].device]) {
        out.Error(req, ENODEV);
        return;
    }
    // Only the front report is checked, so one that is not yet due holds back those behind it.
    if (!handle->queue.empty() && handle->queue.front().readyAt <= Clock::now()) {
        std::vector<uint8_t> bytes = std::move(handle->queue.front().bytes);
        handle->queue.pop_front();
        // A short read buffer cuts the report; the rest of it is discarded.
        bytes.resize(std::min(bytes.size(), size));
        out.Data(req, std::move(bytes));
        return;
    }
    if (!blocking) {
        out.Error(req, EAGAIN);
        return;
    }
    // An interrupt already seen when the function was registered found nothing parked, so it is
    // answered here.
    if (fuse_req_interrupted(req)) {
        out.Error(req, EINTR);
        return;
    }
    // Parked as a read until a due report is served to it, the device goes, the handle is
    // released, the request is interrupted, or Stop runs.
    parked_.push_back(Parked{req, fi->fh, size, true});
}

void HidrawFs::Write(fuse_req_t req, const char* data, size_t size, fuse_file_info* fi) {
    // A stalled write waits for an interrupt, an unplug or the stop.
    fuse_req_interrupt_func(req, &HidrawFs::OnInterrupt, this);
    Outbox out;
    bool unplugged = false;
    size_t device = 0;
    {
        std::lock_guard lock(mutex_);
        Handle* handle = FindLocked(fi->fh);
        if (handle == nullptr) {
            out.Error(req, EBADF);
            return;
        }
        const NodeLayout& node = nodes_[handle->node];
        device = node.device;
        if (!devicePresent_[device]) {
            out.Error(req, ENODEV);
            return;
        }
        const sim::Firmware& firmware = *devices_[device];
        const sim::SimInterface& interface = firmware.Spec().interfaces[node.interfaceIndex];
        const std::span<const uint8_t> written(reinterpret_cast<const uint8_t*>(data), size);
        // OutputReportLength gives the interface's full report length for the written bytes, or
        // nothing when they do not fit; the report is zero-padded to that length.
        const auto full = sim::OutputReportLength(interface, written);
        if (!full) {
            out.Error(req, EINVAL);
            return;
        }
        std::vector<uint8_t> report(*full, 0);
        std::copy(written.begin(), written.end(), report.begin());
        // Lock order: ours, then the firmware's; the firmware calls back without holding its own.
        sim::OutputResult result = devices_[device]->HandleOutputReport(interface.number, report);
        // A stalled write is parked as not a read, so no report ever serves it; only an interrupt,
        // an unplug, a release or Stop answers it.
        if (result.stall) {
            if (fuse_req_interrupted(req)) {
                out.Error(req, EINTR);
            } else {
                parked_.push_back(Parked{req, fi->fh, size, false});
            }
            return;
        }
        // Counts the caller's bytes, not the padded length.
        out.Written(req, size);
        if (result.unplug) {
            // The report went out; the device dropped off the bus before it could answer.
            unplugged = UnplugLocked(device, out);
        } else if (!result.replies.empty()) {
            // Replies become ready after delayMs, but never before the device's previous replies,
            // which keeps them in order. For example, a 50 ms reply followed by an immediate one
            // makes both ready at the first reply's time.
            const auto readyAt =
                std::max(Clock::now() + std::chrono::milliseconds(result.delayMs), lastReplyAt_[device]);
            lastReplyAt_[device] = readyAt;
            for (const auto& reply : result.replies) {
                DeliverLocked(device, interface.number, reply, readyAt, out);
            }
        }
    }
    if (unplugged) {
        sysfs_.RemoveDevice(device);
    }
}

void HidrawFs::Poll(fuse_req_t req, fuse_file_info* fi, fuse_pollhandle* ph) {
    Outbox out;
    std::lock_guard lock(mutex_);
    Handle* handle = FindLocked(fi->fh);
    if (handle == nullptr) {
        if (ph != nullptr) {
            out.Drop(ph);
        }
        out.Error(req, EBADF);
        return;
    }
    // As hidraw: always writable; readable with a report queued; error and hang-up once the device is gone.
    unsigned revents = POLLOUT | POLLWRNORM;
    if (!devicePresent_[nodes_[handle->node].device]) {
        revents |= POLLERR | POLLHUP;
    } else if (!handle->queue.empty() && handle->queue.front().readyAt <= Clock::now()) {
        revents |= POLLIN | POLLRDNORM;
    }
    // A new poll handle replaces the stored one, which is destroyed; a stored handle is woken once
    // by ServeLocked or UnplugLocked and then forgotten.
    if (ph != nullptr) {
        if (handle->poll != nullptr) {
            out.Drop(handle->poll);
        }
        handle->poll = ph;
    }
    out.PollReply(req, revents);
}

void HidrawFs::Ioctl(fuse_req_t req, unsigned cmd, fuse_file_info* fi, size_t outSize) {
    unsigned number = 0;
    {
        std::lock_guard lock(mutex_);
        Handle* handle = FindLocked(fi->fh);
        if (handle == nullptr) {
            fuse_reply_err(req, EBADF);
            return;
        }
        // The lock is released before replying, and nodes_ and the device spec are read outside
        // it.
        number = handle->node;
        if (!devicePresent_[nodes_[number].device]) {
            fuse_reply_err(req, ENODEV);
            return;
        }
    }
    const NodeLayout& node = nodes_[number];
    const HidAttributes& attributes = devices_[node.device]->Spec().attributes;
    switch (cmd) {
        // Only three hidraw requests are answered; any other gets ENOTTY.
        case HIDIOCGRDESCSIZE: {
            const int size = static_cast<int>(node.descriptor.size());
            fuse_reply_ioctl(req, 0, &size, sizeof size);
            return;
        }
        case HIDIOCGRDESC: {
            // The caller's size does not reach us (the command only reads), so the whole descriptor
            // goes back with its size; the rest of the struct is zero, not what the buffer held.
            hidraw_report_descriptor descriptor{};
            descriptor.size = static_cast<uint32_t>(node.descriptor.size());
            std::copy(node.descriptor.begin(), node.descriptor.end(), descriptor.value);
            fuse_reply_ioctl(req, 0, &descriptor, std::min(outSize, sizeof descriptor));
            return;
        }
        case HIDIOCGRAWINFO: {
            hidraw_devinfo info{};
            info.bustype = BUS_USB;
            // The ids are cast to the signed 16-bit fields that hidraw_devinfo declares.
            info.vendor = static_cast<int16_t>(attributes.vendorId);
            info.product = static_cast<int16_t>(attributes.productId);
            fuse_reply_ioctl(req, 0, &info, std::min(outSize, sizeof info));
            return;
        }
        default:
            fuse_reply_err(req, ENOTTY);
    }
}

// A request that is no longer parked, because it was already answered, is ignored.
void HidrawFs::Interrupted(fuse_req_t req) {
    Outbox out;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(parked_.begin(), parked_.end(), [&](const Parked& p) { return p.req == req; });
    if (it != parked_.end()) {
        parked_.erase(it);
        out.Error(req, EINTR);
    }
}

void HidrawFs::DeliverLocked(size_t device, uint8_t interfaceNumber, const std::vector<uint8_t>& report,
                             Clock::time_point readyAt, Outbox& out) {
    // A due report goes to parked reads and polls at once; one meant for later waits for
    // ClockLoop, which is woken to work out its next deadline.
    const bool due = readyAt <= Clock::now();
    for (auto& [id, handle] : handles_) {
        const NodeLayout& node = nodes_[handle.node];
        // Every open handle on the device's matching interface gets its own copy, but a handle
        // already holding kQueueLimit reports drops the new one.
        if (node.device != device ||
            devices_[device]->Spec().interfaces[node.interfaceIndex].number != interfaceNumber ||
            handle.queue.size() >= kQueueLimit) {
            continue;
        }
        handle.queue.push_back(Queued{report, readyAt});
        if (due) {
            ServeLocked(id, handle, out);
        }
    }
    if (!due) {
        clockChanged_.notify_all();
    }
}

// Hands due reports to parked reads of the handle, oldest first, and tells a waiting poll.
void HidrawFs::ServeLocked(uint64_t id, Handle& handle, Outbox& out) {
    const auto now = Clock::now();
    // Kept between rounds, so each search resumes where the last one stopped; erase returns the
    // next element.
    auto parked = parked_.begin();
    while (!handle.queue.empty() && handle.queue.front().readyAt <= now) {
        parked =
            std::find_if(parked, parked_.end(), [&](const Parked& p) { return p.isRead && p.handle == id; });
        if (parked == parked_.end()) {
            break;
        }
        std::vector<uint8_t> bytes = std::move(handle.queue.front().bytes);
        handle.queue.pop_front();
        bytes.resize(std::min(bytes.size(), parked->size));
        out.Data(parked->req, std::move(bytes));
        parked = parked_.erase(parked);
    }
    // The poll is woken only if a due report is still left after the parked reads took theirs.
    if (handle.poll != nullptr && !handle.queue.empty() && handle.queue.front().readyAt <= now) {
        out.Notify(handle.poll);
        handle.poll = nullptr;
    }
}

bool HidrawFs::UnplugLocked(size_t device, Outbox& out) {
    if (!devicePresent_[device]) {
        return false;
    }
    devicePresent_[device] = false;
    lastReplyAt_[device] = {};
    for (auto& [id, handle] : handles_) {
        if (nodes_[handle.node].device != device) {
            continue;
        }
        handle.queue.clear();
        if (handle.poll != nullptr) {
            out.Notify(handle.poll);
            handle.poll = nullptr;
        }
    }
    // Parked calls whose handle can no longer be found are failed with ENODEV as well.
    for (auto it = parked_.begin(); it != parked_.end();) {
        const Handle* handle = FindLocked(it->handle);
        if (handle == nullptr || nodes_[handle->node].device == device) {
            out.Error(it->req, ENODEV);
            it = parked_.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

void HidrawFs::ClockLoop() {
    // Holds the lock except while flushing and while waiting. After a flush it rescans at once,
    // since the queues may have changed while it was unlocked.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Outbox out;
        std::optional<Clock::time_point> next;
        const auto now = Clock::now();
        for (auto& [id, handle] : handles_) {
            if (!handle.queue.empty() && handle.queue.front().readyAt <= now) {
                ServeLocked(id, handle, out);
            }
            // Every report, not just the first: one still waiting behind an unread one is due later.
            for (const Queued& queued : handle.queue) {
                if (queued.readyAt > now && (!next || queued.readyAt < *next)) {
                    next = queued.readyAt;
                }
            }
        }
        if (!out.Empty()) {
            lock.unlock();
            out.Flush();
            lock.lock();
            continue;
        }
        if (next) {
            // Woken early when DeliverLocked queues a report for later, or by Stop; a spurious
            // wakeup only causes a rescan.
            clockChanged_.wait_until(lock, *next);
        } else {
            clockChanged_.wait(lock);
        }
    }
}

}  // namespace fakehid
