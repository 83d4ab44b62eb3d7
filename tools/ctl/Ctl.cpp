/*
 * Runs one command-line invocation. Main parses the arguments, builds either a virtual bus or the
 * system HID bus, and sets up wire tracing. It then hands over to RunCommand, and closes the trace
 * after it returns. RunCommand first tries the registered command groups, then list, then checks
 * every argument of the memory commands. Only after that does it pick a command-channel interface
 * by device number and open its channel. The remaining commands go through a DeviceSession, which
 * prints each failure and tells an unplugged device apart from one that is merely silent; info,
 * write-mem and key-table run inside a Begin/End sequence.
 */
#include "tools/ctl/Ctl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <span>

#include "device/DeviceProtocol.h"
#include "device/WireTrace.h"
#include "platform/linux/HidrawBus.h"
#include "sim/SimBus.h"
#include "tools/ctl/CtlDevices.h"
#include "tools/ctl/CtlGroups.h"

namespace ctl {

void PrintError(std::ostream& err, std::string_view message) {
    err << "mousesorvekctl: error: " << message << '\n';
}

// Returns kExitUsage, so a caller can print and return in one statement.
int PrintUsageError(std::ostream& err, std::string_view message, std::string_view usage) {
    PrintError(err, message);
    err << "usage:\n" << usage << '\n';
    return kExitUsage;
}

namespace {

// Text for the protocol's failure codes. Any other value, kOk included, gives "unexpected result".
std::string ResultText(int result) {
    switch (result) {
        case CDeviceProtocol::kRejected:
            return "the device rejected it (status 0xff)";
        case CDeviceProtocol::kFailed:
            return "the device reported a failure (status 0xfe)";
        case CDeviceProtocol::kRefused:
            return "no answer from the device";
        case CDeviceProtocol::kWriteFailed:
            return "the report could not be written";
        case CDeviceProtocol::kBadArgument:
            return "bad argument";
        default:
            return "unexpected result";
    }
}

// The commands of one run on one device, with their failures reported as the user needs them.
class DeviceSession {
  public:
    // Keeps references to the protocol and the error stream, so both must outlive the session. The
    // bus and the path are used only to check whether the device still enumerates.
    DeviceSession(CDeviceProtocol& protocol, std::shared_ptr<IHidBus> bus, std::string path,
                  std::ostream& err)
        : protocol_(protocol), bus_(std::move(bus)), path_(std::move(path)), err_(err) {}

    // Reports a failed command; true when `result` was a success.
    bool Step(const char* command, int result) {
        if (result == CDeviceProtocol::kOk) {
            return true;
        }
        // Only a missing answer or a failed write can mean the device has left. A rejection or
        // failure status shows it was still there, so Gone is not asked in those cases.
        const bool gone =
            (result == CDeviceProtocol::kRefused || result == CDeviceProtocol::kWriteFailed) && Gone();
        PrintError(err_, fmt::format("{} failed: result {}: {}", command, result,
                                     gone ? "the device was unplugged" : ResultText(result)));
        return false;
    }

    // Begin, the body's commands, End. Once Begin went through, End is sent even after a failed step,
    // so the device is not left waiting in a configuration sequence.
    template <class Body>
    bool InSequence(Body body) {
        // If Begin itself fails, no End is sent.
        if (!Step("Begin", protocol_.Begin())) {
            return false;
        }
        if (!body()) {
            // End is skipped when the device has vanished. Its result is ignored either way,
            // because the failed step was already reported.
            if (!Gone()) {
                protocol_.End();
            }
            return false;
        }
        // A failing End fails the whole sequence, even after a good body.
        return Step("End", protocol_.End());
    }

  private:
    // A device that no longer enumerates was unplugged: a timeout alone says nothing about why.
    bool Gone() const {
        // Gone is false when there is no bus or enumeration itself fails, so a device counts as
        // unplugged only when a successful listing lacks its path.
        std::vector<std::string> paths;
        return bus_ && bus_->EnumeratePaths(paths) &&
               std::find(paths.begin(), paths.end(), path_) == paths.end();
    }

