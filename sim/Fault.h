#pragma once

#include <cstdint>

namespace sim {

// Misbehaviour a simulated device can be told to show on its command reports.
enum class FaultKind {
    NoAnswer,    // the request is taken and dropped: nothing is done, no reply comes
    WrongEcho,   // the request is carried out, but the reply names another command at byte 3
    Status,      // the request is not carried out; the reply carries `status` (0xFE failed, 0xFF rejected)
    Delay,       // the reply comes delayMs after the request (later replies queue behind it)
    StallWrite,  // the write never completes: the device never sees the report
    Unplug,      // the device vanishes as the request arrives: no reply, every channel fails
};

inline constexpr int kAnyCommand = -1;

struct Fault {
    FaultKind kind = FaultKind::NoAnswer;
    int command = kAnyCommand;  // the command code the fault watches, or kAnyCommand
    // 0: every request of that command; n: only the n-th one counted from when the fault was set
    // (then the fault is used up). Chunks of one command count one by one.
    unsigned occurrence = 0;
    uint8_t status = 0xFE;      // Status
    unsigned delayMs = 0;       // Delay
    unsigned wrongReplies = 1;  // WrongEcho: how many replies with the wrong echo are sent ...
    bool thenCorrect = false;   // ... and whether the correct reply follows them

    static Fault NoAnswer(int command = kAnyCommand, unsigned occurrence = 0) {
        return Fault{FaultKind::NoAnswer, command, occurrence};
    }
    static Fault WrongEcho(int command = kAnyCommand, unsigned occurrence = 0, unsigned wrongReplies = 1,
                           bool thenCorrect = false) {
        Fault fault{FaultKind::WrongEcho, command, occurrence};
        fault.wrongReplies = wrongReplies;
        fault.thenCorrect = thenCorrect;
        return fault;
    }
    static Fault Status(uint8_t status, int command = kAnyCommand, unsigned occurrence = 0) {
        Fault fault{FaultKind::Status, command, occurrence};
        fault.status = status;
        return fault;
    }
    static Fault Delay(unsigned delayMs, int command = kAnyCommand, unsigned occurrence = 0) {
        Fault fault{FaultKind::Delay, command, occurrence};
        fault.delayMs = delayMs;
        return fault;
    }
    static Fault StallWrite(int command = kAnyCommand, unsigned occurrence = 0) {
        return Fault{FaultKind::StallWrite, command, occurrence};
    }
    static Fault Unplug(int command = kAnyCommand, unsigned occurrence = 1) {
        return Fault{FaultKind::Unplug, command, occurrence};
    }
    // Answers n more command reports as usual and vanishes as the next one arrives.
    static Fault UnplugAfterReports(unsigned n) { return Unplug(kAnyCommand, n + 1); }
};

// The byte a WrongEcho reply carries in place of the command code.
inline uint8_t WrongEchoOf(uint8_t command) {
    return static_cast<uint8_t>(command ^ 0x80);
}

}  // namespace sim
