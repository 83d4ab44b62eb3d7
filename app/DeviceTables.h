#pragma once

#include <array>
#include <cstdint>

namespace app {

// One device kind that gets an entry in the device list. The row numbers and the power hint are kept
// as the product defines them; the window does not read them.
struct DeviceOptionRow {
    const char* optionLayout;
    const char* groupName;
    const char* powerTabName;
    const char* kindName;  // the entry's name label and the device's folder
    int rowNumber;
    int rowNumberAgain;
    int powerHint;
    int modelIndex;  // into the per-model arrays of the shared light name files
    uint16_t vendorId;
    uint16_t productId;
    int kind;     // DeviceKind of the command slot, and the entry's icon kind
    int variant;  // role of the command slot, and the entry's icon variant
};

// The page of a device kind, in the same order as the option rows.
struct DeviceLayoutRow {
    int lightCount;
    int keyCount;
    int powerParameter;
    int previewIndex;  // single-light preview; -1 none
    const char* layoutFile;
    const char* lightConfigName;
};

inline constexpr const char* kOptionLayout = "XML\\CustomControlXML\\DeviceOption.xml";
inline constexpr const char* kPowerPanelLayout = "XML\\CustomControlXML\\MpDevicePower.xml";

inline constexpr std::array<DeviceOptionRow, 4> kDeviceOptionTable = {{
    {kOptionLayout, "tab_header_device", "device_power_switch", "mouse", 0, 0, 0, 1, 0x0C45, 0x7643, 2, 0},
    {kOptionLayout, "tab_header_device", "device_power_switch", "keyboard", 1, 1, -1, 0, 0, 0, 1, 0},
    {kOptionLayout, "tab_header_device", "device_power_switch", "MousePad", 2, 2, 1, 2, 0, 0, 3, 0},
    {kOptionLayout, "tab_header_device", "device_power_switch", "HD", 3, 3, -1, 3, 0, 0, 7, 0},
}};

inline constexpr std::array<DeviceLayoutRow, 4> kDeviceLayoutTable = {{
    {7, 8, 0, -1, "XML\\DeviceXml\\mousedevice.xml", "vardo_light"},
    {126, 126, 0, -1, "XML\\DeviceXml\\keyboarddevice.xml", "vardo_light"},
    {15, 0, 0, -1, "XML\\DeviceXml\\mousepaddevice.xml", "vardo_light"},
    {13, 0, 0, -1, "XML\\DeviceXml\\de6533device.xml", "vardo_light"},
}};

}  // namespace app
