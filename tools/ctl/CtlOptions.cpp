/*
 * Parses the tool's top-level command line and builds its help text, and provides the number and
 * hex-byte parsers that the subcommands share. ParseCtlArgs separates the global options from the
 * positional words. It then either passes everything after a command-group name to that group
 * untouched, or checks a built-in command's argument count against a small table. UsageText fills
 * a fixed template from the group table and the sim and ui usage strings, so adding a group
 * updates the help without any edit to the template.
 */
#include "tools/ctl/CtlOptions.h"

#include <fmt/format.h>

#include "tools/ctl/CtlGroups.h"
#include "tools/ctl/CtlSim.h"
#include "tools/ctl/CtlUi.h"

namespace ctl {
namespace {

// Returns the value of one hex digit in either case, or -1 for any other character; both hex
// parsers treat -1 as a rejection.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Built-in commands with the exact number of arguments each one takes. Command groups are not
// listed here because they check their own arguments.
const std::vector<std::pair<std::string, size_t>>& Commands() {
    static const std::vector<std::pair<std::string, size_t>> commands = {
        {"list", 0}, {"info", 0}, {"read-mem", 2}, {"write-mem", 2}, {"key-table", 0}};
    return commands;
}

}  // namespace

// The template is formatted at run time with three named fields, so any literal brace added to the
// text must be doubled.
std::string UsageText() {
    const char* text =
        "usage: mousesorvekctl [--virtual KINDS] [--trace FILE] [--device N] COMMAND [ARGS]\n"
        "\n"
        "commands:\n"
        "  list                  every supported interface: device, path, kind, role, usage page/usage\n"
        "  info                  read and print the device information record\n"
        "  read-mem ADDR LEN     read LEN bytes of device memory at ADDR\n"
        "  write-mem ADDR HEX    write the bytes HEX (e.g. 0a0b0c) to device memory at ADDR\n"
        "  key-table             read and print the key table, one slot a line\n"
        "{groups}"
        "\n"
        "options:\n"
        "  --virtual KINDS       attach simulated devices: mouse,keyboard,mousepad,headset\n"
        "                        (MOUSESORVEK_VIRTUAL_DEVICES=KINDS does the same)\n"
        "  --trace FILE          append every report moved to FILE (MOUSESORVEK_HID_TRACE=FILE)\n"
        "  --device N            the Nth supported device in list order, from 0 (default 0)\n"
        "\n"
        "Numbers are decimal or 0x-hex.\n"
        "\n"
        "sim acts on the running mousesorvek (started with --virtual KINDS) through its socket, never on\n"
        "devices of its own; KIND: mouse, keyboard, mousepad, headset. Each prints one line and exits 0, or\n"
        "one line on stderr and exits 1: no program runs, it has no simulated KIND, the device is already\n"
        "unplugged or plugged in, or ADDR/LEN lies outside the memory. Bad usage exits 2.\n"
        "{sim}\n"
        "\n"
        "ui asks the running mousesorvek the same way; it exits 1 with one line on stderr when no program\n"
        "runs, 2 on bad usage.\n"
        "{ui}\n";
    std::string groups;
    for (const auto& group : CommandGroups()) {
        // Each name is left-aligned in a 21-character column after two spaces, so the summaries
        // line up with the built-in command lines above them.
        groups += fmt::format("  {:<21} {}\n", group.name, group.summary);
    }
    return fmt::format(fmt::runtime(text), fmt::arg("groups", groups), fmt::arg("sim", kSimUsage),
                       fmt::arg("ui", kUiUsage));
}

std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max) {
    int base = 10;
    // The prefix counts only when digits follow it; a lone "0x" is read as decimal and then fails
    // at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) {
            return std::nullopt;
        }
        // Digits accumulate in 64 bits and are checked against max after each one, so an overlong
        // number fails early instead of wrapping. For example, with max 255, "0x1ff" runs 1, 31,
        // 511 and fails at 511. Signs count as non-digits and are rejected.
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > max) {
            return std::nullopt;
        }
    }
    return static_cast<uint32_t>(value);
}

// The whole text is validated before any conversion, in this order: empty input, then any non-hex
// character, then odd length, each with its own message. For example, "0a0b" gives {10, 11}.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text, std::string& error) {
    if (text.empty()) {
        error = "no data: give the bytes as hex digits, e.g. 0a0b0c";
        return std::nullopt;
    }
    for (char c : text) {
        if (HexDigit(c) < 0) {
            error = fmt::format("data is not hex: '{}' is not a hex digit", c);
            return std::nullopt;
        }
    }
    if (text.size() % 2 != 0) {
        error =
            fmt::format("data has an odd number of hex digits ({}): give two digits per byte", text.size());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        // The length is even at this point, so text[i + 1] exists; the first digit of each pair is
        // the high nibble.
        bytes.push_back(static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
    }
    return bytes;
}

std::optional<CtlOptions> ParseCtlArgs(const std::vector<std::string>& args, const char* virtualFromEnv,
                                       std::string& error) {
    CtlOptions options;
    // The environment value is stored first, so a --virtual later on the command line replaces it.
    // An empty variable counts as unset.
    if (virtualFromEnv != nullptr && *virtualFromEnv != '\0') {
        options.virtualKinds = virtualFromEnv;
    }
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as this option's value by advancing the loop index. If no
        // argument follows, it sets `error` and returns nullopt.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = fmt::format("{} needs a value", name);
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--virtual") {
            auto v = value("--virtual");
            if (!v) {
                return std::nullopt;
            }
            options.virtualKinds = *v;
        } else if (arg == "--trace") {
            auto v = value("--trace");
            if (!v) {
                return std::nullopt;
            }
            options.traceFile = *v;
        } else if (arg == "--device") {
            auto v = value("--device");
            if (!v) {
                return std::nullopt;
            }
            // Device numbers above 1000 are rejected as malformed, not as out of range.
            auto n = ParseNumber(*v, 1000);
            if (!n) {
                error = fmt::format("--device takes a device number (0, 1, ...), not '{}'", *v);
                return std::nullopt;
            }
            options.device = static_cast<int>(*n);
        } else if (!positional.empty() && FindCommandGroup(positional.front()) != nullptr) {
            positional.push_back(arg);
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            error = fmt::format("unknown option '{}'", arg);
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    // Help skips all command checks, so --help succeeds even with an unknown command or with none
    // at all.
    if (options.help) {
        return options;
    }
    if (positional.empty()) {
        error = "no command given (list, info, read-mem, write-mem, key-table)";
        return std::nullopt;
    }
    options.command = positional.front();
    options.args.assign(positional.begin() + 1, positional.end());
    // Group arguments are not counted here; the group's run function checks them itself.
    if (FindCommandGroup(options.command) != nullptr) {
        return options;
    }
    for (const auto& [name, count] : Commands()) {
        if (name == options.command) {
            // For example, "read-mem 0x10" fails with "read-mem takes 2 arguments: ADDR LEN"; only
            // read-mem and write-mem take arguments.
            if (options.args.size() != count) {
                error = count == 0 ? fmt::format("{} takes no arguments", name)
                                   : fmt::format("{} takes {} arguments: {}", name, count,
                                                 name == "read-mem" ? "ADDR LEN" : "ADDR HEX");
                return std::nullopt;
            }
            return options;
        }
    }
    error = fmt::format("unknown command '{}' (list, info, read-mem, write-mem, key-table)", options.command);
    return std::nullopt;
}

}  // namespace ctl
