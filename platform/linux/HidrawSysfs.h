#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/HidReportModel.h"

namespace platform {

// Where sysfs and the hidraw nodes live: /sys and /dev, or DIR/sys and DIR/dev when
// MOUSESORVEK_HID_ROOT=DIR points at a simulated tree.
struct HidrawRoot {
    std::string sys;  // without a trailing '/'
    std::string dev;

    bool IsSystem() const { return dev == "/dev"; }
};

HidrawRoot HidrawRootAt(std::string_view dir);  // "" gives the system's
HidrawRoot HidrawRootFromEnvironment();         // reads MOUSESORVEK_HID_ROOT when called

// One hidraw node of a USB HID interface, as sysfs describes it (read without opening the node, which
// the user may not be allowed to do).
struct HidrawNode {
    std::string name;  // "hidraw3"
    unsigned number = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0;  // bcdDevice
    uint8_t interfaceNumber = 0;
    unsigned interfaceCount = 0;  // bNumInterfaces of the USB device
    std::vector<HidCollectionDescription> collections;
};

// The sysfs facts of node `name` ("hidraw3"), descriptor included. False with a one-line reason when the
// node is not a USB HID interface or an entry is missing or malformed.
bool ReadHidrawNode(const HidrawRoot& root, const std::string& name, HidrawNode& node, std::string& error);

// Every USB hidraw node in number order. A node that cannot be read is left out with a diagnostics line;
// false only when the hidraw class folder exists but cannot be listed (no folder: no nodes).
bool EnumerateHidrawNodes(const HidrawRoot& root, std::vector<HidrawNode>& nodes);

// "<dev>/hidrawN#vid_vvvv&pid_pppp&mi_II&colCC": "&mi_" only when the USB device has more than one
// interface, "&col" (1-based) only when the interface has more than one top-level collection.
std::string MakeHidrawInterfacePath(const HidrawRoot& root, const HidrawNode& node, size_t collectionIndex);

struct HidrawPathParts {
    std::string nodePath;     // "<dev>/hidrawN"
    std::string nodeName;     // "hidrawN"
    unsigned collection = 0;  // the "&col" value; 0 when the path has none
};

// The longest interface path the transport takes: 260 UTF-16 units with the terminator.
inline constexpr size_t kHidrawMaxPathUnits = 259;

// Splits an interface path at '#'. Only nodes named hidraw<digits> directly in the root's dev folder are
// accepted, so a path can never make the bus open some other file.
std::optional<HidrawPathParts> ParseHidrawInterfacePath(const HidrawRoot& root, std::string_view path);

}  // namespace platform
