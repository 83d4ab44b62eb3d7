/*
 * Turns device operations into request and reply reports on one HID channel. Each operation checks
 * its bounds and then calls SingleReport for one report or Chunked for a range split into 56-byte
 * pieces. Both build a checksummed request and send it through Exchange, which writes one 64-byte
 * report and reads one reply. That write and that read each hold ioLock_. Command traffic is
 * serialised by commandLock_ and the light stream by lightLock_. The busy flag is raised only for
 * logged exchanges, and while it is up the light stream drops its chunks.
 */
#include "device/DeviceProtocol.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Diagnostics.h"

namespace {

using Report = std::array<uint8_t, CDeviceProtocol::kReportSize>;

// Two lines of 32 bytes each cover the whole 64-byte report; nothing is formatted while
// diagnostics are off.
void LogReport(const char* title, const Report& report) {
    if (!diag::Enabled()) {
        return;
    }
    diag::Write(title);
    diag::Write(FormatReportLine(report.data()));
    diag::Write(FormatReportLine(report.data() + 32));
}

// A zeroed report with only the report id and command set; callers fill length, offset and data,
// then call PutChecksum last.
Report NewRequest(uint8_t command) {
    Report request{};
    request[0] = CDeviceProtocol::kReportId;
    request[3] = command;
    return request;
}

// A reply's status byte turned into the command result.
int StatusResult(const Report& reply) {
    // Byte 7 of the reply carries the status; any value other than 0xFF or 0xFE counts as success.
    if (reply[7] == CDeviceProtocol::kStatusRejected) {
        return CDeviceProtocol::kRejected;
    }
    if (reply[7] == CDeviceProtocol::kStatusFailed) {
        return CDeviceProtocol::kFailed;
    }
    return CDeviceProtocol::kOk;
}

}  // namespace

// Reads exactly 32 bytes from b, so the caller must have that many readable.
std::string FormatReportLine(const uint8_t* b) {
    return fmt::format(
        "{:02x} {:02x} {:02x} {:02x}   {:02x} {:02x} {:02x} {:02x}   {:02x} {:02x} {:02x} {:02x}   "
        "{:02x} {:02x} {:02x} {:02x}  {:02x} {:02x} {:02x} {:02x}  {:02x} {:02x} {:02x} {:02x}  "
        "{:02x} {:02x} {:02x} {:02x}  {:02x} {:02x} {:02x} {:02x}",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15],
        b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26], b[27], b[28], b[29],
        b[30], b[31]);
}

CDeviceProtocol::CDeviceProtocol(std::shared_ptr<IHidBus> bus) : channel_(std::move(bus)) {}

// Closing here wakes a transfer still waiting on the channel before the members go away.
CDeviceProtocol::~CDeviceProtocol() {
    CloseChannel();
}

// Held under ioLock_ so no report moves while the channel opens. The layer is marked open only
// after success, so Exchange returns kRefused until then.
bool CDeviceProtocol::OpenChannel(const std::string& path) {
    std::lock_guard io(ioLock_);
    if (!channel_.Open(path, true, true, true, false)) {
        return false;
    }
    SetOpen(true);
    return true;
}

void CDeviceProtocol::CloseChannel() {
    SetOpen(false);
    // Not under the I/O lock: a read waiting under it is what the close must cut short.
    channel_.Close();
}

// Accepts 0 to 512. With 0, the key table reads and writes send no report and return kOk, because
// Chunked's loop never runs.
bool CDeviceProtocol::SetBlockSize(int n) {
    if (n < 0 || n > kMaxBlockSize) {
        return false;
    }
    blockSize_.store(static_cast<uint16_t>(n));
    return true;
}

// Must run after every other byte is set, since bytes 3-63 are summed. The sum is at most 61 × 255
// = 15555, so 16 bits always hold it. Example: command 0x01 and all else zero gives byte 1 = 0x01,
// byte 2 = 0x00.
void CDeviceProtocol::PutChecksum(std::span<uint8_t, kReportSize> report) {
    uint32_t sum = 0;
    for (size_t i = 3; i < kReportSize; ++i) {
        sum += report[i];
    }
    report[1] = static_cast<uint8_t>(sum & 0xFF);
    report[2] = static_cast<uint8_t>((sum >> 8) & 0xFF);
}

// Reduces the transport result to 1 or 0; bytesRead is written whatever the outcome.
int CDeviceProtocol::ReadReply(uint8_t* reply, int timeoutMs, size_t& bytesRead) {
    size_t got = 0;
    int ok = channel_.ReadReport(reply, kReportSize, timeoutMs, got);
    bytesRead = got;
    return ok != 0 ? 1 : 0;
}

int CDeviceProtocol::Transact(std::span<const uint8_t> request, std::span<uint8_t> reply, size_t& bytesRead) {
    return Exchange(request, reply, false, bytesRead);
}

