#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/HidReportModel.h"

struct HidAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;  // the USB device release (bcdDevice)
};

struct HidOpenFlags {
    bool read = true;
    bool write = true;
    bool overlapped = true;
    bool exclusive = false;
};

enum class HidIoStatus {
    Ok,
    Timeout,
    Aborted,  // Abort() was called, before or during the wait
    Failed,   // the device is gone or refused the transfer
};

// One opened HID interface (one top-level collection). Read and Write may run at once from two
// threads; Abort may come from any thread.
class IHidChannel {
  public:
    virtual ~IHidChannel() = default;

    virtual const HidAttributes& Attributes() const = 0;
    virtual const HidCollectionDescription& Description() const = 0;

    // Moves one whole report. timeoutMs -1 waits without limit.
    virtual HidIoStatus Write(const uint8_t* data, size_t length, int timeoutMs, size_t& transferred) = 0;
    // Reads one input report of this collection (reports of other collections of the same
    // interface are never seen here).
    virtual HidIoStatus Read(uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred) = 0;

    // Wakes every call waiting on this channel now and makes every later call fail at once.
    virtual void Abort() = 0;
};

// Why an open failed, so the user is told "no permission" or "in use" rather than "no device".
struct HidOpenError {
    enum class Kind {
        None,
        NotFound,      // no such interface (any more), or the path names no collection of it
        NoPermission,  // the node exists but the user may not open it
        InUse,         // another program has the device
        Failed,        // anything else; `detail` says what
    };
    Kind kind = Kind::None;
    std::string detail;  // one line for the user or the diagnostics; may be empty
};

// Where interfaces are found and opened: the hidraw nodes of the system, or simulated devices.
class IHidBus {
  public:
    virtual ~IHidBus() = default;

    // The interface paths of all present HID interfaces, one per top-level collection.
    virtual bool EnumeratePaths(std::vector<std::string>& paths) = 0;

    // nullptr when the path cannot be opened or its attributes or description cannot be had.
    virtual std::shared_ptr<IHidChannel> Open(const std::string& path, const HidOpenFlags& flags) = 0;

    // Moves on whenever the set of interfaces may have changed (one came, went, or changed its
    // permissions), so a poll can skip a full enumeration while it stands still. nullopt: this bus cannot
    // tell, and every poll enumerates.
    virtual std::optional<uint64_t> ChangeMark() { return std::nullopt; }

    // Whether the interface is still there. No access rights are asked, so a device in use is not
    // disturbed.
    virtual bool IsPresent(const std::string& path) {
        return Open(path, HidOpenFlags{false, false, false, false}) != nullptr;
    }

    // As Open, and says why when it fails. A bus that cannot tell reports every failure as NotFound.
    virtual std::shared_ptr<IHidChannel> OpenWithError(const std::string& path, const HidOpenFlags& flags,
                                                       HidOpenError& error) {
        std::shared_ptr<IHidChannel> channel = Open(path, flags);
        error = channel ? HidOpenError{} : HidOpenError{HidOpenError::Kind::NotFound, {}};
        return channel;
    }
};
