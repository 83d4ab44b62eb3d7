/*
 * Simulates one device's firmware behind a single mutex. HandleOutputReport keeps only command
 * reports on the command interface, applies injected faults, records the request, and lets
 * ExecuteCommand fill a reply that echoes the request header. Button presses, memory changes and
 * notifications change state under the lock, then release it before Send pushes input reports to
 * the host, so host callbacks never run with the firmware lock held. While unplugged, reports get
 * an unplug result and device-side actions return false. The remaining accessors copy state out
 * under the lock for tests.
 */
#include "sim/Firmware.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace {

// The command byte sits at request[3]; any value not listed here is answered with kStatusRejected
// by ExecuteCommand.
enum Command : uint8_t {
    kBegin = 0x01,
    kEnd = 0x02,
    kReadDeviceInfo = 0x03,
    kReadMemory = 0x05,
    kWriteMemory = 0x06,
    kReadKeyTable = 0x07,
    kWriteKeyTable = 0x09,
    kStreamLight = 0x12,
    kWriteMacroData = 0x15,
    kWriteShootData = 0x17,
    kReadStatus = 0x1A,
    kReadSecondaryKeyTable = 0x1B,
    kLinkCheck = 0xAA,
};

// Layout of a command report: byte 0 report id, bytes 1-2 checksum, 3 command, 4 length, 5-6
// little-endian offset, 7 reply status, and the payload from byte 8 on.
constexpr size_t kHeaderSize = 8;

// The checksum is the sum of every byte from index 3 to the end, stored low byte in [1] and high
// byte in [2]; bytes summing to 0x1234 need [1] = 0x34 and [2] = 0x12.
bool ChecksumMatches(const std::array<uint8_t, kCommandReportSize>& request) {
    unsigned sum = 0;
    for (size_t i = 3; i < request.size(); ++i) {
        sum += request[i];
    }
    return request[1] == (sum & 0xFF) && request[2] == ((sum >> 8) & 0xFF);
}

// Occurrence 0 fires on every matching command; otherwise the fault fires only when its running
// count equals occurrence, e.g. occurrence 3 fires on the third matching command.
bool Fires(const Fault& fault, unsigned seen) {
    return fault.occurrence == 0 || seen == fault.occurrence;
}

}  // namespace

Firmware::Firmware(DeviceKind kind) : Firmware(MakeDeviceSpec(kind)) {}

// Builds the factory state: each slot's 3-byte key code, the LED indexes, the settings record
// copied into every profile settingsStride apart, and the status record.
Firmware::Firmware(DeviceSpec spec)
    : spec_(std::move(spec)),
      memory_(kMemorySize, 0),
      keyTable_(kKeyTableSize, 0),
      ledTable_(kLedTableSize, 0),
      macroArea_(spec_.macroAreaSize, 0),
      recoilArea_(spec_.recoilAreaSize, 0),
      statusArea_(kStatusAreaSize, 0),
      lightFrame_(kLightFrameSize, 0) {
    // Slots that would not fit whole in the table are dropped; at 3 bytes each, 170 fit in 512.
    for (size_t slot = 0; slot < spec_.keySlots.size() && (slot + 1) * 3 <= kKeyTableSize; ++slot) {
        const KeyCode& code = spec_.keySlots[slot];
        keyTable_[slot * 3] = code.type;
        keyTable_[slot * 3 + 1] = code.p1;
        keyTable_[slot * 3 + 2] = code.p2;
    }
    // The copy is taken after the table is filled, so both start equal; WriteKeyTable changes only
    // assignments_.
    assignments_ = keyTable_;  // the factory assignment of every slot is its own key
    // LED indexes past kLedTableSize are dropped; a shorter list leaves the rest of the table
    // zero.
    std::copy_n(spec_.ledIndexes.begin(), std::min<size_t>(spec_.ledIndexes.size(), kLedTableSize),
                ledTable_.begin());
    for (uint32_t profile = 0; profile < spec_.profileCount; ++profile) {
        const uint32_t address = profile * spec_.settingsStride;
        // A record reaching past the end of memory is cut at the end.
        const size_t length = std::min<size_t>(spec_.settingsRecord.size(), kMemorySize - address);
        std::copy_n(spec_.settingsRecord.begin(), length, memory_.begin() + address);
    }
    memory_[0] = 0;  // profile 0 is active
    std::copy(spec_.statusRecord.begin(), spec_.statusRecord.end(), statusArea_.begin());
}