    CDeviceProtocol& protocol_;
    std::shared_ptr<IHidBus> bus_;
    std::string path_;
    std::ostream& err_;
};

// Space-separated two-digit lowercase hex; for example, bytes 0x0a and 0xff give "0a ff".
std::string HexBytes(std::span<const uint8_t> bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            text.push_back(' ');
        }
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

// Sixteen bytes per row, each row headed by its address in at least four hex digits. For example,
// 20 bytes at 0x100 print row 0100 with 16 bytes and row 0110 with 4.
void HexDump(std::ostream& out, std::span<const uint8_t> bytes, uint32_t address) {
    for (size_t row = 0; row < bytes.size(); row += 16) {
        const size_t n = std::min<size_t>(16, bytes.size() - row);
        out << fmt::format("{:04x}: {}\n", address + row, HexBytes(bytes.subspan(row, n)));
    }
}

// What the bytes of the information record mean, where the device kind says so.
void PrintInfo(std::ostream& out, DeviceKind kind,
               std::span<const uint8_t, CDeviceProtocol::kDeviceInfoSize> r) {
    // The raw record is always printed; decoding follows only for the kinds listed below.
    out << "record: " << HexBytes(r) << '\n';
    if (kind == DeviceKind::Mouse || kind == DeviceKind::WirelessMouse || kind == DeviceKind::Keyboard) {
        out << fmt::format("key slots: {}\n", r[5]);
        // Byte 6 counts 128-byte units, so a value of 4 means 512 bytes.
        out << fmt::format("macro area: {} x 128 = {} bytes\n", r[6], r[6] * 128);
    }
    if (kind == DeviceKind::Mouse || kind == DeviceKind::WirelessMouse) {
        // A little-endian 16-bit value from bytes 14 and 15; for example, 0x32 then 0x00 gives 50.
        out << fmt::format("lowest resolution: {}\n", r[14] | (r[15] << 8));
    }
}

// A device the user cannot reach is named as such, never passed over as "no device".
void ReportProblems(std::ostream& err, const std::vector<OpenProblem>& problems) {
    // Several paths can yield the same message, so each distinct text is printed once, in the
    // order first seen.
    std::vector<std::string> said;
    for (const auto& problem : problems) {
        std::string text = OpenErrorText(problem.path, problem.error);
        if (std::find(said.begin(), said.end(), text) == said.end()) {
            PrintError(err, text);
            said.push_back(std::move(text));
        }
    }
}

// Only command-channel entries count toward the total in the message. For example, with two of
// them and device 5 asked for, it prints "no device 5: 2 supported devices found (0-1)". Open
// problems are printed only when no device matched.
std::optional<SupportedInterface> FindTarget(const CtlOptions& options, const CtlContext& context,
                                             std::ostream& err) {
    std::vector<OpenProblem> problems;
    const auto found = FindSupportedInterfaces(context.bus, context.simulated, &problems);
    int devices = 0;
    for (const auto& item : found) {
        if (item.role != ChannelRole::Command) {
            continue;
        }
        if (item.device == options.device) {
            return item;
        }
        ++devices;
    }
    ReportProblems(err, problems);
    if (devices == 0) {
        // Reported problems already explain an empty result, so "no supported device" is added
        // only when there are none.
        if (problems.empty()) {
            PrintError(err, context.simulated
                                ? "no supported device found"
                                : "no supported device found (try --virtual mouse for a simulated one)");
        }
    } else {
        PrintError(err, fmt::format("no device {}: {} supported device{} found (0-{})", options.device,
                                    devices, devices == 1 ? "" : "s", devices - 1));
    }
    return std::nullopt;
}

// Prints each supported interface, whatever its role, on one tab-separated line with usage page
// and usage in hex. Returns kExitDevice when any device could not be opened, even if others were
// listed.
int RunList(const CtlContext& context, std::ostream& out, std::ostream& err) {
    std::vector<OpenProblem> problems;
    const auto found = FindSupportedInterfaces(context.bus, context.simulated, &problems);
    if (found.empty() && problems.empty()) {
        PrintError(err, "no supported device found");
        return kExitDevice;
    }
    for (const auto& item : found) {
        out << fmt::format("{}\t{}\t{}\t{}\t{:04x}/{:04x}\n", item.device, item.path,
                           DeviceKindName(item.kind), ChannelRoleName(item.role), item.usagePage, item.usage);
    }
    ReportProblems(err, problems);
    return problems.empty() ? kExitOk : kExitDevice;
}

}  // namespace

int RunCommand(const CtlOptions& options, const CtlContext& context, std::ostream& out, std::ostream& err) {
    // Groups are checked first, so a group command takes precedence over the built-in names below.
    if (const CommandGroup* group = FindCommandGroup(options.command)) {
        return group->run(options, context, out, err);
    }
    if (options.command == "list") {
        return RunList(context, out, err);
    }

    // Every argument is checked before the device is even opened: a bad one sends nothing.
    uint32_t address = 0;
    uint32_t length = 0;
    std::vector<uint8_t> data;
    // These commands read both args[0] and args[1], so both must be present.
    if (options.command == "read-mem" || options.command == "write-mem") {
        // Any 32-bit address passes here; the memory-size check below narrows the range.
        auto a = ParseNumber(options.args[0], 0xFFFFFFFFu);
        if (!a) {
            PrintError(err,
                       fmt::format("bad address '{}': give a decimal or 0x-hex number", options.args[0]));
            return kExitUsage;
        }
        address = *a;
        if (options.command == "read-mem") {
            auto n = ParseNumber(options.args[1], 0xFFFFFFFFu);
            // A length of zero is refused along with unparsable text.
            if (!n || *n == 0) {
                PrintError(err, fmt::format("bad length '{}': give a decimal or 0x-hex number from 1",
                                            options.args[1]));
                return kExitUsage;
            }
            length = *n;
        } else {
            std::string error;
            auto bytes = ParseHexBytes(options.args[1], error);
            if (!bytes) {
                PrintError(err, error);
                return kExitUsage;
            }
            data = std::move(*bytes);
            length = static_cast<uint32_t>(data.size());
        }
        // The sum is taken in 64 bits, so it cannot wrap around and pass. In 32 bits, address
        // 0xFFFFFFFF with length 2 would wrap to 1.
        if (static_cast<uint64_t>(address) + length > CDeviceProtocol::kMemorySize) {
            PrintError(err,
                       fmt::format("address 0x{:x} + length {} is beyond the device memory (0x10000 bytes)",
                                   address, length));
            return kExitUsage;
        }
    }

    auto target = FindTarget(options, context, err);
    if (!target) {
        return kExitDevice;
    }
    CDeviceProtocol protocol(context.bus);
    // An open failure is explained from the channel's last open error.
    if (!protocol.OpenChannel(target->path)) {
        PrintError(err, OpenErrorText(target->path, protocol.Channel().LastOpenError()));
        return kExitDevice;
    }
    // Wireless mice get the longer reply timeout.
    protocol.SetLongTimeout(target->kind == DeviceKind::WirelessMouse);
    DeviceSession session(protocol, context.bus, target->path, err);

    // The record is read inside Begin/End. Vendor, product and release come from the opened
    // channel's HID attributes, not from the record.
    if (options.command == "info") {
        std::array<uint8_t, CDeviceProtocol::kDeviceInfoSize> info{};
        if (!session.InSequence(
                [&] { return session.Step("ReadDeviceInfo", protocol.ReadDeviceInfo(info)); })) {
            return kExitDevice;
        }
        const HidAttributes& attributes = protocol.Channel().Attributes();
        out << fmt::format("device {}: {} {}\n", target->device, DeviceKindName(target->kind), target->path);
        out << fmt::format("vendor 0x{:04x} product 0x{:04x} release 0x{:04x}\n", attributes.vendorId,
                           attributes.productId, attributes.versionNumber);
        PrintInfo(out, target->kind, info);
        return kExitOk;
    }
    if (options.command == "read-mem") {
        // Unlike info and write-mem, this read is not wrapped in Begin/End.
        std::vector<uint8_t> buffer(length);
        if (!session.Step("ReadMemory", protocol.ReadMemory(buffer, address))) {
            return kExitDevice;
        }
        HexDump(out, buffer, address);
        return kExitOk;
    }
    if (options.command == "write-mem") {
        if (!session.InSequence(
                [&] { return session.Step("WriteMemory", protocol.WriteMemory(data, address)); })) {
            return kExitDevice;
        }
        out << fmt::format("wrote {} byte{} at 0x{:04x}\n", data.size(), data.size() == 1 ? "" : "s",
                           address);
        return kExitOk;
    }
    // key-table
    int slots = 0;
    // For key-table, the slot count from the info record sets the block size at three bytes per
    // slot before the table is read. For example, 24 slots need 72 bytes and print rows 0 to 23.
    std::vector<uint8_t> table(CDeviceProtocol::kMaxBlockSize);
    const bool read = session.InSequence([&] {
        std::array<uint8_t, CDeviceProtocol::kDeviceInfoSize> info{};
        if (!session.Step("ReadDeviceInfo", protocol.ReadDeviceInfo(info))) {
            return false;
        }
        slots = info[5];
        // A refused size ends the body with its own message, and InSequence still sends End.
        if (!protocol.SetBlockSize(slots * 3)) {
            PrintError(err, fmt::format("the device reports {} key slots, more than a key table holds (170)",
                                        slots));
            return false;
        }
        return session.Step("ReadKeyTable", protocol.ReadKeyTable(table));
    });
    if (!read) {
        return kExitDevice;
    }
    // Only the first slots times three bytes of the table are printed, three per line.
    for (int slot = 0; slot < slots; ++slot) {
        out << fmt::format("{}\t{}\n", slot,
                           HexBytes(std::span(table).subspan(static_cast<size_t>(slot) * 3, 3)));
    }
    return kExitOk;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    // The environment variable's value, or null when it is unset, goes to the parser together with
    // the arguments.
    auto options = ParseCtlArgs(args, std::getenv("MOUSESORVEK_VIRTUAL_DEVICES"), error);
    if (!options) {
        PrintError(err, error);
        err << "run 'mousesorvekctl --help' for the commands\n";
        return kExitUsage;
    }
    if (options->help) {
        out << UsageText();
        return kExitOk;
    }
    CtlContext context;
    // A virtual bus is marked simulated, so FindTarget leaves out its hint about --virtual.
    if (options->virtualKinds) {
        std::vector<DeviceKind> kinds;
        if (!sim::ParseVirtualKinds(*options->virtualKinds, kinds, error)) {
            PrintError(err, error);
            return kExitUsage;
        }
        context.bus = sim::MakeVirtualBus(kinds);
        context.simulated = true;
    } else {
        context.bus = platform::MakeSystemHidBus();
        // A tree under MOUSESORVEK_HID_ROOT is the simulated one: its devices carry the test identities.
        const char* root = std::getenv("MOUSESORVEK_HID_ROOT");
        // An empty value counts the same as an unset one.
        context.simulated = root != nullptr && *root != '\0';
    }
    if (options->traceFile) {
        // An explicit trace file overrides any environment setting, and failing to open it is a
        // usage error before any command runs.
        if (!wiretrace::Open(*options->traceFile)) {
            PrintError(err, fmt::format("cannot open the trace file {}", *options->traceFile));
            return kExitUsage;
        }
    } else {
        wiretrace::ConfigureFromEnvironment();
    }
    const int code = RunCommand(*options, context, out, err);
    // The trace is closed on every path that reached RunCommand, whatever the result.
    wiretrace::Close();
    return code;
}

}  // namespace ctl
