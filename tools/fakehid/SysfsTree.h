#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/Firmware.h"
#include "tools/fakehid/NodeLayout.h"

namespace fakehid {

// The fake sysfs under DIR/sys, laid out as the kernel lays out USB HID devices, so the hidraw backend
// reads it unchanged:
//   class/hidraw/hidrawN -> ../../devices/fake/usb1/1-P/1-P:1.I/0003:VVVV:PPPP.NNNN/hidraw/hidrawN
// with the USB device's attributes in 1-P, the interface's in 1-P:1.I and the HID device's uevent and
// report_descriptor in 0003:VVVV:PPPP.NNNN.
class SysfsTree {
  public:
    explicit SysfsTree(std::filesystem::path sysDir);

    // Clears a tree a previous run left behind; false (and `error`) when DIR/sys exists but is not ours.
    bool Prepare(std::string& error);
    bool Build(const std::vector<std::shared_ptr<sim::Firmware>>& devices,
               const std::vector<NodeLayout>& nodes, std::string& error);
    // A device's entries go as they do on an unplug. Safe from any thread.
    void RemoveDevice(size_t device);
    void RemoveAll();

  private:
    std::filesystem::path UsbDeviceDir(unsigned usbPort) const;

    const std::filesystem::path sys_;
    std::mutex mutex_;
    std::vector<NodeLayout> nodes_;
};

}  // namespace fakehid
