/*
 * Writes and removes a fake sysfs tree of plain files, folders and relative symlinks under one
 * root. Prepare comes first: it clears an existing root only when the root holds the marker file,
 * and refuses any other existing path. Build then records the node layout and writes one USB
 * device folder per device and one interface, HID and hidraw folder per node, stopping at the
 * first failure with a message in error. RemoveDevice uses the recorded layout to drop one
 * device's entries, and one mutex serializes Build and both removals.
 */
#include "tools/fakehid/SysfsTree.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>

namespace fakehid {
namespace {

namespace fs = std::filesystem;

// Tells our own leftovers from a folder someone else keeps under the same name.
constexpr const char* kMarkerName = ".mousesorvek-fakehid";
constexpr unsigned kHidrawMajor = 243;
constexpr unsigned kBusUsb = 3;

// Truncates or creates the file. Checking the stream after close catches a failed open as well as
// a failed write, because a stream that never opened stays failed through write and close.
bool WriteFile(const fs::path& path, std::string_view contents, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    file.close();
    if (!file) {
        error = fmt::format("cannot write {}", path.string());
        return false;
    }
    return true;
}

// Creates missing parents too; a folder that already exists is not an error.
bool MakeDirs(const fs::path& path, std::string& error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        error = fmt::format("cannot create {}: {}", path.string(), ec.message());
        return false;
    }
    return true;
}

// An entry already at link makes this fail, so the tree can be built only once after Prepare.
bool MakeLink(const fs::path& target, const fs::path& link, std::string& error) {
    std::error_code ec;
    fs::create_directory_symlink(target, link, ec);
    if (ec) {
        error = fmt::format("cannot link {}: {}", link.string(), ec.message());
        return false;
    }
    return true;
}

// The kernel names a HID device by bus, vendor, product and a sequence number, in upper-case hex.
std::string HidDeviceName(const HidAttributes& attributes, unsigned node) {
    // Example: vendor 0x1234, product 0xABCD and node 0 give 0003:1234:ABCD.0001, because the
    // sequence number is the node number plus one.
    return fmt::format("{:04X}:{:04X}:{:04X}.{:04X}", kBusUsb, attributes.vendorId, attributes.productId,
                       node + 1);
}

// Port 2 with interface number 1 gives 1-2:1.1.
std::string InterfaceName(unsigned usbPort, uint8_t interfaceNumber) {
    return fmt::format("1-{}:1.{}", usbPort, interfaceNumber);
}

}  // namespace

SysfsTree::SysfsTree(fs::path sysDir) : sys_(std::move(sysDir)) {}

fs::path SysfsTree::UsbDeviceDir(unsigned usbPort) const {
    return sys_ / "devices" / "fake" / "usb1" / fmt::format("1-{}", usbPort);
}

bool SysfsTree::Prepare(std::string& error) {
    std::error_code ec;
    const auto status = fs::symlink_status(sys_, ec);
    // Only an absent root gets past this check, and its status then counts as not existing.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        error = fmt::format("cannot look at {}: {}", sys_.string(), ec.message());
        return false;
    }
    if (!fs::exists(status)) {
        return true;
    }
    // symlink_status does not follow links, so a symlink at the root is refused rather than
    // cleared through.
    if (!fs::is_directory(status) || !fs::exists(sys_ / kMarkerName)) {
        error = fmt::format("{} exists and was not made by mousesorvek-fakehid: choose another DIR",
                            sys_.string());
        return false;
    }
    fs::remove_all(sys_, ec);
    if (ec) {
        error =
            fmt::format("cannot remove the tree a previous run left in {}: {}", sys_.string(), ec.message());
        return false;
    }
    return true;
}

