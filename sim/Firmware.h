#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "sim/DeviceSpec.h"
#include "sim/Fault.h"

namespace sim {

inline constexpr uint32_t kMemorySize = 0x10000;
inline constexpr uint32_t kKeyTableSize = 512;   // one bank; only bank 0 exists
inline constexpr uint32_t kLedTableSize = 170;   // one byte per slot of a full bank
inline constexpr uint32_t kStatusAreaSize = 64;  // the status record and room behind it
inline constexpr uint32_t kLightFrameSize = 512;
inline constexpr uint32_t kMaxChunk = 56;
inline constexpr size_t kTranscriptLimit = 4096;  // the newest requests kept; a demo may run for hours

inline constexpr uint8_t kStatusOk = 0x00;
inline constexpr uint8_t kStatusFailed = 0xFE;
inline constexpr uint8_t kStatusRejected = 0xFF;

// Whatever carries a device to its host (the in-process bus, a fake hidraw server): it is told of
// reports the device sends on its own and of plug changes made on the device.
class FirmwareHost {
  public:
    virtual ~FirmwareHost() = default;
    virtual void OnInputReport(uint8_t interfaceNumber, const std::vector<uint8_t>& report) = 0;
    // Read the device's IsPlugged() to learn the new state.
    virtual void OnPlugStateChanged() = 0;
};

// What the device does with one output report.
struct OutputResult {
    std::vector<std::vector<uint8_t>> replies;  // input reports on the same interface, in order
    unsigned delayMs = 0;                       // the replies appear this long after the report
    bool stall = false;                         // the transfer never completes
    bool unplug = false;                        // the device is gone; the report was not answered
};

struct FirmwareCounters {
    unsigned commands = 0;  // command reports seen (stalled writes are never seen)
    unsigned begins = 0;
    unsigned ends = 0;
    unsigned badChecksums = 0;
    unsigned lightFrames = 0;  // StreamLight chunks at offset 0
};

// The firmware of one simulated device, whatever carries its reports. Thread-safe: reports, device-
// side actions, fault changes and inspection may come from different threads.
//
// Commands are 64-byte reports with id 4 on the command interface; anything else written to the
// device is taken and ignored. The request checksum is recorded (badChecksums) but not enforced, so
// a test sees a wrong checksum without the device hiding the rest of the exchange.
//
// ReadKeyTable always reports the factory code of each slot, whatever was written with
// WriteKeyTable: the program finds its keys in the table by those codes, so a table that echoed the
// assignments would lose every remapped key at the next connection. Written assignments are kept
// apart (KeyAssignments()).
class Firmware {
  public:
    explicit Firmware(DeviceKind kind);
    explicit Firmware(DeviceSpec spec);
    Firmware(const Firmware&) = delete;
    Firmware& operator=(const Firmware&) = delete;

    const DeviceSpec& Spec() const { return spec_; }  // fixed for the firmware's life
    DeviceKind Kind() const { return spec_.kind; }

    void SetHost(std::weak_ptr<FirmwareHost> host);

    // One output report written to interface `interfaceNumber`, already padded to its full length.
    OutputResult HandleOutputReport(uint8_t interfaceNumber, std::span<const uint8_t> report);

    // Device-side actions. Each returns false (and does nothing) when the kind has no such control or
    // the device is unplugged.
    // Mouse: the active profile's active resolution stage moves on (4 wraps to 0); sends 0x401. The
    // stage it moved to goes to `stage` when given. Every stage takes its turn: which stages are
    // enabled is kept in the profile only and never reaches the device.
    bool PressResolutionButton(uint8_t* stage = nullptr);
    // Any kind: the active record's light mode moves on (wrapping); sends 0x401 where the kind has a
    // notification collection. The mode it moved to goes to `mode` when given.
    bool PressModeButton(uint8_t* mode = nullptr);
    // The device's own buttons change its memory: the bytes are written, then 0x401 is sent where the
    // kind has a notification collection. False when unplugged or past the end of memory.
    bool ChangeMemory(uint32_t address, std::span<const uint8_t> bytes);
    // Keyboard: key press then key release of a slot (0x0500 + slot, 0x0600 + slot).
    bool PressKey(uint8_t slot);
    // A consumer usage report followed by its release (usage 0).
    bool SendNotification(uint16_t usage);

    // Plug state; memory survives an unplug. False (and nothing done) when already in that state.
    bool Unplug();
    bool Replug();
    bool IsPlugged() const;

    void InjectFault(const Fault& fault);
    void ClearFaults();

    // Inspection and set-up for tests.
    std::vector<uint8_t> ReadMemory(uint32_t address, size_t length) const;  // cut at the end of memory
    void WriteMemory(uint32_t address, std::span<const uint8_t> bytes);      // cut at the end of memory
    std::vector<uint8_t> KeyAssignments() const;  // bank 0 as written, slots x 3 bytes
    std::vector<uint8_t> MacroArea() const;
    std::vector<uint8_t> RecoilArea() const;
    // An area from its start up to the highest byte ever written into it; empty before any write.
    enum class Area { kMacro, kRecoil };
    std::vector<uint8_t> WrittenArea(Area area) const;
    std::vector<uint8_t> LightFrame() const;  // the frame being streamed, up to the highest byte written
    void SetStatusRecord(std::span<const uint8_t> bytes);
    std::vector<std::array<uint8_t, kCommandReportSize>> Transcript() const;  // oldest first
    void ClearTranscript();
    FirmwareCounters Counters() const;

  private:
    struct ActiveFault {
        Fault fault;
        unsigned seen = 0;
    };

    void ExecuteCommand(const std::array<uint8_t, kCommandReportSize>& request,
                        std::array<uint8_t, kCommandReportSize>& reply);
    std::vector<std::vector<uint8_t>> ConsumerReports(std::initializer_list<uint16_t> usages) const;
    void Send(uint8_t interfaceNumber, const std::vector<std::vector<uint8_t>>& reports);
    void NotifyPlugChange();
    uint32_t ActiveRecordAddress() const;

    const DeviceSpec spec_;

    mutable std::mutex mutex_;
    std::weak_ptr<FirmwareHost> host_;
    bool plugged_ = true;
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> keyTable_;     // reported: factory codes
    std::vector<uint8_t> assignments_;  // written
    std::vector<uint8_t> ledTable_;
    std::vector<uint8_t> macroArea_;
    std::vector<uint8_t> recoilArea_;
    size_t macroWritten_ = 0;  // the highest byte ever written, plus one
    size_t recoilWritten_ = 0;
    std::vector<uint8_t> statusArea_;
    std::vector<uint8_t> lightFrame_;
    size_t lightFrameLength_ = 0;
    std::vector<ActiveFault> faults_;
    std::deque<std::array<uint8_t, kCommandReportSize>> transcript_;
    FirmwareCounters counters_;
};

}  // namespace sim
