/*
 * Gives a simulated device's HID interfaces their path suffixes and decides how long each output
 * write really is, for both buses that show the device. InterfacePathMarkers builds the suffix,
 * and OutputReportLength picks the output report a write names.
 */
#include "sim/HidInterfaces.h"

#include <fmt/format.h>

#include <algorithm>

namespace sim {

// Ids are four lower-case hex digits; the collection marker counts from 1, so collectionIndex 3
// gives &col04.
std::string InterfacePathMarkers(const DeviceSpec& spec, uint8_t interfaceNumber, size_t collectionIndex,
                                 size_t collectionCount) {
    std::string markers =
        fmt::format("#vid_{:04x}&pid_{:04x}", spec.attributes.vendorId, spec.attributes.productId);
    if (spec.usbInterfaceCount > 1) {
        markers += fmt::format("&mi_{:02x}", interfaceNumber);
    }
    if (collectionCount > 1) {
        markers += fmt::format("&col{:02x}", collectionIndex + 1);
    }
    return markers;
}

// The first collection with an output report that matches report[0], or any output report when ids
// are unused, decides; a longer write fails there without trying later collections.
std::optional<size_t> OutputReportLength(const SimInterface& interface, std::span<const uint8_t> report) {
    if (report.empty()) {
        return std::nullopt;
    }
    for (const auto& collection : interface.collections) {
        const size_t full = collection.ReportByteLength(HidReportType::Output);
        // Collections without output reports are skipped.
        if (full == 0) {
            continue;
        }
        if (collection.usesReportIds) {
            const auto& items = collection.Items(HidReportType::Output);
            const auto named = [&](const auto& caps) { return caps.field.reportId == report[0]; };
            if (std::none_of(items.buttons.begin(), items.buttons.end(), named) &&
                std::none_of(items.values.begin(), items.values.end(), named)) {
                continue;
            }
        }
        return report.size() <= full ? std::optional<size_t>(full) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace sim
