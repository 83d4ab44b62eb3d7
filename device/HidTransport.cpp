/*
 * Wraps one HID interface reached through an IHidBus. Open asks the bus for a channel, copies the
 * collection description, sizes one report buffer per report type, builds the decode lists and
 * fills the caps, and only then publishes the channel. Reads and writes each take their own
 * reference to the channel, so Close or a later Open from another thread aborts them without
 * freeing what they use. channelMutex_ guards only the channel pointer, while stateMutex_ guards
 * the description, buffers and decode lists that DecodeInputReport reads. Path enumeration keeps
 * its own list and cursor, apart from the open state.
 */
#include "device/HidTransport.h"

#include <algorithm>
#include <span>

#include "device/HidPath.h"
#include "device/WireTrace.h"

namespace {

// Counts in the caps are 16-bit, so a larger count saturates: 70000 items report as 65535 rather
// than wrapping to 4464.
uint16_t CountOf(size_t n) {
    return static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF));
}

// Any negative timeout waits without limit, as -1 does.
int NormalisedTimeout(int timeoutMs) {
    return timeoutMs < 0 ? -1 : timeoutMs;
}

// Ends one transfer: only a completed one counts, and only what fits the caller's buffer is reported.
int Finish(char direction, HidIoStatus status, const uint8_t* data, size_t length, size_t moved,
           size_t& transferred) {
    // Failure, timeout and abort write no trace line and leave transferred at the 0 the caller
    // stored.
    if (status != HidIoStatus::Ok) {
        return 0;
    }
    // A channel that reports moving more than was asked is cut back: with moved 65 and length 64,
    // both the trace and the caller get 64.
    transferred = std::min(moved, length);
    wiretrace::Record(direction, data, transferred);
    return 1;
}

}  // namespace

// The bus may be null; EnumeratePaths then fails and Open reports NotFound until SetBus supplies
// one.
CHidTransport::CHidTransport(std::shared_ptr<IHidBus> bus) : bus_(std::move(bus)) {}

CHidTransport::~CHidTransport() {
    // Close aborts any transfer still holding the channel before the enumeration list is dropped.
    Close();
    FreePaths();
}

// Only later enumerations and opens use the new bus; a channel already open stays open.
void CHidTransport::SetBus(std::shared_ptr<IHidBus> bus) {
    bus_ = std::move(bus);
}

bool CHidTransport::EnumeratePaths() {
    // The old list is dropped before asking the bus, so a failed enumeration leaves NextPath
    // returning nothing rather than stale paths.
    FreePaths();
    if (!bus_) {
        return false;
    }
    std::vector<std::string> paths;
    if (!bus_->EnumeratePaths(paths)) {
        return false;
    }
    // Only a successful enumeration replaces the list, and FreePaths above has already reset the
    // cursor to the first path.
    paths_ = std::move(paths);
    havePaths_ = true;
    return true;
}

std::optional<std::string> CHidTransport::NextPath() {
    // Each call hands out the next path once; after the last, or before any enumeration, it
    // returns nothing until EnumeratePaths runs again.
    if (!havePaths_ || pathIndex_ >= paths_.size()) {
        return std::nullopt;
    }
    return paths_[pathIndex_++];
}

void CHidTransport::FreePaths() {
    paths_.clear();
    // shrink_to_fit asks the vector to give back its capacity as well as emptying it.
    paths_.shrink_to_fit();
    havePaths_ = false;
    pathIndex_ = 0;
}

