/*
 * Finds the hidraw nodes under a root of sysfs and dev folders and turns each into a HidrawNode.
 * It climbs from the class entry through the HID device, the USB interface and the USB device
 * folders, reads small attribute files and the report descriptor, and parses the descriptor into
 * top-level collections. Enumeration visits the class entries in numeric order and skips, with a
 * diagnostic, any node that fails a check, so one odd device does not hide the others. Interface
 * paths join the dev node with vid, pid and, where needed, interface and collection suffixes, and
 * ParseHidrawInterfacePath maps such a path back to a node and a collection.
 */
#include "platform/linux/HidrawSysfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "device/HidDescriptor.h"
#include "device/HidPath.h"
#include "platform/Diagnostics.h"
#include "platform/linux/UniqueFd.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// sysfs attribute files are small; anything longer is not what the kernel writes.
constexpr size_t kMaxAttributeSize = 256;

// Reads at most `limit` bytes; nullopt when the file cannot be read or is longer than `limit`.
std::optional<std::string> ReadSmallFile(const fs::path& path, size_t limit) {
    // O_NONBLOCK keeps the open and the reads from hanging on a FIFO or a similar non-plain file
    // in a simulated tree.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid()) {
        return std::nullopt;
    }
    std::string data;
    char chunk[1024];
    // Reads until end of file but gives up as soon as the total passes `limit`. With limit 256, a
    // 300-byte file fails after its first 1024-byte read, while a file of exactly 256 bytes is
    // accepted.
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(chunk, static_cast<size_t>(n));
        if (data.size() > limit) {
            return std::nullopt;
        }
    }
    return data;
}

std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The whole (trimmed) text as a number of that base, at most `max`.
std::optional<unsigned long> ParseWhole(std::string_view text, int base, unsigned long max) {
    text = Trim(text);
    // The 16-character cap only bounds the copy; no attribute read here needs more.
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    // errno is cleared so that ERANGE is seen. strtoul accepts a sign and would wrap "-1" around,
    // so signs are refused explicitly, and the end check refuses trailing text. For example,
    // "1a2b\n" in base 16 gives 6699.
    const unsigned long value = std::strtoul(copy.c_str(), &end, base);
    if (errno != 0 || end != copy.c_str() + copy.size() || copy.front() == '-' || copy.front() == '+' ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned long> ReadNumber(const fs::path& path, int base, unsigned long max) {
    const auto text = ReadSmallFile(path, kMaxAttributeSize);
    return text ? ParseWhole(*text, base, max) : std::nullopt;
}

// The bus type of HID_ID=BBBB:VVVVVVVV:PPPPPPPP in a HID device's uevent.
std::optional<unsigned long> ReadHidBusType(const fs::path& uevent) {
    // uevent holds several KEY=value lines, so it gets a larger limit than a single attribute.
    const auto text = ReadSmallFile(uevent, 4096);
    if (!text) {
        return std::nullopt;
    }
    std::string_view rest(*text);
    while (!rest.empty()) {
        // A last line without a newline ends at the text's end.
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        constexpr std::string_view kKey = "HID_ID=";
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        const std::string_view value = line.substr(kKey.size());
        const size_t colon = value.find(':');
        // The first HID_ID line decides; a malformed one gives nullopt without looking further.
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        // Only the bus field is parsed: "HID_ID=0003:00001A2B:00005678" gives 3.
        return ParseWhole(value.substr(0, colon), 16, 0xFFFF);
    }
    return std::nullopt;
}

// "hidraw12" -> 12
std::optional<unsigned> NodeNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "hidraw";
    // "hidraw" with no digits is refused. At most 9 digits are allowed, so the number cannot
    // overflow unsigned (999999999 is below 2^32).
    if (name.substr(0, kPrefix.size()) != kPrefix || name.size() == kPrefix.size() ||
        name.size() > kPrefix.size() + 9) {
        return std::nullopt;
    }
    unsigned number = 0;
    for (const char c : name.substr(kPrefix.size())) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number;
}

std::string Normalised(std::string_view dir) {
    std::string text(dir);
    // An empty string or a lone "/" means the real system, which HidrawRootAt maps to /sys and
    // /dev.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    if (text.empty() || text == "/") {
        return {};
    }
    std::error_code ec;
    // Made absolute and normalised, so paths built from the root match ParseHidrawInterfacePath's
    // text prefix test. If the current directory cannot be had, the text is kept as given.
    fs::path absolute = fs::absolute(fs::path(text), ec);
    return ec ? text : absolute.lexically_normal().string();
}

}  // namespace