bool SysfsTree::Build(const std::vector<std::shared_ptr<sim::Firmware>>& devices,
                      const std::vector<NodeLayout>& nodes, std::string& error) {
    std::lock_guard lock(mutex_);
    // Kept so that RemoveDevice can later find a device's class links.
    nodes_ = nodes;
    const fs::path classDir = sys_ / "class" / "hidraw";
    if (!MakeDirs(classDir, error) ||
        !WriteFile(sys_ / kMarkerName, "made by mousesorvek-fakehid\n", error)) {
        return false;
    }
    for (size_t device = 0; device < devices.size(); ++device) {
        const sim::DeviceSpec& spec = devices[device]->Spec();
        // Device i sits on port i+1, which matches the usbPort that LayOutNodes gives that
        // device's nodes.
        const fs::path usb = UsbDeviceDir(static_cast<unsigned>(device + 1));
        // As the kernel writes them: four hex digits, and the interface count as "%2d".
        if (!MakeDirs(usb, error) ||
            !WriteFile(usb / "idVendor", fmt::format("{:04x}\n", spec.attributes.vendorId), error) ||
            !WriteFile(usb / "idProduct", fmt::format("{:04x}\n", spec.attributes.productId), error) ||
            !WriteFile(usb / "bcdDevice", fmt::format("{:04x}\n", spec.attributes.versionNumber), error) ||
            !WriteFile(usb / "bNumInterfaces", fmt::format("{:2d}\n", spec.usbInterfaceCount), error)) {
            return false;
        }
    }
    for (const NodeLayout& node : nodes) {
        const sim::DeviceSpec& spec = devices[node.device]->Spec();
        // The interface's own number, not its index, names the interface folder and fills the
        // uevent fields.
        const uint8_t interfaceNumber = spec.interfaces[node.interfaceIndex].number;
        const fs::path interfaceDir =
            UsbDeviceDir(node.usbPort) / InterfaceName(node.usbPort, interfaceNumber);
        const std::string hidName = HidDeviceName(spec.attributes, node.number);
        const fs::path hidDir = interfaceDir / hidName;
        const std::string nodeName = fmt::format("hidraw{}", node.number);
        const fs::path hidrawDir = hidDir / "hidraw" / nodeName;
        const std::string uevent = fmt::format(
            "DRIVER=hid-generic\nHID_ID={:04X}:{:08X}:{:08X}\nHID_NAME=MouseSorvek simulated {}\n"
            "HID_PHYS=usb-fake-{}/input{}\nHID_UNIQ=\nMODALIAS=hid:b{:04X}g0001v{:08X}p{:08X}\n",
            kBusUsb, spec.attributes.vendorId, spec.attributes.productId, DeviceKindName(spec.kind),
            node.usbPort, interfaceNumber, kBusUsb, spec.attributes.vendorId, spec.attributes.productId);
        // The descriptor bytes are written unchanged, as binary content.
        const std::string descriptor(node.descriptor.begin(), node.descriptor.end());
        // The device link climbs from hidrawN through hidraw and the HID folder to the interface
        // folder, then goes back down into hidName, so it lands on the HID folder. The class link
        // climbs from class/hidraw to the root and then follows the same path relative to the
        // root.
        if (!MakeDirs(hidrawDir, error) ||
            !WriteFile(interfaceDir / "bInterfaceNumber", fmt::format("{:02x}\n", interfaceNumber), error) ||
            !WriteFile(interfaceDir / "bInterfaceClass", "03\n", error) ||
            !WriteFile(hidDir / "uevent", uevent, error) ||
            !WriteFile(hidDir / "report_descriptor", descriptor, error) ||
            !WriteFile(hidrawDir / "dev", fmt::format("{}:{}\n", kHidrawMajor, node.number), error) ||
            !WriteFile(hidrawDir / "uevent",
                       fmt::format("MAJOR={}\nMINOR={}\nDEVNAME={}\n", kHidrawMajor, node.number, nodeName),
                       error) ||
            !MakeLink(fs::path("../../..") / hidName, hidrawDir / "device", error) ||
            // Relative, so it resolves inside DIR wherever DIR is.
            !MakeLink(fs::path("../..") / hidrawDir.lexically_relative(sys_), classDir / nodeName, error)) {
            return false;
        }
    }
    return true;
}

// The class links go first, then the whole USB device folder with every interface, HID and hidraw
// folder inside it; errors are ignored. Before Build the layout is empty, so only the folder
// removal is tried.
void SysfsTree::RemoveDevice(size_t device) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    for (const NodeLayout& node : nodes_) {
        if (node.device == device) {
            fs::remove(sys_ / "class" / "hidraw" / fmt::format("hidraw{}", node.number), ec);
        }
    }
    fs::remove_all(UsbDeviceDir(static_cast<unsigned>(device + 1)), ec);
}

// Removes the whole root, marker included, so a later Prepare finds nothing there to check; errors
// are ignored.
void SysfsTree::RemoveAll() {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    fs::remove_all(sys_, ec);
}

}  // namespace fakehid
