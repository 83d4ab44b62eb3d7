/*
 * Implements the HID bus on Linux hidraw nodes under a root of /dev and /sys paths. EnumeratePaths
 * turns each node's collections into interface paths. OpenWithError parses such a path, opens and
 * checks the node through OpenNode, and reads and parses its report descriptor. It then picks the
 * named collection, takes a lock for writers, and wraps the descriptor in a HidrawChannel.
 * ChangeMark fingerprints the sysfs class folder and the device nodes, so callers can cheaply tell
 * whether anything was plugged, unplugged or changed.
 */
#include "platform/linux/HidrawBus.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/CaseBlind.h"
#include "device/HidDescriptor.h"
#include "device/HidPath.h"
#include "platform/Diagnostics.h"
#include "platform/linux/HidrawChannel.h"
#include "platform/linux/UniqueFd.h"

namespace platform {
namespace {

HidOpenError Fail(HidOpenError::Kind kind, std::string detail) {
    return HidOpenError{kind, std::move(detail)};
}

int OpenMode(const HidOpenFlags& flags) {
    if (flags.read && flags.write) {
        return O_RDWR;
    }
    // Read-only is also chosen when neither flag is set, which is how IsPresent probes.
    return flags.write ? O_WRONLY : O_RDONLY;
}

// True when the part after '#' carries `marker` (any case).
bool HasMarker(const std::string& path, std::string_view marker) {
    const size_t hash = path.find('#');
    if (hash == std::string::npos) {
        return false;
    }
    // The search starts at '#', so a marker earlier in the path does not count. "x#VID_046d"
    // matches "vid_".
    return base::FindNoCase(std::string_view(path).substr(hash), marker) != std::string_view::npos;
}

int Ioctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    // Interrupted ioctls are retried, so a signal does not turn into a failure.
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

HidOpenError::Kind OpenErrorKindOf(int errorNumber) {
    // Codes meaning the device is gone map to NotFound, EACCES and EPERM to NoPermission, and
    // EBUSY to InUse; every other code is Failed.
    switch (errorNumber) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return HidOpenError::Kind::NotFound;
        case EACCES:
        case EPERM:
            return HidOpenError::Kind::NoPermission;
        case EBUSY:
            return HidOpenError::Kind::InUse;
        default:
            return HidOpenError::Kind::Failed;
    }
}

HidrawBus::HidrawBus(HidrawRoot root, std::shared_ptr<HidrawLockTable> locks)
    : root_(std::move(root)), locks_(std::move(locks)) {}

bool HidrawBus::EnumeratePaths(std::vector<std::string>& paths) {
    paths.clear();
    std::vector<HidrawNode> nodes;
    if (!EnumerateHidrawNodes(root_, nodes)) {
        return false;
    }
    for (const HidrawNode& node : nodes) {
        // Each collection of a node yields its own interface path.
        for (size_t c = 0; c < node.collections.size(); ++c) {
            std::string path = MakeHidrawInterfacePath(root_, node, c);
            // Over-long paths are logged and left out, but the rest of the enumeration goes on.
            if (PathUtf16Units(path) > kHidrawMaxPathUnits) {
                if (diag::Enabled()) {
                    diag::Write(fmt::format("hidraw: {} skipped: the path is longer than 259 units", path));
                }
                continue;
            }
            paths.push_back(std::move(path));
        }
    }
    return true;
}

int HidrawBus::OpenNode(const std::string& path, const HidOpenFlags& flags, HidAttributes& attributes,
                        HidOpenError& error) const {
    using Kind = HidOpenError::Kind;
    const auto parts = ParseHidrawInterfacePath(root_, path);
    if (!parts) {
        error = Fail(Kind::NotFound, fmt::format("{} names no hidraw node in {}", path, root_.dev));
        return -1;
    }
    const std::string& node = parts->nodePath;
    // O_NONBLOCK keeps open and reads from blocking, O_CLOEXEC keeps the descriptor out of child
    // processes, and O_NOCTTY stops the node becoming a controlling terminal.
    UniqueFd fd(::open(node.c_str(), OpenMode(flags) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) {
        const int code = errno;
        error = Fail(OpenErrorKindOf(code), fmt::format("{}: {}", node, std::strerror(code)));
        return -1;
    }
    hidraw_devinfo info{};
    // HIDIOCGRAWINFO confirms the node is hidraw and supplies the bus type, vendor and product.
    if (Ioctl(fd.Get(), HIDIOCGRAWINFO, &info) < 0) {
        const int code = errno;
        // ENODEV and EIO mean the device went away while it was being opened, so they count as not
        // found.
        const Kind kind = (code == ENODEV || code == EIO) ? Kind::NotFound : Kind::Failed;
        error = Fail(kind, fmt::format("{} is not a hidraw node: {}", node, std::strerror(code)));
        return -1;
    }
    if (info.bustype != BUS_USB) {
        error = Fail(Kind::Failed, fmt::format("{} is not a USB device (bus type {})", node, info.bustype));
        return -1;
    }
    attributes.vendorId = static_cast<uint16_t>(info.vendor);
    attributes.productId = static_cast<uint16_t>(info.product);
    // Node numbers are reused: after a re-plug the path may name another device.
    if ((HasMarker(path, "vid_") && ParseVid(path) != attributes.vendorId) ||
        (HasMarker(path, "pid_") && ParsePid(path) != attributes.productId)) {
        error = Fail(Kind::NotFound, fmt::format("{} is now another device ({:04x}:{:04x})", node,
                                                 attributes.vendorId, attributes.productId));
        return -1;
    }
    // Ownership passes to the caller; on each earlier return UniqueFd closes the descriptor.
    return fd.Release();
}

bool HidrawBus::IsPresent(const std::string& path) {
    HidAttributes attributes;
    HidOpenError error;
    // The probe opens read-only, runs every check of OpenNode, and closes at once.
    UniqueFd fd(OpenNode(path, HidOpenFlags{false, false, false, false}, attributes, error));
    return fd.Valid();
}

std::optional<uint64_t> HidrawBus::ChangeMark() {
    const std::string classDir = root_.sys + "/class/hidraw";
    DIR* dir = ::opendir(classDir.c_str());
    // An unreadable class folder gives no mark at all, rather than a mark that might look
    // unchanged.
    if (dir == nullptr) {
        return std::nullopt;
    }
    // FNV-1a over every node's name and the attributes a plug, an unplug or a permission change moves.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
        }
    };
    const auto mixStat = [&mix](int result, const struct stat& st) {
        // The stat result itself is mixed in, so a node whose stat starts or stops failing changes
        // the hash.
        mix(&result, sizeof result);
        if (result == 0) {
            for (const uint64_t value :
                 {static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_rdev),
                  static_cast<uint64_t>(st.st_mode), static_cast<uint64_t>(st.st_uid),
                  static_cast<uint64_t>(st.st_gid), static_cast<uint64_t>(st.st_ctim.tv_sec),
                  static_cast<uint64_t>(st.st_ctim.tv_nsec)}) {
                mix(&value, sizeof value);
            }
        }
    };
    // The listing order of a folder is not stable; sum the entries' own hashes instead.
    uint64_t sum = 0;
    uint64_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("hidraw", 0) != 0) {
            continue;
        }
        // Each entry starts again from the FNV offset basis, so its hash does not depend on the
        // entries read before it.
        hash = 14695981039346656037ull;
        mix(name.data(), name.size());
        struct stat st {};
        // The first stat reads the sysfs entry itself, not the link's target. The second reads the
        // /dev node, whose mode, owner and group carry permission changes.
        mixStat(::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW), st);
        mixStat(::stat((root_.dev + "/" + name).c_str(), &st), st);
        sum += hash;
        ++count;
    }
    ::closedir(dir);
    // The entry count is folded into the sum, so the number of nodes also changes the fingerprint.
    const uint64_t fingerprint = sum ^ (count * 0x9E3779B97F4A7C15ull);
    std::lock_guard lock(markMutex_);
    // The mark grows by one only when the fingerprint differs from the last call's. Callers
    // compare marks, and equal marks mean no change was seen. The mutex keeps concurrent callers
    // from double-counting.
    if (fingerprint != lastFingerprint_) {
        lastFingerprint_ = fingerprint;
        ++mark_;
    }
    return mark_;
}

