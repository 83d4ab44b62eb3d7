#pragma once

#include <array>
#include <string>

#include "device/DeviceIdentity.h"

namespace update {

// One product the update service knows: three device rows, then the application itself.
struct UpdateProductRow {
    int productType = 0;     // 0 the application (versions in decimal); 1 or 2 a device (in hexadecimal)
    int productNumber = 1;   // part of the app key
    int currentVersion = 0;  // 0 in the table; callers fill in what is installed; 0 is never asked about
    std::string brand;
    std::string firmwareCode;  // "ALL" for the application
    std::string productName;
    std::string displayName;  // "AP" for the application
    std::string versionText;  // "V" and four digits
};

inline constexpr size_t kUpdateProductCount = 4;
inline constexpr size_t kApplicationRow = kUpdateProductCount - 1;

// The table as shipped (every current version 0), in the order of the device list's entries.
const std::array<UpdateProductRow, kUpdateProductCount>& UpdateProductTable();

// The table row of a device kind, or -1 when that kind is not updated through the service.
int UpdateRowOfDeviceKind(DeviceKind kind);

// "NULL" when the row's current version is 0, else brand_type_firmware_product_number.
std::string BuildAppKey(const UpdateProductRow& row);

// The application's own version as one integer (1.0.1 -> 101), fixed when it was built.
int GetInstalledVersion();

}  // namespace update
