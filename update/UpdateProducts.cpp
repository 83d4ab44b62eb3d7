/*
 * Holds the fixed table of products checked with the update service, maps device kinds to its rows
 * and builds the key each row is asked about. The application row's version text comes from the
 * build-time version number.
 */
#include "update/UpdateProducts.h"

namespace update {
namespace {

#ifndef MOUSESORVEK_VERSION_NUMBER
#error "the build passes the program version as MOUSESORVEK_VERSION_NUMBER"
#endif

// Zero-pads to four decimal digits: 101 gives 0101, so the application row reads V0101.
std::string FourDigits(int value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    return digits;
}

}  // namespace

const std::array<UpdateProductRow, kUpdateProductCount>& UpdateProductTable() {
    // The firmware codes and product names are the catalogue names an update service for these devices
    // uses; they are written down here and nowhere else.
    static const std::array<UpdateProductRow, kUpdateProductCount> table = {
        UpdateProductRow{1, 1, 0, "VARDO", "M7643", "VM1", "VM1 Mouse", "V0100"},
        UpdateProductRow{2, 1, 0, "VARDO", "K126", "VK1", "VK1 Keyboard", "V0100"},
        UpdateProductRow{2, 1, 0, "VARDO", "P015", "VP1", "VP1 Mouse Pad", "V0100"},
        UpdateProductRow{0, 1, 0, "VARDO", "ALL", "MouseSorvek", "AP",
                         "V" + FourDigits(MOUSESORVEK_VERSION_NUMBER)},
    };
    return table;
}

int UpdateRowOfDeviceKind(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Mouse:
        case DeviceKind::WirelessMouse:
            return 0;
        case DeviceKind::Keyboard:
            return 1;
        case DeviceKind::MousePad:
            return 2;
        default:
            return -1;
    }
}

std::string BuildAppKey(const UpdateProductRow& row) {
    // A row whose installed version is unknown is sent as NULL rather than with a key.
    if (row.currentVersion == 0) {
        return "NULL";
    }
    // For the keyboard row, once its version is filled in, the key is its brand, then _2_, its
    // firmware code, _, its product name and _1.
    return row.brand + "_" + std::to_string(row.productType) + "_" + row.firmwareCode + "_" +
           row.productName + "_" + std::to_string(row.productNumber);
}

int GetInstalledVersion() {
    return MOUSESORVEK_VERSION_NUMBER;
}

}  // namespace update
