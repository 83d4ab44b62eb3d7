#include "platform/linux/HidrawBus.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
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
    return flags.write ? O_WRONLY : O_RDONLY;
}

// True when the part after '#' carries `marker` (any case).
bool HasMarker(const std::string& path, std::string_view marker) {
    const size_t hash = path.find('#');
    if (hash == std::string::npos) {
        return false;
    }
    return base::FindNoCase(std::string_view(path).substr(hash), marker) != std::string_view::npos;
}

int Ioctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

HidOpenError::Kind OpenErrorKindOf(int errorNumber) {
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
        for (size_t c = 0; c < node.collections.size(); ++c) {
            std::string path = MakeHidrawInterfacePath(root_, node, c);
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

std::shared_ptr<IHidChannel> HidrawBus::Open(const std::string& path, const HidOpenFlags& flags) {
    HidOpenError error;
    return OpenWithError(path, flags, error);
}

std::shared_ptr<IHidChannel> HidrawBus::OpenWithError(const std::string& path, const HidOpenFlags& flags,
                                                      HidOpenError& error) {
    using Kind = HidOpenError::Kind;
    error = {};
    if (PathUtf16Units(path) > kHidrawMaxPathUnits) {
        error = Fail(Kind::Failed, "the path is longer than 259 units");
        return nullptr;
    }
    const auto parts = ParseHidrawInterfacePath(root_, path);
    if (!parts) {
        error = Fail(Kind::NotFound, fmt::format("{} names no hidraw node in {}", path, root_.dev));
        return nullptr;
    }
    const std::string& node = parts->nodePath;

    UniqueFd fd(::open(node.c_str(), OpenMode(flags) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) {
        const int code = errno;
        error = Fail(OpenErrorKindOf(code), fmt::format("{}: {}", node, std::strerror(code)));
        return nullptr;
    }

    hidraw_devinfo info{};
    if (Ioctl(fd.Get(), HIDIOCGRAWINFO, &info) < 0) {
        const int code = errno;
        const Kind kind = (code == ENODEV || code == EIO) ? Kind::NotFound : Kind::Failed;
        error = Fail(kind, fmt::format("{} is not a hidraw node: {}", node, std::strerror(code)));
        return nullptr;
    }
    if (info.bustype != BUS_USB) {
        error = Fail(Kind::Failed, fmt::format("{} is not a USB device (bus type {})", node, info.bustype));
        return nullptr;
    }
    HidAttributes attributes;
    attributes.vendorId = static_cast<uint16_t>(info.vendor);
    attributes.productId = static_cast<uint16_t>(info.product);
    // Node numbers are reused: after a re-plug the path may name another device.
    if ((HasMarker(path, "vid_") && ParseVid(path) != attributes.vendorId) ||
        (HasMarker(path, "pid_") && ParsePid(path) != attributes.productId)) {
        error = Fail(Kind::NotFound, fmt::format("{} is now another device ({:04x}:{:04x})", node,
                                                 attributes.vendorId, attributes.productId));
        return nullptr;
    }

    int size = 0;
    if (Ioctl(fd.Get(), HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 ||
        static_cast<size_t>(size) > std::min<size_t>(HID_MAX_DESCRIPTOR_SIZE, kHidMaxDescriptorSize)) {
        error = Fail(Kind::Failed, fmt::format("{}: no usable report descriptor size", node));
        return nullptr;
    }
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
    if (ReadHidrawNode(root_, parts->nodeName, sysfs, why)) {
        attributes.versionNumber = sysfs.release;
    } else if (diag::Enabled()) {
        diag::Write(fmt::format("hidraw: no release number for {}: {}", node, why));
    }

    std::shared_ptr<HidrawLockTable::Lock> lock;
    if (flags.write) {
        lock = locks_->Acquire(HidrawLockName(node, root_.IsSystem()), error);
        if (!lock) {
            return nullptr;
        }
    }
    auto channel = std::make_shared<HidrawChannel>(fd.Release(), attributes, std::move(collections[index]),
                                                   flags, std::move(lock));
    if (!channel->Valid()) {
        error = Fail(Kind::Failed, fmt::format("{}: cannot create an event: {}", node, std::strerror(errno)));
        return nullptr;
    }
    return channel;
}

std::shared_ptr<IHidBus> MakeSystemHidBus() {
    return std::make_shared<HidrawBus>(HidrawRootFromEnvironment());
}

}  // namespace platform
