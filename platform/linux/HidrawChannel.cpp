#include "platform/linux/HidrawChannel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/linux/UniqueFd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The kernel's largest hidraw report; a read this long never cuts a report short.
constexpr size_t kMaxReportSize = 16384;

std::optional<Clock::time_point> DeadlineAfter(int timeoutMs) {
    if (timeoutMs < 0) {
        return std::nullopt;
    }
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// poll()'s timeout for the time left, rounded up so a wait never ends before the deadline.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left = *deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, 1 << 30));
}

template <class Predicate>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
               const std::optional<Clock::time_point>& deadline, Predicate done) {
    if (!deadline) {
        cv.wait(lock, done);
        return true;
    }
    return cv.wait_until(lock, *deadline, done);
}

enum class WriteOutcome { Written, Failed, Aborted };

// Writes one whole report. A node that honours O_NONBLOCK and is full is waited for in poll(), where
// an abort still reaches us; one that blocks in the kernel is waited for there.
WriteOutcome WriteReport(int fd, int abortFd, const std::vector<uint8_t>& bytes) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            return static_cast<size_t>(n) == bytes.size() ? WriteOutcome::Written : WriteOutcome::Failed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return WriteOutcome::Failed;
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {abortFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            return WriteOutcome::Failed;
        }
        if (fds[1].revents != 0) {
            return WriteOutcome::Aborted;
        }
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (fds[0].revents & POLLOUT) == 0) {
            return WriteOutcome::Failed;
        }
    }
}

}  // namespace

// What the writer thread may need after the channel is gone. keepAlive is declared first so the device
// lock is released only after the node is closed.
struct HidrawChannel::Shared {
    enum class Job { None, Posted, Writing, Done };

    std::shared_ptr<void> keepAlive;
    UniqueFd node;
    UniqueFd abort;

    std::atomic<bool> aborted{false};  // also set under `mutex`, for the waits on `changed`
    std::mutex mutex;                  // guards everything below
    std::condition_variable changed;
    bool stop = false;  // the channel is gone: the writer ends at its next look
    Job job = Job::None;
    uint64_t jobId = 0;
    std::vector<uint8_t> bytes;  // the report being written; the writer's until it is done
    WriteOutcome outcome = WriteOutcome::Failed;
};

HidrawChannel::HidrawChannel(int nodeFd, HidAttributes attributes, HidCollectionDescription description,
                             HidOpenFlags flags, std::shared_ptr<void> keepAlive)
    : attributes_(attributes),
      description_(std::move(description)),
      flags_(flags),
      inputIds_(description_.ReportIds(HidReportType::Input)),
      shared_(std::make_shared<Shared>()) {
    shared_->keepAlive = std::move(keepAlive);
    shared_->node.Reset(nodeFd);
    shared_->abort.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (flags_.read) {
        readBuffer_.resize(kMaxReportSize);
    }
}

HidrawChannel::~HidrawChannel() {
    Abort();
    if (!writer_.joinable()) {
        return;
    }
    bool inKernel = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        inKernel = shared_->job == Shared::Job::Writing;
        shared_->changed.notify_all();
    }
    if (inKernel) {
        writer_.detach();  // it holds `shared_` and lets go of it when the kernel returns
    } else {
        writer_.join();  // idle or about to look at `stop`: it ends at once
    }
}

bool HidrawChannel::Valid() const {
    return shared_->abort.Valid() && shared_->node.Valid();
}

void HidrawChannel::Abort() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->aborted = true;
        shared_->changed.notify_all();
    }
    if (shared_->abort.Valid()) {
        // Never read back: every later poll sees it too.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(shared_->abort.Get(), &one, sizeof one);
    }
}

bool HidrawChannel::Accepts(const uint8_t* report, size_t length) const {
    if (!description_.usesReportIds) {
        return true;
    }
    return length >= 1 && std::binary_search(inputIds_.begin(), inputIds_.end(), report[0]);
}