// A weak_ptr keeps the firmware from holding its host alive; Send and NotifyPlugChange lock it per
// call and do nothing once it is gone.
void Firmware::SetHost(std::weak_ptr<FirmwareHost> host) {
    std::lock_guard lock(mutex_);
    host_ = std::move(host);
}

OutputResult Firmware::HandleOutputReport(uint8_t interfaceNumber, std::span<const uint8_t> report) {
    OutputResult result;
    std::lock_guard lock(mutex_);
    // An unplugged device neither counts nor records the report.
    if (!plugged_) {
        result.unplug = true;
        return result;
    }
    // Only reports at least kCommandReportSize long on the command interface are commands; bytes
    // past that size are ignored.
    if (interfaceNumber != spec_.commandInterface || report.size() < kCommandReportSize ||
        report[0] != kCommandReportId) {
        return result;  // keyboard LEDs and the like: taken, nothing to answer
    }
    std::array<uint8_t, kCommandReportSize> request{};
    std::copy_n(report.begin(), kCommandReportSize, request.begin());
    const uint8_t command = request[3];

    // A stalled write never reaches the device, so it is decided before anything is counted.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // Only StallWrite faults count the command in this pass; other kinds are counted in the
        // next one, so a stalled report never advances their counters.
        if (it->fault.kind != FaultKind::StallWrite ||
            (it->fault.command != kAnyCommand && it->fault.command != command)) {
            continue;
        }
        // seen is raised before Fires, so it counts matching commands from 1; a fault with a
        // non-zero occurrence is removed once it fires.
        if (Fires(it->fault, ++it->seen)) {
            if (it->fault.occurrence != 0) {
                // The loop is left right after erasing, so the invalidated iterator is not used
                // again.
                faults_.erase(it);
            }
            result.stall = true;
            return result;
        }
    }

    bool noAnswer = false;
    bool unplug = false;
    const Fault* status = nullptr;
    const Fault* wrongEcho = nullptr;
    // Fired faults are copied out before one-shot ones are erased, so the status and wrongEcho
    // pointers point into fired, which lives until the function returns.
    std::vector<Fault> fired;
    fired.reserve(faults_.size());
    // Every watching fault counts this command even when an earlier one already fired, so several
    // faults can fire on the same report.
    for (auto it = faults_.begin(); it != faults_.end();) {
        const bool watches = it->fault.kind != FaultKind::StallWrite &&
                             (it->fault.command == kAnyCommand || it->fault.command == command);
        if (watches && Fires(it->fault, ++it->seen)) {
            fired.push_back(it->fault);
            if (it->fault.occurrence != 0) {
                // erase returns the following element, so the loop skips its own increment.
                it = faults_.erase(it);
                continue;
            }
        }
        ++it;
    }
    // If several Status or WrongEcho faults fire, the last in injection order wins; Delay faults
    // add up, e.g. 20 ms and 30 ms give 50 ms.
    for (const Fault& fault : fired) {
        switch (fault.kind) {
            case FaultKind::NoAnswer:
                noAnswer = true;
                break;
            case FaultKind::Unplug:
                unplug = true;
                break;
            case FaultKind::Status:
                status = &fault;
                break;
            case FaultKind::WrongEcho:
                wrongEcho = &fault;
                break;
            case FaultKind::Delay:
                result.delayMs += fault.delayMs;
                break;
            case FaultKind::StallWrite:
                break;
        }
    }

    // Counting and recording happen before the Unplug and NoAnswer exits and regardless of the
    // checksum.
    ++counters_.commands;
    transcript_.push_back(request);
    // Keeps only the newest kTranscriptLimit requests, dropping the oldest first.
    if (transcript_.size() > kTranscriptLimit) {
        transcript_.pop_front();
    }
    // A bad checksum is only counted; the command still runs.
    if (!ChecksumMatches(request)) {
        ++counters_.badChecksums;
    }
    // Unplug overrides every other fired fault; the flag flips here without NotifyPlugChange, and
    // the caller learns of it from result.unplug.
    if (unplug) {
        plugged_ = false;
        result.unplug = true;
        return result;
    }
    // The request was recorded but is not executed and gets no reply.
    if (noAnswer) {
        return result;
    }

    std::array<uint8_t, kCommandReportSize> reply{};
    reply[0] = kCommandReportId;
    // The reply echoes command, length and offset and starts with status kStatusOk from the zeroed
    // array; ExecuteCommand overwrites byte 7 only on error.
    std::copy_n(request.begin() + 3, 4, reply.begin() + 3);
    // A Status fault replaces execution: device state is left untouched and the reply carries the
    // injected status.
    if (status != nullptr) {
        reply[7] = status->status;
    } else {
        ExecuteCommand(request, reply);
    }
    // The wrong copies are taken from the executed reply with byte 3 replaced by
    // WrongEchoOf(command); wrongReplies 2 with thenCorrect gives three replies, the last one
    // correct.
    if (wrongEcho != nullptr) {
        std::vector<uint8_t> wrong(reply.begin(), reply.end());
        wrong[3] = WrongEchoOf(command);
        result.replies.assign(wrongEcho->wrongReplies, wrong);
        if (wrongEcho->thenCorrect) {
            result.replies.emplace_back(reply.begin(), reply.end());
        }
    } else {
        result.replies.emplace_back(reply.begin(), reply.end());
    }
    return result;
}

