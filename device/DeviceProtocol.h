#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "device/HidTransport.h"

// The command layer over one command channel: 64-byte reports (report id 4, a 16-bit checksum over
// bytes 3-63, command, chunk length, 16-bit offset, status, 56 data bytes), chunked commands and the
// result codes every device operation returns.
class CDeviceProtocol {
  public:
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

    // Results of every device operation.
    static constexpr int kOk = 1;
    static constexpr int kRefused = 0;  // channel not open, or the read failed or timed out
    static constexpr int kWriteFailed = -1;
    static constexpr int kRejected = -102;  // the device answered 0xFF
    static constexpr int kFailed = -103;    // the device answered 0xFE
    static constexpr int kBadArgument = -201;

    static constexpr uint8_t kReportId = 0x04;
    static constexpr size_t kReportSize = 64;
    static constexpr size_t kHeaderSize = 8;
    static constexpr uint8_t kChunkSize = 56;
    static constexpr size_t kDeviceInfoSize = 34;
    static constexpr uint16_t kMaxBlockSize = 512;
    static constexpr uint32_t kMemorySize = 0x10000;  // offsets are 16 bits
    static constexpr int kTimeoutMs = 1000;
    static constexpr int kLongTimeoutMs = 5000;
    static constexpr uint8_t kStatusRejected = 0xFF;
    static constexpr uint8_t kStatusFailed = 0xFE;

    explicit CDeviceProtocol(std::shared_ptr<IHidBus> bus = nullptr);
    ~CDeviceProtocol();
    CDeviceProtocol(const CDeviceProtocol&) = delete;
    CDeviceProtocol& operator=(const CDeviceProtocol&) = delete;

    // The owner opens the channel (read, write, overlapped, shared) under the I/O lock and then marks
    // the layer open; closing marks it closed first so new exchanges are refused, then closes the
    // channel, which wakes a transfer still waiting.
    bool OpenChannel(const std::string& path);
    void CloseChannel();

    CHidTransport& Channel() { return channel_; }
    std::mutex& IoLock() { return ioLock_; }

    bool IsOpen() const { return open_.load() != 0; }
    void SetOpen(bool open) { open_.store(open ? 1 : 0); }
    bool LongTimeout() const { return longTimeout_.load() != 0; }
    void SetLongTimeout(bool on) { longTimeout_.store(on ? 1 : 0); }
    uint32_t LightPause() const { return lightPause_.load(); }
    void SetLightPause(uint32_t value) { lightPause_.store(value); }
    bool Busy() const { return busy_.load() != 0; }
    uint16_t BlockSize() const { return blockSize_.load(); }
    bool SetBlockSize(int n);

    // The logged exchange: 1 a reply was read; 0 refused, or the read failed or timed out; -1 the
    // write failed or timed out. The request is zero-padded or cut to 64 bytes.
    int Transact(std::span<const uint8_t> request, std::span<uint8_t> reply, size_t& bytesRead);
    // Without logging, busy flag, echo check or second read; used by the light stream only.
    int TransactQuiet(std::span<const uint8_t> request, std::span<uint8_t> reply, size_t& bytesRead);

    int Begin();
    int End();  // waits 10 ms before sending, so the device has taken the previous write
    int ReadDeviceInfo(std::span<uint8_t, kDeviceInfoSize> info);
    int ReadMemory(std::span<uint8_t> buffer, uint32_t address);
    int WriteMemory(std::span<const uint8_t> bytes, uint32_t address);
    int ReadKeyTable(std::span<uint8_t> buffer);  // block-size bytes
    int WriteKeyTable(std::span<const uint8_t> bytes, int bank);
    int StreamLight(std::span<const uint8_t> bytes);
    int WriteMacroData(std::span<const uint8_t> bytes);
    int WriteShootData(std::span<const uint8_t> bytes);
    int ReadStatus(std::span<uint8_t> buffer, uint32_t address);  // at most 56 bytes
    int ReadSecondaryKeyTable(std::span<uint8_t> buffer);         // block-size / 3 bytes
    bool LinkCheck();

    // The request checksum: the sum of bytes 3-63, low byte at 1, high byte at 2.
    static void PutChecksum(std::span<uint8_t, kReportSize> report);

  private:
    enum class ChunkMode { Write, Read, Light };

    int SingleReport(uint8_t command, uint8_t length, uint16_t offset, std::span<uint8_t> replyData);
    int Chunked(uint8_t command, uint32_t baseOffset, size_t total, const uint8_t* source, uint8_t* sink,
                ChunkMode mode);
    int Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply, bool quiet, size_t& bytesRead);
    int ReadReply(uint8_t* reply, int timeoutMs, size_t& bytesRead);
    int TimeoutMs() const { return LongTimeout() ? kLongTimeoutMs : kTimeoutMs; }

    std::atomic<uint16_t> blockSize_{kMaxBlockSize};
    std::atomic<uint8_t> busy_{0};
    std::atomic<uint32_t> open_{0};
    std::atomic<uint32_t> lightPause_{0};
    CHidTransport channel_;
    std::mutex ioLock_;       // innermost: around each report write, and around reading one reply
    std::mutex commandLock_;  // around each exchange of a command
    std::mutex lightLock_;    // around each exchange of the light stream
    std::atomic<uint32_t> longTimeout_{0};
    uint8_t chunkSize_ = kChunkSize;
};

// One diagnostic line of 32 report bytes, grouped as the command log writes them.
std::string FormatReportLine(const uint8_t* bytes32);
