#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/DeviceSpec.h"

// How a simulated device shows on a HID bus, shared by the in-process bus and the fake hidraw tree so
// a device gives the same paths and takes the same writes either way. Both number the hidraw-like nodes
// the same: one per HID interface, from 0, in the order the devices are attached and their interfaces
// are listed.
namespace sim {

// The part of an interface path after the node: "#vid_0c45&pid_7643&mi_01&col04" ("&mi_" only when the
// USB device has more than one interface, "&col" only when the interface has more than one top-level
// collection).
std::string InterfacePathMarkers(const DeviceSpec& spec, uint8_t interfaceNumber, size_t collectionIndex,
                                 size_t collectionCount);

// The full length of the output report a write to `interface` names (by its first byte when the
// collection uses report ids), or nullopt when the interface has no such report or the write is longer
// than it. A shorter write is zero-filled to that length, as the device would read it.
std::optional<size_t> OutputReportLength(const SimInterface& interface, std::span<const uint8_t> report);

}  // namespace sim