// Decodes the header and runs one command against the state areas; errors show only in reply[7],
// and out points at the reply payload.
void Firmware::ExecuteCommand(const std::array<uint8_t, kCommandReportSize>& request,
                              std::array<uint8_t, kCommandReportSize>& reply) {
    const uint8_t command = request[3];
    const uint32_t length = request[4];
    // The offset is little-endian: bytes 0x10 then 0x02 give 0x0210 = 528.
    const uint32_t offset = request[5] | (request[6] << 8);
    const uint8_t* data = request.data() + kHeaderSize;
    uint8_t* out = reply.data() + kHeaderSize;
    // An over-long chunk is rejected before any area is touched; 56 is what fits after the 8-byte
    // header of a 64-byte report.
    if (length > kMaxChunk) {
        reply[7] = kStatusRejected;
        return;
    }
    // Moves between a chunk and an area; a chunk reaching past the area's end fails as a whole.
    auto readArea = [&](const std::vector<uint8_t>& area) {
        // offset + length stays below 65535 + 57, so the sum cannot overflow; offset 500 with
        // length 20 fails on the 512-byte light frame because 520 > 512, and nothing is copied.
        if (offset + length > area.size()) {
            reply[7] = kStatusFailed;
            return;
        }
        std::copy_n(area.begin() + offset, length, out);
    };
    // Returns whether the bytes were written, so callers raise their high-water marks only on
    // success.
    auto writeArea = [&](std::vector<uint8_t>& area) {
        if (offset + length > area.size()) {
            reply[7] = kStatusFailed;
            return false;
        }
        std::copy_n(data, length, area.begin() + offset);
        return true;
    };

    switch (command) {
        // Begin and End change no state beyond their counters.
        case kBegin:
            ++counters_.begins;
            break;
        case kEnd:
            ++counters_.ends;
            break;
        // Device info is copied into the payload as is, whatever the request's length and offset.
        case kReadDeviceInfo:
            std::copy(spec_.deviceInfo.begin(), spec_.deviceInfo.end(), out);
            break;
        case kReadMemory:
            readArea(memory_);
            break;
        case kWriteMemory:
            writeArea(memory_);
            break;
        case kReadKeyTable:
            readArea(keyTable_);
            break;
        // Writes go to assignments_, never keyTable_, so ReadKeyTable keeps reporting the factory
        // codes.
        case kWriteKeyTable:
            writeArea(assignments_);
            break;
        case kStreamLight:
            // A chunk at offset 0 starts a new frame: the old frame is cleared and counted as a
            // new one even if this chunk then fails.
            if (offset == 0) {
                ++counters_.lightFrames;
                std::fill(lightFrame_.begin(), lightFrame_.end(), 0);
                lightFrameLength_ = 0;
            }
            if (writeArea(lightFrame_)) {
                // The frame length is the furthest byte written, e.g. 56 bytes at offset 0 then 20
                // at offset 56 leave 76.
                lightFrameLength_ = std::max<size_t>(lightFrameLength_, offset + length);
            }
            break;
        case kWriteMacroData:
            // The mark never shrinks, so rewriting an earlier chunk keeps it where it was.
            if (writeArea(macroArea_)) {
                macroWritten_ = std::max<size_t>(macroWritten_, offset + length);
            }
            break;
        case kWriteShootData:
            if (writeArea(recoilArea_)) {
                recoilWritten_ = std::max<size_t>(recoilWritten_, offset + length);
            }
            break;
        case kReadStatus:
            readArea(statusArea_);
            break;
        // This command serves the LED table.
        case kReadSecondaryKeyTable:
            readArea(ledTable_);
            break;
        case kLinkCheck:
            out[0] = 0xFF;
            break;
        // Unknown commands are rejected while the reply still echoes the header.
        default:
            reply[7] = kStatusRejected;
            break;
    }
}

