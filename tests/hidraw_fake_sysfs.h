/*
 * Builds a throwaway tree of ordinary files shaped like the kernel's sysfs hidraw layout, plus
 * empty dev/hidrawN files. Collection and Join assemble report descriptor bytes, and FakeSysfs
 * wipes and recreates its root on construction and removes it on destruction. AddUsbNode writes
 * the USB device and interface attributes, then hands off to AddHidDevice, which writes the HID
 * folder, its hidraw child, the class symlink and the dev file. TempRoot names a per-process
 * folder for such a root.
 */
#pragma once

// A sysfs and /dev tree of plain files laid out as the kernel lays them out, for the hidraw backend's
// enumeration and open checks without FUSE or hardware.

#include <fmt/format.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hidrawtest {

namespace fs = std::filesystem;

// One top-level collection: `inBytes`/`outBytes` data bytes behind report id `reportId` (0: none).
inline std::vector<uint8_t> Collection(uint16_t page, uint16_t usage, uint8_t reportId, uint8_t inBytes,
                                       uint8_t outBytes) {
    // Usage Page and Usage are emitted as two-byte little-endian items, followed by an Application
    // collection; for example, Collection(0x0001, 0x02, 0, 4, 0) comes to 8 + 7 + 6 + 1 = 22
    // bytes.
    std::vector<uint8_t> d = {0x06,
                              static_cast<uint8_t>(page),
                              static_cast<uint8_t>(page >> 8),
                              0x0A,
                              static_cast<uint8_t>(usage),
                              static_cast<uint8_t>(usage >> 8),
                              0xA1,
                              0x01};
    // With reportId 0 the descriptor carries no Report ID item, so its reports have no id prefix.
    if (reportId != 0) {
        d.insert(d.end(), {0x85, reportId});
    }
    // Logical range 0..255 with 8-bit fields, so each counted field is one data byte.
    d.insert(d.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
    if (inBytes != 0) {
        // Report Count is a single byte, so each direction holds at most 255 data bytes; a count
        // of 0 leaves out the Input item entirely.
        d.insert(d.end(), {0x95, inBytes, 0x09, 0x01, 0x81, 0x02});
    }
    if (outBytes != 0) {
        d.insert(d.end(), {0x95, outBytes, 0x09, 0x02, 0x91, 0x02});
    }
    d.push_back(0xC0);
    return d;
}

inline std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The configuration interface of the mouse: keyboard, system control, notifications, commands.
inline std::vector<uint8_t> MouseInterface1() {
    // The command collection carries 63 data bytes each way, which together with report id 4 makes
    // 64-byte reports.
    return Join({Collection(0x0001, 0x06, 1, 8, 1), Collection(0x0001, 0x80, 2, 1, 0),
                 Collection(0x000C, 0x01, 3, 2, 0), Collection(0xFF1C, 0x92, 4, 63, 63)});
}

inline std::vector<uint8_t> BootMouse() {
    return Collection(0x0001, 0x02, 0, 4, 0);
}

struct UsbDevice {
    std::string port;  // "1-3": the folder under usb1
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0;
    unsigned interfaceCount = 1;
};

class FakeSysfs {
  public:
    explicit FakeSysfs(fs::path root) : root_(std::move(root)) {
        // Leftovers from an earlier run at the same root would otherwise show up in enumeration.
        fs::remove_all(root_);
        fs::create_directories(root_ / "sys/class/hidraw");
        fs::create_directories(root_ / "dev");
        // Sets 0755 on the root folder.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    ~FakeSysfs() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path UsbDir(const UsbDevice& device) const { return root_ / "sys/devices/fake/usb1" / device.port; }

    // hidrawN on interface `interfaceNumber` of `device`; returns the HID device folder.
    fs::path AddUsbNode(unsigned n, const UsbDevice& device, uint8_t interfaceNumber,
                        const std::vector<uint8_t>& descriptor, unsigned busType = 3) {
        const fs::path usb = UsbDir(device);
        fs::create_directories(usb);
        // Attributes are written as lowercase four-digit hex with a newline; for example, vendor
        // 0x0C45 becomes "0c45\n". bNumInterfaces is padded to width 2, so 1 becomes " 1\n".
        Write(usb / "idVendor", fmt::format("{:04x}\n", device.vendorId));
        Write(usb / "idProduct", fmt::format("{:04x}\n", device.productId));
        Write(usb / "bcdDevice", fmt::format("{:04x}\n", device.release));
        Write(usb / "bNumInterfaces", fmt::format("{:2d}\n", device.interfaceCount));
        // For port "1-3" and interface 1 the folder is "1-3:1.1".
        const fs::path interface = usb / fmt::format("{}:1.{}", device.port, interfaceNumber);
        fs::create_directories(interface);
        Write(interface / "bInterfaceNumber", fmt::format("{:02x}\n", interfaceNumber));
        return AddHidDevice(n, interface, busType, device.vendorId, device.productId, descriptor);
    }

    // hidrawN of a HID device that hangs directly below `parent` (relative to sys/devices).
    fs::path AddHidDevice(unsigned n, const fs::path& parent, unsigned busType, uint16_t vendorId,
                          uint16_t productId, const std::vector<uint8_t>& descriptor) {
        // A relative parent is resolved under sys/devices.
        const fs::path above = parent.is_absolute() ? parent : root_ / "sys/devices" / parent;
        // For n 0, bus 3 and 0C45:7643, the folder is "0003:0C45:7643.0001": the instance is n + 1
        // in uppercase hex.
        const fs::path hid =
            above / fmt::format("{:04X}:{:04X}:{:04X}.{:04X}", busType, vendorId, productId, n + 1);
        fs::create_directories(hid / "hidraw" / fmt::format("hidraw{}", n));
        Write(hid / "uevent", fmt::format("DRIVER=hid-generic\nHID_ID={:04X}:{:08X}:{:08X}\nHID_NAME=Fake\n",
                                          busType, vendorId, productId));
        Write(hid / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
        const fs::path nodeDir = hid / "hidraw" / fmt::format("hidraw{}", n);
        // The minor number equals n.
        Write(nodeDir / "dev", fmt::format("247:{}\n", n));
        Write(nodeDir / "uevent", fmt::format("MAJOR=247\nMINOR={}\nDEVNAME=hidraw{}\n", n, n));
        // The target is made relative to sys/class/hidraw, so the link resolves inside the root.
        // Reusing an n throws, because the link already exists.
        Link(n, fs::relative(nodeDir, root_ / "sys/class/hidraw"));
        // An empty regular file: enough for path and open checks, but it serves no reports.
        Write(root_ / "dev" / fmt::format("hidraw{}", n), "");
        return hid;
    }

    void Link(unsigned n, const fs::path& target) const {
        fs::create_symlink(target, root_ / "sys/class/hidraw" / fmt::format("hidraw{}", n));
    }

    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

  private:
    fs::path root_;
};

// The process id keeps concurrent test processes from sharing a root.
inline fs::path TempRoot(const std::string& tag) {
    return fs::temp_directory_path() / fmt::format("ms_hidraw_{}_{}", tag, ::getpid());
}

}  // namespace hidrawtest
