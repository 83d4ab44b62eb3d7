/*
 * Parses the fake HID server's command line into FakeHidOptions. Any rejection gives nullopt, with
 * a one-line reason in error. Arguments are scanned left to right: an option that takes a value
 * claims the next argument, the single non-option argument is DIR, and each --fault goes through
 * ParseFaultSpec. ParseFaultSpec splits the spec on ':' into name, command and occurrence and
 * builds a sim::Fault from them. Every number goes through one parser that accepts decimal or
 * 0x-hex up to a given maximum.
 */
#include "tools/fakehid/FakeHidOptions.h"

#include <fmt/format.h>

#include <charconv>

#include "sim/SimBus.h"

namespace fakehid {
namespace {

// Decimal, or hex after "0x"; the whole text, at most `max`.
std::optional<unsigned> ParseNumber(std::string_view text, unsigned max) {
    // Only a prefix with text after it switches to base 16: "0x" alone stays decimal and then
    // fails at the 'x'.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    // from_chars on an unsigned value accepts no sign or second prefix, so "-1", "+1" and "0x0x1"
    // fail; a value too large for unsigned gives an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // For example, "0x1F" with max 0xFF gives 31, while "256" with max 0xFF gives nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// Always returns at least one part and keeps empty parts: "a::b" gives "a", "" and "b", and ""
// gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// A day: longer is surely a typing mistake.
constexpr unsigned kMaxMs = 24u * 60 * 60 * 1000;

}  // namespace

std::string UsageText() {
    return "usage: mousesorvek-fakehid [--kinds KINDS] [--unplug-after MS] [--fault FAULT]... "
           "[--exit-with-parent] "
           "DIR\n"
           "\n"
           "Serves simulated devices as hidraw nodes under DIR/dev (FUSE) with a matching sysfs tree\n"
           "under DIR/sys; point MOUSESORVEK_HID_ROOT=DIR at it. Prints \"ready\" once both are in\n"
           "place and serves until SIGINT or SIGTERM; stopping unplugs every device, unmounts DIR/dev\n"
           "and removes DIR/sys.\n"
           "\n"
           "  --kinds KINDS       mouse,keyboard,mousepad,headset (default mouse)\n"
           "  --unplug-after MS   unplug every device MS milliseconds after \"ready\", then go on serving\n"
           "  --exit-with-parent  stop (as on SIGTERM) when the process that started it ends\n"
           "  --fault FAULT       give every device a fault on its command reports:\n"
           "                      NAME[=VALUE][:COMMAND[:OCCURRENCE]], NAME one of no-answer, wrong-echo,\n"
           "                      status=BYTE, delay=MS, stall, unplug; COMMAND a code or any (default);\n"
           "                      OCCURRENCE 0 every request (default) or n only the n-th\n"
           "\n"
           "Numbers are decimal or 0x-hex.\n";
}

std::optional<sim::Fault> ParseFaultSpec(const std::string& text, std::string& error) {
    // An empty text still yields one part; its empty name later fails as an unknown fault.
    const auto parts = Split(text, ':');
    if (parts.size() > 3) {
        error = fmt::format("bad fault '{}': NAME[=VALUE][:COMMAND[:OCCURRENCE]]", text);
        return std::nullopt;
    }
    // Only the first '=' splits, so "delay=5=6" gets the value "5=6", which then fails as a
    // number.
    const size_t equals = parts[0].find('=');
    const std::string_view name = parts[0].substr(0, equals);
    const std::optional<std::string_view> value =
        equals == std::string_view::npos ? std::nullopt : std::optional(parts[0].substr(equals + 1));

    sim::Fault fault;
    // status and delay need a value and all other names refuse one, so "stall=1" and a bare
    // "delay" both fail. An unknown name with a value, such as "foo=1", fails here as "takes no
    // value" before the name is checked.
    const bool wantsValue = name == "status" || name == "delay";
    if (wantsValue != value.has_value()) {
        error = wantsValue ? fmt::format("bad fault '{}': {} needs a value ({}=N)", text, name, name)
                           : fmt::format("bad fault '{}': {} takes no value", text, name);
        return std::nullopt;
    }
    if (name == "no-answer") {
        fault = sim::Fault::NoAnswer();
    } else if (name == "wrong-echo") {
        fault = sim::Fault::WrongEcho();
    } else if (name == "stall") {
        fault = sim::Fault::StallWrite();
    } else if (name == "unplug") {
        fault = sim::Fault::Unplug(sim::kAnyCommand, 0);
    } else if (name == "status") {
        const auto status = ParseNumber(*value, 0xFF);
        if (!status) {
            error = fmt::format("bad fault '{}': the status is a byte", text);
            return std::nullopt;
        }
        fault = sim::Fault::Status(static_cast<uint8_t>(*status));
    } else if (name == "delay") {
        const auto delay = ParseNumber(*value, kMaxMs);
        if (!delay) {
            error = fmt::format("bad fault '{}': the delay is milliseconds, at most {}", text, kMaxMs);
            return std::nullopt;
        }
        fault = sim::Fault::Delay(*delay);
    } else {
        error = fmt::format(
            "unknown fault '{}' (expected no-answer, wrong-echo, status=BYTE, delay=MS, "
            "stall or unplug)",
            name);
        return std::nullopt;
    }
    // Whatever the name, the COMMAND and OCCURRENCE parts overwrite the fault's command and
    // occurrence. An empty COMMAND, as in "stall::2", fails as a number instead of meaning any.
    if (parts.size() > 1 && parts[1] != "any") {
        const auto command = ParseNumber(parts[1], 0xFF);
        if (!command) {
            error = fmt::format("bad fault '{}': the command is a byte or any", text);
            return std::nullopt;
        }
        fault.command = static_cast<int>(*command);
    }
    if (parts.size() > 2) {
        // The occurrence may be at most 2^30, which is 1,073,741,824.
        const auto occurrence = ParseNumber(parts[2], 1u << 30);
        if (!occurrence) {
            error = fmt::format("bad fault '{}': the occurrence is a number", text);
            return std::nullopt;
        }
        fault.occurrence = *occurrence;
    }
    return fault;
}

std::optional<FakeHidOptions> ParseFakeHidArgs(const std::vector<std::string>& args, std::string& error) {
    FakeHidOptions options;
    bool haveDir = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Checked before the option is acted on, so "--fault" as the last argument fails as
        // needing a value.
        const bool takesValue = arg == "--kinds" || arg == "--unplug-after" || arg == "--fault";
        if (takesValue && i + 1 >= args.size()) {
            error = fmt::format("{} needs a value", arg);
            return std::nullopt;
        }
        // --help does not stop the scan: a later bad argument still makes the parse fail.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--exit-with-parent") {
            options.exitWithParent = true;
        } else if (arg == "--kinds") {
            // ParseVirtualKinds fills options.kinds and leaves its own message in error.
            if (!sim::ParseVirtualKinds(args[++i], options.kinds, error)) {
                return std::nullopt;
            }
        } else if (arg == "--unplug-after") {
            const auto ms = ParseNumber(args[++i], kMaxMs);
            if (!ms) {
                error =
                    fmt::format("bad --unplug-after '{}': give milliseconds, at most {}", args[i], kMaxMs);
                return std::nullopt;
            }
            // A later --unplug-after replaces an earlier one, while each --fault adds to the list.
            options.unplugAfterMs = *ms;
        } else if (arg == "--fault") {
            auto fault = ParseFaultSpec(args[++i], error);
            if (!fault) {
                return std::nullopt;
            }
            options.faults.push_back(*fault);
        } else if (!arg.empty() && arg[0] == '-') {
            error = fmt::format("unknown option '{}'", arg);
            return std::nullopt;
        } else if (haveDir) {
            error = fmt::format("one DIR only (got '{}' and '{}')", options.dir, arg);
            return std::nullopt;
        } else {
            options.dir = arg;
            haveDir = true;
        }
    }
    // DIR may be missing only when help was asked for.
    if (!haveDir && !options.help) {
        error = "no DIR given";
        return std::nullopt;
    }
    // An empty argument counts as DIR, because only non-empty text is tested for a leading '-'.
    if (haveDir && options.dir.empty()) {
        error = "DIR is empty";
        return std::nullopt;
    }
    return options;
}

}  // namespace fakehid
