#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

struct CtlOptions {
    std::string command;            // list, info, read-mem, write-mem, key-table
    std::vector<std::string> args;  // the command's own arguments
    std::optional<std::string> virtualKinds;
    std::optional<std::string> traceFile;
    int device = 0;
    bool help = false;
};

// Parses the command line (without the program name). On failure returns nullopt with one line in
// `error`. `virtualFromEnv` is MOUSESORVEK_VIRTUAL_DEVICES (the same switch as --virtual, which wins).
std::optional<CtlOptions> ParseCtlArgs(const std::vector<std::string>& args, const char* virtualFromEnv,
                                       std::string& error);

// Decimal or 0x-hex, without sign, at most `max`.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max);

// Hex digits only, an even number of them, at least one byte.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text, std::string& error);

std::string UsageText();

}  // namespace ctl