// The active profile index comes from memory byte 0; with a stride of 0x100, index 2 gives 0x200,
// and an index at or past profileCount falls back to address 0.
uint32_t Firmware::ActiveRecordAddress() const {
    const uint8_t active = memory_[0];
    return active < spec_.profileCount ? active * spec_.settingsStride : 0;
}

// Each usage becomes a 3-byte report: the notification report id, then the usage's low and high
// byte; usage 0 is the release.
std::vector<std::vector<uint8_t>> Firmware::ConsumerReports(std::initializer_list<uint16_t> usages) const {
    std::vector<std::vector<uint8_t>> reports;
    for (uint16_t usage : usages) {
        reports.push_back(
            {kNotificationReportId, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)});
    }
    return reports;
}

// The host is fetched under the lock but called without it, so a host calling back into the
// firmware, such as IsPlugged, cannot deadlock on mutex_.
void Firmware::Send(uint8_t interfaceNumber, const std::vector<std::vector<uint8_t>>& reports) {
    std::shared_ptr<FirmwareHost> host;
    {
        std::lock_guard lock(mutex_);
        host = host_.lock();
    }
    if (host) {
        for (const auto& report : reports) {
            host->OnInputReport(interfaceNumber, report);
        }
    }
}

// The stage in the active record moves on under the lock; the notification goes out after the lock
// is released.
bool Firmware::PressResolutionButton(uint8_t* stage) {
    {
        std::lock_guard lock(mutex_);
        if (!plugged_ || spec_.stageCount == 0) {
            return false;
        }
        uint8_t& active = memory_[ActiveRecordAddress() + spec_.activeStageOffset];
        // With stageCount 4, stage 3 goes to 0; a stored stage already out of range also goes to
        // 0.
        active = active + 1 < spec_.stageCount ? active + 1 : 0;
        if (stage != nullptr) {
            *stage = active;
        }
    }
    // spec_ is const, so it is read here without the lock.
    if (spec_.hasNotifications) {
        Send(spec_.commandInterface, ConsumerReports({kUsageSettingsChanged, 0}));
    }
    return true;
}

bool Firmware::PressModeButton(uint8_t* mode) {
    {
        std::lock_guard lock(mutex_);
        if (!plugged_ || spec_.lightModeCount == 0) {
            return false;
        }
        uint8_t& current = memory_[ActiveRecordAddress() + spec_.lightModeOffset];
        // Wraps like the resolution stage: the last mode, or any out-of-range value, goes to 0.
        current = current + 1 < spec_.lightModeCount ? current + 1 : 0;
        if (mode != nullptr) {
            *mode = current;
        }
    }
    if (spec_.hasNotifications) {
        Send(spec_.commandInterface, ConsumerReports({kUsageSettingsChanged, 0}));
    }
    return true;
}

bool Firmware::ChangeMemory(uint32_t address, std::span<const uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        // Checking address first keeps kMemorySize - address from wrapping, and comparing against
        // that difference avoids overflowing address + size; address may equal kMemorySize only
        // with an empty span.
        if (!plugged_ || address > kMemorySize || bytes.size() > kMemorySize - address) {
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), memory_.begin() + address);
    }
    if (spec_.hasNotifications) {
        Send(spec_.commandInterface, ConsumerReports({kUsageSettingsChanged, 0}));
    }
    return true;
}

bool Firmware::PressKey(uint8_t slot) {
    {
        std::lock_guard lock(mutex_);
        // The slot is checked against the spec's slots, not the key table.
        if (!plugged_ || !spec_.reportsKeyPresses || !spec_.hasNotifications ||
            slot >= spec_.keySlots.size()) {
            return false;
        }
    }
    // Press and release go out together as one pair of reports.
    Send(spec_.commandInterface, ConsumerReports({static_cast<uint16_t>(kUsageKeyPressBase + slot),
                                                  static_cast<uint16_t>(kUsageKeyReleaseBase + slot)}));
    return true;
}