bool CHidTransport::Open(const std::string& path, bool read, bool write, bool overlapped, bool exclusive) {
    // The requested flags are kept even when the open fails, so the flag getters report the last
    // request, not the open channel.
    openRead_ = read;
    openWrite_ = write;
    openOverlapped_ = overlapped;
    openExclusive_ = exclusive;

    // Any earlier channel is aborted and its state cleared before the new open, so a failed Open
    // leaves the transport closed.
    ReleaseChannel();
    caps_ = {};
    attributes_ = {};
    interfaceNumber_ = 0;
    collectionNumber_ = 0;

    // kMaxPathUnits counts the terminator, so a path of 260 UTF-16 units or more is refused and
    // 259 is the longest accepted.
    if (PathUtf16Units(path) >= kMaxPathUnits) {
        path_.clear();
        lastOpenError_ = {HidOpenError::Kind::Failed, "the path is longer than 259 units"};
        return false;
    }
    // The path is kept from here on even if the bus then fails to open it.
    path_ = path;
    if (!bus_) {
        lastOpenError_ = {HidOpenError::Kind::NotFound, "no HID bus"};
        return false;
    }
    std::shared_ptr<IHidChannel> channel =
        bus_->OpenWithError(path, HidOpenFlags{read, write, overlapped, exclusive}, lastOpenError_);
    if (!channel) {
        // A bus that returns no channel without naming a reason still yields Failed, so after a
        // failed Open the error is never None.
        if (lastOpenError_.kind == HidOpenError::Kind::None) {
            lastOpenError_.kind = HidOpenError::Kind::Failed;
        }
        return false;
    }
    lastOpenError_ = {};

    attributes_ = channel->Attributes();
    {
        // The description, buffers, decode lists and caps are filled under the state lock, so
        // DecodeInputReport on another thread never sees them half built.
        std::lock_guard lock(stateMutex_);
        description_ = channel->Description();
        for (int t = 0; t < kHidReportTypeCount; ++t) {
            // Each report type gets a zeroed buffer of that type's byte length from the
            // description.
            reportBuffers_[t].assign(description_.reportByteLength[t], 0);
        }
        BuildDecodeLists(description_);

        caps_.usage = description_.usage;
        caps_.usagePage = description_.usagePage;
        caps_.inputReportByteLength = description_.ReportByteLength(HidReportType::Input);
        caps_.outputReportByteLength = description_.ReportByteLength(HidReportType::Output);
        caps_.featureReportByteLength = description_.ReportByteLength(HidReportType::Feature);
        for (int t = 0; t < kHidReportTypeCount; ++t) {
            caps_.numberButtonCaps[t] = CountOf(description_.items[t].buttons.size());
            caps_.numberValueCaps[t] = CountOf(description_.items[t].values.size());
        }
    }
    // The interface and collection numbers are parsed from the path text, not asked of the device.
    interfaceNumber_ = ParseInterface(path);
    collectionNumber_ = ParseCollection(path);

    // The channel is published last. Until here IsOpen is false and reads and writes fail, so no
    // transfer runs against half-filled state.
    std::lock_guard lock(channelMutex_);
    channel_ = std::move(channel);
    return true;
}

void CHidTransport::Close() {
    ReleaseChannel();
}

bool CHidTransport::IsOpen() const {
    return CurrentChannel() != nullptr;
}

std::shared_ptr<IHidChannel> CHidTransport::CurrentChannel() const {
    std::lock_guard lock(channelMutex_);
    return channel_;
}

void CHidTransport::ReleaseChannel() {
    std::shared_ptr<IHidChannel> old;
    {
        // The pointer is taken out under the lock and the abort happens after the lock is
        // released, so channelMutex_ stays free while the channel winds down.
        std::lock_guard lock(channelMutex_);
        old = std::move(channel_);
    }
    // Aborted even when no flag says a transfer is pending: a call may hold the channel and be about to
    // start. The abort is sticky, so that call fails at once; waiting calls keep their own reference.
    if (old) {
        old->Abort();
    }
    // With the decode lists emptied, a later DecodeInputReport finds no items and returns false.
    std::lock_guard lock(stateMutex_);
    description_ = {};
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        reportBuffers_[t] = {};
        decodeItems_[t] = {};
    }
}

void CHidTransport::BuildDecodeLists(const HidCollectionDescription& desc) {
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        const auto type = static_cast<HidReportType>(t);
        std::vector<DecodeItem>& list = decodeItems_[t];
        list.clear();
        // There is one button item per button caps entry. Its usages array is sized to the longest
        // usage list the description allows for that page and zero-filled.
        for (const HidButtonCaps& caps : desc.items[t].buttons) {
            DecodeItem item;
            item.isButton = true;
            item.usagePage = caps.usagePage;
            item.reportId = caps.field.reportId;
            item.usageMin = caps.usageMin;
            item.usageMax = caps.usageMax;
            item.maxUsageListLength = HidMaxUsageListLength(desc, type, caps.usagePage);
            item.usages.assign(item.maxUsageListLength, 0);
            list.push_back(std::move(item));
        }
        for (const HidValueCaps& caps : desc.items[t].values) {
            // Usages past the field count are not in any report; leaving them out also bounds the list
            // a hostile descriptor could ask for.
            const uint32_t range = caps.usageMax >= caps.usageMin ? caps.usageMax - caps.usageMin + 1u : 0u;
            // For usages 0x30 to 0x32 in a field whose report count is 2, the range is 3 and count
            // is 2, giving items for 0x30 and 0x31; a reversed range gives none.
            const uint32_t count = std::min<uint32_t>(range, caps.field.reportCount);
            for (uint32_t i = 0; i < count; ++i) {
                DecodeItem item;
                item.usagePage = caps.usagePage;
                item.reportId = caps.field.reportId;
                item.usage = static_cast<uint16_t>(caps.usageMin + i);
                list.push_back(std::move(item));
            }
        }
    }
}