int CDeviceProtocol::TransactQuiet(std::span<const uint8_t> request, std::span<uint8_t> reply,
                                   size_t& bytesRead) {
    return Exchange(request, reply, true, bytesRead);
}

// BusyScope clears busy_ on every return, including the refusal and a failed write. Quiet
// exchanges pass nullptr, so the light stream never raises or clears the flag.
int CDeviceProtocol::Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply, bool quiet,
                              size_t& bytesRead) {
    struct BusyScope {
        std::atomic<uint8_t>* flag;
        ~BusyScope() {
            if (flag != nullptr) {
                flag->store(0);
            }
        }
    } busyScope{quiet ? nullptr : &busy_};
    if (!quiet) {
        busy_.store(1);
    }
    bytesRead = 0;
    if (!IsOpen()) {
        return kRefused;
    }

    Report out{};
    if (!request.empty()) {
        std::memcpy(out.data(), request.data(), std::min(request.size(), kReportSize));
    }
    if (!quiet) {
        LogReport("命令", out);
    }
    // Quiet exchanges always wait 1000 ms; logged ones wait 5000 ms while the long timeout is on.
    const int timeoutMs = quiet ? kTimeoutMs : TimeoutMs();
    {
        // The lock covers the write only and is released before the read, so another exchange's
        // write can come between the two.
        std::lock_guard io(ioLock_);
        size_t written = 0;
        if (channel_.WriteReport(out.data(), kReportSize, timeoutMs, written) == 0) {
            return kWriteFailed;
        }
    }

    Report in{};
    int result;
    {
        std::lock_guard io(ioLock_);
        // The second read replaces the first, so result and bytesRead describe the last read. Byte
        // 3 is compared as the command echo.
        result = ReadReply(in.data(), timeoutMs, bytesRead);
        // A stale or missing reply: one more read, then the reply is taken as it is.
        if (!quiet && in[3] != out[3]) {
            result = ReadReply(in.data(), timeoutMs, bytesRead);
        }
    }
    // The reply is copied whatever the result, so callers must check the result before trusting
    // the bytes.
    if (!reply.empty()) {
        std::memcpy(reply.data(), in.data(), std::min(reply.size(), kReportSize));
    }
    if (!quiet) {
        LogReport("返回", in);
    }
    return result;
}

// The offset is stored little-endian in bytes 5-6. The reply's data begins at byte 8, and at most
// 56 bytes are copied out.
int CDeviceProtocol::SingleReport(uint8_t command, uint8_t length, uint16_t offset,
                                  std::span<uint8_t> replyData) {
    Report request = NewRequest(command);
    request[4] = length;
    request[5] = static_cast<uint8_t>(offset & 0xFF);
    request[6] = static_cast<uint8_t>(offset >> 8);
    PutChecksum(request);
    Report reply{};
    size_t got = 0;
    int result;
    {
        std::lock_guard command(commandLock_);
        result = Transact(request, reply, got);
    }
    if (result != kOk) {
        return result;
    }
    if (int status = StatusResult(reply); status != kOk) {
        return status;
    }
    if (!replyData.empty()) {
        std::memcpy(replyData.data(), reply.data() + kHeaderSize,
                    std::min(replyData.size(), kReportSize - kHeaderSize));
    }
    return kOk;
}

// Example: total 130 with 56-byte chunks sends lengths 56, 56 and 18 at offsets base, base+56 and
// base+112.
int CDeviceProtocol::Chunked(uint8_t command, uint32_t baseOffset, size_t total, const uint8_t* source,
                             uint8_t* sink, ChunkMode mode) {
    // Set once: later chunks overwrite only the checksum, length, offset and their own data bytes, so a
    // shorter last chunk still carries the tail of the chunk before it. The device expects exactly that.
    Report request = NewRequest(command);
    for (size_t position = 0; position < total; position += chunkSize_) {
        const size_t length = position + chunkSize_ < total ? chunkSize_ : total - position;
        const uint32_t offset = baseOffset + static_cast<uint32_t>(position);
        request[4] = static_cast<uint8_t>(length);
        request[5] = static_cast<uint8_t>(offset & 0xFF);
        request[6] = static_cast<uint8_t>((offset >> 8) & 0xFF);
        if (source != nullptr) {
            std::memcpy(request.data() + kHeaderSize, source + position, length);
        }
        PutChecksum(request);

        Report reply{};
        size_t got = 0;
        int result;
        // A light chunk is skipped rather than retried while a logged exchange runs or the long
        // timeout is on. A frame can therefore reach the device partly, and the call still returns
        // kOk.
        if (mode == ChunkMode::Light) {
            if (Busy()) {
                diag::Write("放弃灯光数据");
                continue;
            }
            if (LongTimeout()) {
                continue;
            }
            std::lock_guard light(lightLock_);
            result = TransactQuiet(request, reply, got);
        } else {
            std::lock_guard lock(commandLock_);
            result = Transact(request, reply, got);
        }
        // The first failure stops the loop; chunks already sent stay applied on the device.
        if (result != kOk) {
            return result;
        }
        if (int status = StatusResult(reply); status != kOk) {
            return status;
        }
        if (sink != nullptr) {
            std::memcpy(sink + position, reply.data() + kHeaderSize, length);
        }
    }
    return kOk;
}