HidrawRoot HidrawRootAt(std::string_view dir) {
    const std::string base = Normalised(dir);
    if (base.empty()) {
        return HidrawRoot{"/sys", "/dev"};
    }
    return HidrawRoot{base + "/sys", base + "/dev"};
}

HidrawRoot HidrawRootFromEnvironment() {
    const char* dir = std::getenv("MOUSESORVEK_HID_ROOT");
    return HidrawRootAt(dir != nullptr ? dir : "");
}

bool ReadHidrawNode(const HidrawRoot& root, const std::string& name, HidrawNode& node, std::string& error) {
    // `node` is written only after every check has passed, so a failure leaves it as it was.
    const auto number = NodeNumber(name);
    if (!number) {
        error = "not a hidraw node name";
        return false;
    }
    std::error_code ec;
    // class/hidraw/hidrawN -> .../<usb device>/<usb interface>/<hid device>/hidraw/hidrawN
    const fs::path classEntry = fs::path(root.sys) / "class" / "hidraw" / name;
    // canonical follows the class symlink to the real device folder; a dangling link fails here.
    const fs::path nodeDir = fs::canonical(classEntry, ec);
    if (ec) {
        error = fmt::format("cannot resolve {}: {}", classEntry.string(), ec.message());
        return false;
    }
    // nodeDir ends in .../hidraw/hidrawN, so two parent_path steps reach the HID device folder.
    if (nodeDir.parent_path().filename() != "hidraw") {
        error = fmt::format("{} is not in a HID device's hidraw folder", nodeDir.string());
        return false;
    }
    const fs::path hidDir = nodeDir.parent_path().parent_path();
    const auto busType = ReadHidBusType(hidDir / "uevent");
    if (!busType) {
        error = fmt::format("no readable HID_ID in {}", (hidDir / "uevent").string());
        return false;
    }
    constexpr unsigned long kBusUsb = 3;
    // Any other bus type is refused, because the folders above are read as a USB interface and a
    // USB device.
    if (*busType != kBusUsb) {
        error = fmt::format("not a USB device (bus type {:04x})", *busType);
        return false;
    }
    const fs::path interfaceDir = hidDir.parent_path();
    const fs::path usbDir = interfaceDir.parent_path();
    // bInterfaceNumber is parsed as hex and bNumInterfaces as decimal, which is how sysfs writes
    // these attributes.
    const auto interfaceNumber = ReadNumber(interfaceDir / "bInterfaceNumber", 16, 0xFF);
    if (!interfaceNumber) {
        error = "no USB interface above the HID device (bInterfaceNumber missing or malformed)";
        return false;
    }
    const auto vendorId = ReadNumber(usbDir / "idVendor", 16, 0xFFFF);
    const auto productId = ReadNumber(usbDir / "idProduct", 16, 0xFFFF);
    const auto release = ReadNumber(usbDir / "bcdDevice", 16, 0xFFFF);
    const auto interfaceCount = ReadNumber(usbDir / "bNumInterfaces", 10, 0xFF);
    if (!vendorId || !productId || !release || !interfaceCount) {
        error = fmt::format("USB device attributes missing or malformed in {}", usbDir.string());
        return false;
    }
    const auto descriptor = ReadSmallFile(hidDir / "report_descriptor", kHidMaxDescriptorSize);
    // An empty descriptor is refused along with a missing or oversized one.
    if (!descriptor || descriptor->empty()) {
        error = "report descriptor missing, empty or longer than 4096 bytes";
        return false;
    }
    std::vector<HidCollectionDescription> collections;
    std::string parseError;
    const auto* bytes = reinterpret_cast<const uint8_t*>(descriptor->data());
    if (!ParseReportDescriptor(std::span(bytes, descriptor->size()), collections, parseError)) {
        error = fmt::format("report descriptor rejected: {}", parseError);
        return false;
    }
    // A descriptor that parses but yields no collection would give the node no interface path.
    if (collections.empty()) {
        error = "report descriptor has no top-level collection";
        return false;
    }
    node.name = name;
    node.number = *number;
    node.vendorId = static_cast<uint16_t>(*vendorId);
    node.productId = static_cast<uint16_t>(*productId);
    node.release = static_cast<uint16_t>(*release);
    node.interfaceNumber = static_cast<uint8_t>(*interfaceNumber);
    node.interfaceCount = static_cast<unsigned>(*interfaceCount);
    node.collections = std::move(collections);
    return true;
}