int CHidTransport::WriteReport(const uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred) {
    // transferred is zeroed first, so every failing return, the early ones included, reports 0.
    transferred = 0;
    // The local reference keeps the channel alive for the whole transfer even if Close or Open on
    // another thread drops the member; their abort ends the wait instead.
    std::shared_ptr<IHidChannel> channel = CurrentChannel();
    // A null buffer is accepted only for a zero-length transfer.
    if (!channel || (buffer == nullptr && length != 0)) {
        return 0;
    }
    writePending_ = true;
    size_t moved = 0;
    const HidIoStatus status = channel->Write(buffer, length, NormalisedTimeout(timeoutMs), moved);
    const int result = Finish('W', status, buffer, length, moved, transferred);
    writePending_ = false;
    return result;
}

int CHidTransport::ReadReport(uint8_t* buffer, size_t length, int timeoutMs, size_t& transferred) {
    transferred = 0;
    // These are the same steps as WriteReport, traced with 'R'.
    std::shared_ptr<IHidChannel> channel = CurrentChannel();
    if (!channel || (buffer == nullptr && length != 0)) {
        return 0;
    }
    readPending_ = true;
    size_t moved = 0;
    const HidIoStatus status = channel->Read(buffer, length, NormalisedTimeout(timeoutMs), moved);
    const int result = Finish('R', status, buffer, length, moved, transferred);
    readPending_ = false;
    return result;
}

bool CHidTransport::DecodeInputReport(const uint8_t* report, size_t length) {
    std::lock_guard lock(stateMutex_);
    std::vector<DecodeItem>& items = decodeItems_[static_cast<int>(HidReportType::Input)];
    // Flags of an earlier report must not pass for this one's.
    for (DecodeItem& item : items) {
        item.decoded = false;
    }
    // A null or empty report decodes nothing and returns false once the flags are cleared.
    if (report == nullptr || length == 0) {
        return false;
    }
    const std::span<const uint8_t> bytes(report, length);
    bool any = false;
    for (DecodeItem& item : items) {
        // With report ids the first byte is the id, and only items of that id are decoded; without
        // ids every item applies.
        if (description_.usesReportIds && item.reportId != report[0]) {
            continue;
        }
        any = true;
        if (item.isButton) {
            std::vector<uint16_t> on;
            item.status = HidGetUsages(description_, HidReportType::Input, item.usagePage, bytes, on);
            // The old usages are zeroed before the status check, so a failed item shows an empty
            // list.
            std::fill(item.usages.begin(), item.usages.end(), uint16_t{0});
            if (item.status != HidStatus::Success) {
                // A failing item stops decoding: it and every later item keep decoded false, and
                // the call returns false.
                return false;
            }
            // From the page's usage list, only usages inside this item's range are kept, in the
            // order returned and up to the list length; the rest stay 0, which ends the list.
            size_t kept = 0;
            for (const uint16_t usage : on) {
                if (usage >= item.usageMin && usage <= item.usageMax && kept < item.usages.size()) {
                    item.usages[kept++] = usage;
                }
            }
        } else {
            uint32_t raw = 0;
            item.status =
                HidGetUsageValue(description_, HidReportType::Input, item.usagePage, item.usage, bytes, raw);
            if (item.status != HidStatus::Success) {
                return false;
            }
            item.rawValue = raw;
            int32_t scaled = 0;
            // A scaled value that cannot be had is stored as 0 without failing the item, since the
            // raw value already decoded.
            if (HidGetScaledUsageValue(description_, HidReportType::Input, item.usagePage, item.usage, bytes,
                                       scaled) != HidStatus::Success) {
                scaled = 0;
            }
            item.scaledValue = scaled;
        }
        item.decoded = true;
    }
    // A report of an id no item uses decoded nothing.
    return any;
}

// A copy is returned, so the caller holds no reference into lists that Close or Open may clear.
std::vector<DecodeItem> CHidTransport::InputDecodeItemsSnapshot() const {
    std::lock_guard lock(stateMutex_);
    return decodeItems_[static_cast<int>(HidReportType::Input)];
}
