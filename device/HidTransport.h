#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/HidBus.h"

// One element of a report that can be decoded: button data (a usage range and the usages found on)
// or value data (one usage with its raw and scaled value).
struct DecodeItem {
    bool isButton = false;
    uint16_t usagePage = 0;
    HidStatus status = HidStatus::Success;
    uint8_t reportId = 0;
    bool decoded = false;
    // button data
    uint16_t usageMin = 0;
    uint16_t usageMax = 0;
    uint32_t maxUsageListLength = 0;
    std::vector<uint16_t> usages;  // maxUsageListLength entries; a 0 ends a shorter list
    // value data
    uint16_t usage = 0;
    uint32_t rawValue = 0;
    int32_t scaledValue = 0;
};

struct HidCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t numberButtonCaps[kHidReportTypeCount] = {0, 0, 0};
    uint16_t numberValueCaps[kHidReportTypeCount] = {0, 0, 0};
};

// One HID interface opened as a channel, with bounded report reads and writes that Close (or a
// second Open) cuts short from any thread.
class CHidTransport {
  public:
    static constexpr size_t kMaxPathUnits = 260;  // UTF-16 units, terminator included

    explicit CHidTransport(std::shared_ptr<IHidBus> bus = nullptr);
    ~CHidTransport();
    CHidTransport(const CHidTransport&) = delete;
    CHidTransport& operator=(const CHidTransport&) = delete;

    void SetBus(std::shared_ptr<IHidBus> bus);
    const std::shared_ptr<IHidBus>& Bus() const { return bus_; }

    // Enumeration, independent of the open state.
    bool EnumeratePaths();
    std::optional<std::string> NextPath();
    void FreePaths();

    bool Open(const std::string& path, bool read, bool write, bool overlapped, bool exclusive);
    void Close();
    // Why the last Open failed (None after a successful one); Close leaves it as it is.
    const HidOpenError& LastOpenError() const { return lastOpenError_; }
    bool IsOpen() const;

    // Nonzero on success. timeoutMs -1 waits without limit. Failure, timeout and abort give 0 with
    // `transferred` 0.
    int WriteReport(const uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred);
    int ReadReport(uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred);

    // Fills the input DecodeItems from one input report; true when every item of the report's id decoded.
    bool DecodeInputReport(const uint8_t* report, size_t length);

    const std::string& Path() const { return path_; }
    const HidCaps& Caps() const { return caps_; }
    const HidAttributes& Attributes() const { return attributes_; }
    uint32_t InterfaceNumber() const { return interfaceNumber_; }
    uint32_t CollectionNumber() const { return collectionNumber_; }
    std::vector<uint8_t>& ReportBuffer(HidReportType type) { return reportBuffers_[static_cast<int>(type)]; }
    const std::vector<DecodeItem>& DecodeItems(HidReportType type) const {
        return decodeItems_[static_cast<int>(type)];
    }
    const std::vector<DecodeItem>& InputDecodeItems() const { return DecodeItems(HidReportType::Input); }
    // A copy taken under the decode lock, for a reader whose transport another thread may close.
    std::vector<DecodeItem> InputDecodeItemsSnapshot() const;

    bool readFlag() const { return openRead_; }
    bool writeFlag() const { return openWrite_; }
    bool overlappedFlag() const { return openOverlapped_; }
    bool exclusiveFlag() const { return openExclusive_; }

  private:
    std::shared_ptr<IHidChannel> CurrentChannel() const;
    void ReleaseChannel();
    void BuildDecodeLists(const HidCollectionDescription& desc);

    std::shared_ptr<IHidBus> bus_;

    bool openRead_ = false;
    bool openWrite_ = false;
    bool openOverlapped_ = false;
    bool openExclusive_ = false;

    mutable std::mutex channelMutex_;  // guards channel_ only; never held while waiting
    std::shared_ptr<IHidChannel> channel_;

    std::string path_;
    HidOpenError lastOpenError_;
    // Guards description_, the report buffers and the decoding lists between Open/Close and decoding.
    mutable std::mutex stateMutex_;
    HidCollectionDescription description_;
    HidCaps caps_;
    HidAttributes attributes_;
    std::vector<uint8_t> reportBuffers_[kHidReportTypeCount];
    std::vector<DecodeItem> decodeItems_[kHidReportTypeCount];
    uint32_t interfaceNumber_ = 0;
    uint32_t collectionNumber_ = 0;

    std::atomic<bool> readPending_{false};
    std::atomic<bool> writePending_{false};

    std::vector<std::string> paths_;
    bool havePaths_ = false;
    size_t pathIndex_ = 0;
};