bool EnumerateHidrawNodes(const HidrawRoot& root, std::vector<HidrawNode>& nodes) {
    nodes.clear();
    const fs::path classDir = fs::path(root.sys) / "class" / "hidraw";
    std::error_code ec;
    fs::directory_iterator it(classDir, ec);
    if (ec) {
        // Without the hidraw class there are no nodes; any other failure is one.
        return ec == std::errc::no_such_file_or_directory;
    }
    std::vector<std::pair<unsigned, std::string>> names;
    // increment(ec) reports a mid-listing error without throwing. Entries that are not named
    // hidrawN are ignored.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            return false;
        }
        const std::string name = it->path().filename().string();
        if (const auto number = NodeNumber(name)) {
            names.emplace_back(*number, name);
        }
    }
    // The pairs compare by number first, so hidraw10 comes after hidraw9, not after hidraw1.
    std::sort(names.begin(), names.end());
    for (const auto& [number, name] : names) {
        HidrawNode node;
        std::string error;
        if (!ReadHidrawNode(root, name, node, error)) {
            if (diag::Enabled()) {
                diag::Write(fmt::format("hidraw: {} skipped: {}", name, error));
            }
            continue;
        }
        nodes.push_back(std::move(node));
    }
    return true;
}

std::string MakeHidrawInterfacePath(const HidrawRoot& root, const HidrawNode& node, size_t collectionIndex) {
    // Suffixes appear only when there is more than one interface or collection, and collections
    // count from 1. For example, hidraw3 with vid 1a2b, pid 5678, interface 1 of 2 and collection
    // index 0 of 2 gives "/dev/hidraw3#vid_1a2b&pid_5678&mi_01&col01".
    std::string path =
        fmt::format("{}/{}#vid_{:04x}&pid_{:04x}", root.dev, node.name, node.vendorId, node.productId);
    if (node.interfaceCount > 1) {
        path += fmt::format("&mi_{:02x}", node.interfaceNumber);
    }
    if (node.collections.size() > 1) {
        path += fmt::format("&col{:02x}", collectionIndex + 1);
    }
    return path;
}

std::optional<HidrawPathParts> ParseHidrawInterfacePath(const HidrawRoot& root, std::string_view path) {
    // Without a '#', the whole text is the node path and the collection is index 0, the first.
    const size_t hash = path.find('#');
    const std::string_view nodePath = path.substr(0, hash);
    const std::string prefix = root.dev + "/";
    // The prefix test ties the path to this root, so a path under another root's dev folder is
    // refused.
    if (nodePath.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    const std::string_view name = nodePath.substr(prefix.size());
    if (!NodeNumber(name)) {
        return std::nullopt;
    }
    HidrawPathParts parts;
    parts.nodePath = std::string(nodePath);
    parts.nodeName = std::string(name);
    // The part from '#' onward goes to ParseCollection.
    parts.collection = hash == std::string_view::npos ? 0 : ParseCollection(path.substr(hash));
    return parts;
}

}  // namespace platform
