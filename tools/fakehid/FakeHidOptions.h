#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/DeviceIdentity.h"
#include "sim/Fault.h"

namespace fakehid {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the tree could not be set up or served
inline constexpr int kExitUsage = 2;

struct FakeHidOptions {
    std::vector<DeviceKind> kinds{DeviceKind::Mouse};
    std::optional<unsigned> unplugAfterMs;
    std::vector<sim::Fault> faults;  // given to every device
    std::string dir;
    bool exitWithParent = false;  // stop as on SIGTERM when the process that started it ends
    bool help = false;
};

std::string UsageText();

// nullopt with a one-line reason in `error` for anything it cannot take.
std::optional<FakeHidOptions> ParseFakeHidArgs(const std::vector<std::string>& args, std::string& error);

// "NAME[=VALUE][:COMMAND[:OCCURRENCE]]", NAME one of no-answer, wrong-echo, status=BYTE, delay=MS, stall,
// unplug; COMMAND a command code or "any" (the default); OCCURRENCE 0 (the default: every request of the
// command) or n (only the n-th).
std::optional<sim::Fault> ParseFaultSpec(const std::string& text, std::string& error);

}  // namespace fakehid
