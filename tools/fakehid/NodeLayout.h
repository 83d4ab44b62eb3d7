#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/Firmware.h"

namespace fakehid {

// One hidraw node: one HID interface of a simulated device. Numbered as the in-process bus numbers its
// nodes, so a device has the same path markers either way.
struct NodeLayout {
    unsigned number = 0;        // hidrawN
    size_t device = 0;          // index among the served devices
    unsigned usbPort = 0;       // the USB device is "1-<port>"
    size_t interfaceIndex = 0;  // in the device spec's interfaces
    std::vector<uint8_t> descriptor;
};

std::vector<NodeLayout> LayOutNodes(const std::vector<std::shared_ptr<sim::Firmware>>& devices);

}  // namespace fakehid
