/*
 * Answers requests from the simulation tool against the simulated devices of a running program.
 * Handle checks the verb and its argument count against the verb table, then finds the bus's
 * device for the single kind given and runs the verb. Every reply begins with the ok or error
 * prefix. SimControl keeps the bus only when it is a sim::SimBus; otherwise every request that
 * passes the argument checks gets an error.
 */
#include "app/SimControl.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <span>

#include "device/KeyboardLayout.h"
#include "sim/SimBus.h"
#include "sim/SimRequest.h"

namespace app {
namespace {

// The tool tells success from failure by the prefix alone; the text after it is free-form.
std::string Ok(std::string_view text) {
    return std::string(sim::kSimReplyOk) + std::string(text);
}

std::string Error(std::string_view text) {
    return std::string(sim::kSimReplyError) + std::string(text);
}

// Decimal or 0x-hex, as the tool takes them.
std::optional<uint32_t> ParseNumber(std::string_view text) {
    // "0x" alone is not longer than 2 characters, so it stays decimal and fails. "0x1F" and "31"
    // both give 31. A sign or a value above the uint32_t range makes from_chars fail.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // ptr != end rejects trailing characters, as in "12k".
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Lowercase bytes separated by single spaces: {0x01, 0xff} gives "01 ff".
std::string HexBytes(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t byte : bytes) {
        if (!text.empty()) {
            text.push_back(' ');
        }
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

// "0aff10" -> bytes; nothing for an odd length or a character that is not hex.
std::optional<std::vector<uint8_t>> ParseCompactHex(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        uint8_t byte = 0;
        // Each pair is parsed alone: "0aff10" gives {0x0a, 0xff, 0x10}. The ptr check rejects a
        // pair such as "0g", where only one character parses.
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
        if (ec != std::errc() || ptr != text.data() + i + 2) {
            return std::nullopt;
        }
        bytes.push_back(byte);
    }
    return bytes;
}

// The slot that carries a picture position's key: the first whose factory code is the position's.
std::optional<uint8_t> SlotOfPosition(const sim::DeviceSpec& spec, uint32_t position) {
    // position indexes the default layout, so it must be below kKeyboardPositionCount.
    if (position >= kKeyboardPositionCount) {
        return std::nullopt;
    }
    const KeyCode& code = KeyboardDefaultLayout()[position];
    // The slot is kept below 0x100 so it fits in uint8_t; when two slots hold the same code, the
    // lower one wins.
    for (size_t slot = 0; slot < spec.keySlots.size() && slot < 0x100; ++slot) {
        if (spec.keySlots[slot] == code) {
            return static_cast<uint8_t>(slot);
        }
    }
    return std::nullopt;
}

}  // namespace

// bus_ is null unless the bus is a sim::SimBus.
SimControl::SimControl(const std::shared_ptr<IHidBus>& bus)
    : bus_(std::dynamic_pointer_cast<sim::SimBus>(bus)) {}

std::string SimControl::Handle(const std::vector<std::string>& args) {
    const sim::SimVerb* verb = args.empty() ? nullptr : sim::FindSimVerb(args[0]);
    // The count includes the verb: read-mem KIND ADDR LEN has 4 arguments.
    if (verb == nullptr || args.size() != verb->argumentCount + 1) {
        return Error(
            "bad request: expected unplug|plug|press-dpi|press-mode|read-keys KIND, read-mem KIND ADDR LEN, "
            "press-key KIND POSITION, device-change KIND ADDR HEX or read-area KIND AREA");
    }
    std::vector<DeviceKind> kinds;
    std::string error;
    // A list of several kinds parses, but more than one is refused. The parser's own message is
    // used when it gave one.
    if (!sim::ParseVirtualKinds(args[1], kinds, error) || kinds.size() != 1) {
        return Error(error.empty() ? fmt::format("bad request: '{}' is not one device kind", args[1])
                                   : error);
    }
    // The kind is echoed in replies as it was typed.
    const std::string kind = args[1];
    if (!bus_) {
        return Error("the running program has no simulated devices (start it with --virtual KINDS)");
    }
    const std::shared_ptr<sim::Firmware> device = bus_->DeviceOfKind(kinds.front());
    if (!device) {
        std::string present;
        // Lists the kinds simulated, for example "mouse,keyboard".
        for (size_t i = 0; i < bus_->DeviceCount(); ++i) {
            present += (present.empty() ? "" : ",") + std::string(DeviceKindName(bus_->Device(i)->Kind()));
        }
        return Error(fmt::format("the running program has no simulated {} (it simulates: {})", kind,
                                 present.empty() ? "none" : present));
    }

    // Unplug and Replug return false when the device is already in that state.
    if (verb->name == "unplug") {
        return device->Unplug() ? Ok("unplugged " + kind)
                                : Error(fmt::format("the simulated {} is already unplugged", kind));
    }
    if (verb->name == "plug") {
        return device->Replug() ? Ok("plugged " + kind)
                                : Error(fmt::format("the simulated {} is already plugged in", kind));
    }
    if (verb->name == "press-dpi") {
        // The stage count is checked first, so a device without the button gets that message even
        // while unplugged.
        if (device->Spec().stageCount == 0) {
            return Error(fmt::format("the simulated {} has no resolution button", kind));
        }
        uint8_t stage = 0;
        if (!device->PressResolutionButton(&stage)) {
            return Error(fmt::format("the simulated {} is unplugged", kind));
        }
        return Ok(fmt::format("{} resolution stage {}", kind, stage));
    }
    if (verb->name == "read-keys") {
        // Kept by the device while it is unplugged, as its memory is.
        const std::vector<uint8_t> table = device->KeyAssignments();
        std::string words;
        // Three bytes per slot become one six-digit word; 7 bytes give two words, and the trailing
        // byte is dropped.
        for (size_t slot = 0; slot + 3 <= table.size(); slot += 3) {
            words += fmt::format("{}{:02x}{:02x}{:02x}", words.empty() ? "" : " ", table[slot],
                                 table[slot + 1], table[slot + 2]);
        }
        return Ok(words);
    }
    if (verb->name == "press-mode") {
        uint8_t mode = 0;
        if (device->Spec().lightModeCount == 0) {
            return Error(fmt::format("the simulated {} has no lighting-mode key", kind));
        }
        if (!device->PressModeButton(&mode)) {
            return Error(fmt::format("the simulated {} is unplugged", kind));
        }
        return Ok(fmt::format("{} mode {}", kind, mode));
    }
    if (verb->name == "press-key") {
        if (!device->Spec().reportsKeyPresses) {
            return Error(fmt::format("the simulated {} reports no key presses", kind));
        }
        // The range is checked here for the message; SlotOfPosition checks it again.
        const auto position = ParseNumber(args[2]);
        if (!position || *position >= kKeyboardPositionCount) {
            return Error(fmt::format("bad position '{}': give 0 to {}", args[2], kKeyboardPositionCount - 1));
        }
        const auto slot = SlotOfPosition(device->Spec(), *position);
        if (!slot) {
            return Error(fmt::format("position {} of the simulated {} is not a key", *position, kind));
        }
        if (!device->PressKey(*slot)) {
            return Error(fmt::format("the simulated {} is unplugged", kind));
        }
        return Ok(fmt::format("{} key {}", kind, *position));
    }
    if (verb->name == "device-change") {
        const auto address = ParseNumber(args[2]);
        const auto bytes = ParseCompactHex(args[3]);
        if (!address || !bytes) {
            return Error(
                fmt::format("bad request: '{}' '{}' are not an address and hex bytes", args[2], args[3]));
        }
        // Widened to 64 bits so an address near 0xFFFFFFFF plus the byte count cannot wrap past
        // the bound.
        if (static_cast<uint64_t>(*address) + bytes->size() > sim::kMemorySize) {
            return Error(
                fmt::format("address 0x{:x} + {} bytes is past the end of the device memory (0x{:x} bytes)",
                            *address, bytes->size(), sim::kMemorySize));
        }
        if (!device->ChangeMemory(*address, *bytes)) {
            return Error(fmt::format("the simulated {} is unplugged", kind));
        }
        return Ok(fmt::format("{} changed {} bytes at 0x{:04x}", kind, bytes->size(), *address));
    }
    if (verb->name == "read-area") {
        // kSimAreas[0] maps to the macro area and kSimAreas[1] to the recoil area, as the next
        // lines show.
        if (args[2] != sim::kSimAreas[0] && args[2] != sim::kSimAreas[1]) {
            return Error(fmt::format("bad request: unknown area '{}' (macro or recoil)", args[2]));
        }
        const auto area =
            args[2] == sim::kSimAreas[0] ? sim::Firmware::Area::kMacro : sim::Firmware::Area::kRecoil;
        std::string hex;
        for (uint8_t byte : device->WrittenArea(area)) {
            hex += fmt::format("{:02x}", byte);
        }
        return Ok(hex);
    }
    // read-mem: memory can be looked at while the device is unplugged; it keeps it.
    const auto address = ParseNumber(args[2]);
    const auto length = ParseNumber(args[3]);
    if (!address || !length) {
        return Error(fmt::format("bad request: '{}' '{}' are not an address and a length", args[2], args[3]));
    }
    // A zero length or one over kSimMaxReadLength is refused before the address bound is checked.
    if (*length == 0 || *length > sim::kSimMaxReadLength) {
        return Error(fmt::format("bad length {}: give 1 to {} bytes", *length, sim::kSimMaxReadLength));
    }
    if (static_cast<uint64_t>(*address) + *length > sim::kMemorySize) {
        return Error(
            fmt::format("address 0x{:x} + length {} is past the end of the device memory (0x{:x} bytes)",
                        *address, *length, sim::kMemorySize));
    }
    // The bytes read come back as space-separated hex, for example "0a ff".
    return Ok(HexBytes(device->ReadMemory(*address, *length)));
}

}  // namespace app