std::shared_ptr<IHidChannel> HidrawBus::Open(const std::string& path, const HidOpenFlags& flags) {
    HidOpenError error;
    // This form discards the error detail.
    return OpenWithError(path, flags, error);
}

std::shared_ptr<IHidChannel> HidrawBus::OpenWithError(const std::string& path, const HidOpenFlags& flags,
                                                      HidOpenError& error) {
    using Kind = HidOpenError::Kind;
    // The error is cleared first, so a successful open leaves it empty.
    error = {};
    if (PathUtf16Units(path) > kHidrawMaxPathUnits) {
        error = Fail(Kind::Failed, "the path is longer than 259 units");
        return nullptr;
    }
    // The path is parsed here again for the node path, node name and collection number that
    // OpenNode does not return.
    const auto parts = ParseHidrawInterfacePath(root_, path);
    if (!parts) {
        error = Fail(Kind::NotFound, fmt::format("{} names no hidraw node in {}", path, root_.dev));
        return nullptr;
    }
    const std::string& node = parts->nodePath;
    HidAttributes attributes;
    UniqueFd fd(OpenNode(path, flags, attributes, error));
    if (!fd.Valid()) {
        return nullptr;
    }

    int size = 0;
    // The size must be positive and within both the kernel's limit and the parser's limit before
    // it is used as a read length.
    if (Ioctl(fd.Get(), HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 ||
        static_cast<size_t>(size) > std::min<size_t>(HID_MAX_DESCRIPTOR_SIZE, kHidMaxDescriptorSize)) {
        error = Fail(Kind::Failed, fmt::format("{}: no usable report descriptor size", node));
        return nullptr;
    }
    // The kernel structure holds a buffer of the kernel's maximum descriptor size. It is zeroed,
    // and its size field tells HIDIOCGRDESC how many bytes to fill.
    auto descriptor = std::make_unique<hidraw_report_descriptor>();
    std::memset(descriptor.get(), 0, sizeof *descriptor);
    descriptor->size = static_cast<uint32_t>(size);
    if (Ioctl(fd.Get(), HIDIOCGRDESC, descriptor.get()) < 0) {
        error = Fail(Kind::Failed,
                     fmt::format("{}: cannot read the report descriptor: {}", node, std::strerror(errno)));
        return nullptr;
    }
    std::vector<HidCollectionDescription> collections;
    std::string why;
    if (!ParseReportDescriptor(std::span<const uint8_t>(descriptor->value, descriptor->size), collections,
                               why)) {
        error = Fail(Kind::Failed, fmt::format("{}: report descriptor rejected: {}", node, why));
        return nullptr;
    }
    size_t index = 0;
    // Collection 0 means the path names none, which is accepted only for a node with exactly one
    // collection. Otherwise the number counts from 1: collection 2 of 3 selects index 1.
    if (parts->collection == 0) {
        if (collections.size() != 1) {
            error = Fail(Kind::NotFound, fmt::format("{} has {} collections and the path names none", node,
                                                     collections.size()));
            return nullptr;
        }
    } else if (parts->collection > collections.size()) {
        error = Fail(Kind::NotFound, fmt::format("{} has no collection {}", node, parts->collection));
        return nullptr;
    } else {
        index = parts->collection - 1;
    }

    // The release number is not in the raw info; sysfs has it.
    HidrawNode sysfs;
    // A missing release number is not fatal. The version stays at its default and the failure is
    // only logged.
    if (ReadHidrawNode(root_, parts->nodeName, sysfs, why)) {
        attributes.versionNumber = sysfs.release;
    } else if (diag::Enabled()) {
        diag::Write(fmt::format("hidraw: no release number for {}: {}", node, why));
    }

    std::shared_ptr<HidrawLockTable::Lock> lock;
    // Only writers take the lock. Acquire fills in error when the lock is not granted.
    if (flags.write) {
        lock = locks_->Acquire(HidrawLockName(node, root_.IsSystem()), error);
        if (!lock) {
            return nullptr;
        }
    }
    // The descriptor and the chosen collection move into the channel, which from here on owns
    // them.
    auto channel = std::make_shared<HidrawChannel>(fd.Release(), attributes, std::move(collections[index]),
                                                   flags, std::move(lock));
    if (!channel->Valid()) {
        error = Fail(Kind::Failed, fmt::format("{}: cannot create an event: {}", node, std::strerror(errno)));
        return nullptr;
    }
    return channel;
}

std::shared_ptr<IHidBus> MakeSystemHidBus() {
    // The system bus uses the root read from the environment.
    return std::make_shared<HidrawBus>(HidrawRootFromEnvironment());
}

}  // namespace platform