bool Firmware::SendNotification(uint16_t usage) {
    {
        std::lock_guard lock(mutex_);
        if (!plugged_ || !spec_.hasNotifications) {
            return false;
        }
    }
    Send(spec_.commandInterface, ConsumerReports({usage, 0}));
    return true;
}

// Follows the same pattern as Send: the host is called outside the lock and reads IsPlugged
// itself, which takes the lock again.
void Firmware::NotifyPlugChange() {
    std::shared_ptr<FirmwareHost> host;
    {
        std::lock_guard lock(mutex_);
        host = host_.lock();
    }
    if (host) {
        host->OnPlugStateChanged();
    }
}

bool Firmware::Unplug() {
    {
        std::lock_guard lock(mutex_);
        if (!plugged_) {
            return false;
        }
        // The flag flips under the lock before the host is told, so the host reads the new state.
        plugged_ = false;
    }
    NotifyPlugChange();
    return true;
}

bool Firmware::Replug() {
    {
        std::lock_guard lock(mutex_);
        if (plugged_) {
            return false;
        }
        plugged_ = true;
    }
    NotifyPlugChange();
    return true;
}

bool Firmware::IsPlugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void Firmware::InjectFault(const Fault& fault) {
    std::lock_guard lock(mutex_);
    // Each fault starts with seen 0; faults are checked in injection order.
    faults_.push_back(ActiveFault{fault, 0});
}

void Firmware::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<uint8_t> Firmware::ReadMemory(uint32_t address, size_t length) const {
    std::lock_guard lock(mutex_);
    // An address at or past the end gives an empty result; a length reaching past the end is cut,
    // e.g. address 0xFFF0 with length 32 gives 16 bytes.
    if (address >= kMemorySize) {
        return {};
    }
    length = std::min<size_t>(length, kMemorySize - address);
    return {memory_.begin() + address, memory_.begin() + address + length};
}

// Unlike ChangeMemory, this works while unplugged, cuts instead of failing, and sends no
// notification.
void Firmware::WriteMemory(uint32_t address, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (address >= kMemorySize) {
        return;
    }
    const size_t length = std::min<size_t>(bytes.size(), kMemorySize - address);
    std::copy_n(bytes.begin(), length, memory_.begin() + address);
}

std::vector<uint8_t> Firmware::KeyAssignments() const {
    std::lock_guard lock(mutex_);
    // Only the spec's slots at 3 bytes each, e.g. 100 slots give 300 bytes.
    const size_t length = std::min<size_t>(spec_.keySlots.size() * 3, assignments_.size());
    return {assignments_.begin(), assignments_.begin() + length};
}

std::vector<uint8_t> Firmware::MacroArea() const {
    std::lock_guard lock(mutex_);
    return macroArea_;
}

// Bytes below the mark that no chunk touched read as zero.
std::vector<uint8_t> Firmware::WrittenArea(Area area) const {
    std::lock_guard lock(mutex_);
    const std::vector<uint8_t>& bytes = area == Area::kMacro ? macroArea_ : recoilArea_;
    const size_t written = area == Area::kMacro ? macroWritten_ : recoilWritten_;
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(written)};
}

std::vector<uint8_t> Firmware::RecoilArea() const {
    std::lock_guard lock(mutex_);
    return recoilArea_;
}

std::vector<uint8_t> Firmware::LightFrame() const {
    std::lock_guard lock(mutex_);
    return {lightFrame_.begin(), lightFrame_.begin() + lightFrameLength_};
}

// Bytes past the 64-byte area are dropped; with a shorter record the bytes behind it keep their
// old values.
void Firmware::SetStatusRecord(std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    std::copy_n(bytes.begin(), std::min(bytes.size(), statusArea_.size()), statusArea_.begin());
}

std::vector<std::array<uint8_t, kCommandReportSize>> Firmware::Transcript() const {
    std::lock_guard lock(mutex_);
    return {transcript_.begin(), transcript_.end()};
}

void Firmware::ClearTranscript() {
    std::lock_guard lock(mutex_);
    transcript_.clear();
}

FirmwareCounters Firmware::Counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

}  // namespace sim