HidIoStatus HidrawChannel::Read(uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred) {
    transferred = 0;
    std::lock_guard readLock(readMutex_);
    const auto deadline = DeadlineAfter(timeoutMs);
    if (shared_->aborted) {
        return HidIoStatus::Aborted;
    }
    if (!flags_.read || !Valid() || (buffer == nullptr && length != 0)) {
        return HidIoStatus::Failed;
    }
    for (;;) {
        pollfd fds[2] = {{shared_->node.Get(), POLLIN, 0}, {shared_->abort.Get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, PollTimeout(deadline));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return HidIoStatus::Failed;
        }
        if (shared_->aborted || fds[1].revents != 0) {
            return HidIoStatus::Aborted;
        }
        if (ready == 0) {
            return HidIoStatus::Timeout;
        }
        const short events = fds[0].revents;
        if ((events & POLLIN) != 0) {
            const ssize_t n = ::read(shared_->node.Get(), readBuffer_.data(), readBuffer_.size());
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    continue;
                }
                return HidIoStatus::Failed;  // ENODEV, EIO: the device is gone
            }
            if (n == 0) {
                return HidIoStatus::Failed;  // the node was closed under us
            }
            const auto size = static_cast<size_t>(n);
            if (!Accepts(readBuffer_.data(), size)) {
                continue;  // another collection's report: keep waiting, same deadline
            }
            transferred = std::min(length, size);
            std::memcpy(buffer, readBuffer_.data(), transferred);
            return HidIoStatus::Ok;
        }
        if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return HidIoStatus::Failed;
        }
    }
}

HidIoStatus HidrawChannel::Write(const uint8_t* data, size_t length, int timeoutMs, size_t& transferred) {
    transferred = 0;
    const auto deadline = DeadlineAfter(timeoutMs);
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (s.aborted) {
        return HidIoStatus::Aborted;
    }
    if (!flags_.write || !Valid() || data == nullptr || length == 0) {
        return HidIoStatus::Failed;
    }
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread(&HidrawChannel::WriterLoop, shared_);
        } catch (const std::system_error&) {
            return HidIoStatus::Failed;  // no thread to be had: the write cannot be bounded
        }
    }
    // A write that timed out earlier may still be in the kernel.
    const auto writerFree = [&s] {
        return s.aborted || (s.job != Shared::Job::Posted && s.job != Shared::Job::Writing);
    };
    if (!WaitUntil(s.changed, lock, deadline, writerFree)) {
        return HidIoStatus::Timeout;
    }
    if (s.aborted) {
        return HidIoStatus::Aborted;
    }
    // hidraw takes the report id first; a device without report ids gets a 0 there, which the kernel drops.
    s.bytes.clear();
    if (!description_.usesReportIds) {
        s.bytes.push_back(0);
    }
    s.bytes.insert(s.bytes.end(), data, data + length);
    const uint64_t id = ++s.jobId;
    s.job = Shared::Job::Posted;
    s.changed.notify_all();

    const auto mineDone = [&s, id] { return s.jobId == id && s.job == Shared::Job::Done; };
    WaitUntil(s.changed, lock, deadline, [&] { return s.aborted || mineDone(); });
    if (mineDone()) {
        switch (s.outcome) {
            case WriteOutcome::Written:
                transferred = length;
                return HidIoStatus::Ok;
            case WriteOutcome::Aborted:
                return HidIoStatus::Aborted;
            case WriteOutcome::Failed:
                return HidIoStatus::Failed;
        }
    }
    if (s.jobId == id && s.job == Shared::Job::Posted) {
        s.job = Shared::Job::None;  // not started: it must not go out after we said it did not
    }
    return s.aborted ? HidIoStatus::Aborted : HidIoStatus::Timeout;
}

void HidrawChannel::WriterLoop(std::shared_ptr<Shared> shared) {
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return s.stop || s.job == Shared::Job::Posted; });
        if (s.stop) {
            return;
        }
        if (s.aborted) {
            s.job = Shared::Job::None;  // its caller has been told it was aborted
            continue;
        }
        s.job = Shared::Job::Writing;
        lock.unlock();
        // `bytes` is not touched by callers while the job is Writing.
        const WriteOutcome outcome = WriteReport(s.node.Get(), s.abort.Get(), s.bytes);
        lock.lock();
        s.outcome = outcome;
        s.job = Shared::Job::Done;
        s.changed.notify_all();
    }
}

}  // namespace platform