int CDeviceProtocol::Begin() {
    return SingleReport(kBegin, 0, 0, {});
}

int CDeviceProtocol::End() {
    // The 10 ms pause comes before the request is built and sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return SingleReport(kEnd, 0, 0, {});
}

// Sends 34 as the length; 34 bytes of reply data are copied into info.
int CDeviceProtocol::ReadDeviceInfo(std::span<uint8_t, kDeviceInfoSize> info) {
    return SingleReport(kReadDeviceInfo, kDeviceInfoSize, 0, info);
}

// address is checked first, so kMemorySize - address cannot underflow. Example: address 0xFFF0
// with 0x20 bytes is rejected, since only 0x10 remain.
int CDeviceProtocol::ReadMemory(std::span<uint8_t> buffer, uint32_t address) {
    // Offsets are 16 bits on the wire: a range past them would wrap round to address 0.
    if (address > kMemorySize || buffer.size() > kMemorySize - address) {
        return kBadArgument;
    }
    return Chunked(kReadMemory, address, buffer.size(), nullptr, buffer.data(), ChunkMode::Read);
}

int CDeviceProtocol::WriteMemory(std::span<const uint8_t> bytes, uint32_t address) {
    if (address > kMemorySize || bytes.size() > kMemorySize - address) {
        return kBadArgument;
    }
    return Chunked(kWriteMemory, address, bytes.size(), bytes.data(), nullptr, ChunkMode::Write);
}

int CDeviceProtocol::ReadKeyTable(std::span<uint8_t> buffer) {
    // The block size is read once, so the size check and the transfer use the same value even if
    // SetBlockSize runs meanwhile.
    const size_t size = BlockSize();
    if (buffer.size() < size) {
        return kBadArgument;
    }
    return Chunked(kReadKeyTable, 0, size, nullptr, buffer.data(), ChunkMode::Read);
}

int CDeviceProtocol::WriteKeyTable(std::span<const uint8_t> bytes, int bank) {
    const size_t size = BlockSize();
    // Only bank 0 is accepted; bytes beyond the block size are ignored.
    if (bank != 0 || bytes.size() < size) {
        return kBadArgument;
    }
    return Chunked(kWriteKeyTable, 0, size, bytes.data(), nullptr, ChunkMode::Write);
}

int CDeviceProtocol::StreamLight(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMemorySize) {
        return kBadArgument;
    }
    return Chunked(kStreamLight, 0, bytes.size(), bytes.data(), nullptr, ChunkMode::Light);
}

int CDeviceProtocol::WriteMacroData(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMemorySize) {
        return kBadArgument;
    }
    return Chunked(kWriteMacroData, 0, bytes.size(), bytes.data(), nullptr, ChunkMode::Write);
}

int CDeviceProtocol::WriteShootData(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMemorySize) {
        return kBadArgument;
    }
    return Chunked(kWriteShootData, 0, bytes.size(), bytes.data(), nullptr, ChunkMode::Write);
}

int CDeviceProtocol::ReadStatus(std::span<uint8_t> buffer, uint32_t address) {
    // One report only, so at most 56 bytes. The address must fit the 16-bit offset field.
    if (buffer.size() > kChunkSize || address > 0xFFFF) {
        return kBadArgument;
    }
    return SingleReport(kReadStatus, static_cast<uint8_t>(buffer.size()), static_cast<uint16_t>(address),
                        buffer);
}

int CDeviceProtocol::ReadSecondaryKeyTable(std::span<uint8_t> buffer) {
    // Example: block size 512 gives 170 bytes, sent as chunks of 56, 56, 56 and 2.
    const size_t size = BlockSize() / 3;
    if (buffer.size() < size) {
        return kBadArgument;
    }
    return Chunked(kReadSecondaryKeyTable, 0, size, nullptr, buffer.data(), ChunkMode::Read);
}

// True only when the exchange succeeds and the first data byte of the reply (report byte 8) is
// 0xFF.
bool CDeviceProtocol::LinkCheck() {
    std::array<uint8_t, kReportSize - kHeaderSize> data{};
    return SingleReport(kLinkCheck, 0, 0, data) == kOk && data[0] == 0xFF;
}
