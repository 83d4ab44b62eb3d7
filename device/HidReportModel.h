#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a collection's report descriptor says, in the shape the transport needs: the collection's
// usage, report lengths and the button and value items of each report type. The simulated devices
// describe themselves this way; the hidraw backend builds it from the raw descriptor.

enum class HidReportType { Input = 0, Output = 1, Feature = 2 };
inline constexpr int kHidReportTypeCount = 3;

// Where one main item sits in a report: bit offset counted from the first byte of the report as the
// transport sees it (the report id byte included when the collection uses report ids).
struct HidField {
    uint8_t reportId = 0;
    uint32_t bitOffset = 0;
    uint16_t bitSize = 0;
    uint16_t reportCount = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;

    bool operator==(const HidField&) const = default;
};

// Button data: either an array (each field holds an index into the usage range) or a set of one-bit
// variable fields, one usage per bit.
struct HidButtonCaps {
    uint16_t usagePage = 0;
    uint16_t usageMin = 0;
    uint16_t usageMax = 0;
    bool isArray = false;
    HidField field;

    bool operator==(const HidButtonCaps&) const = default;
};

struct HidValueCaps {
    uint16_t usagePage = 0;
    uint16_t usageMin = 0;  // equal to usageMax for a single usage
    uint16_t usageMax = 0;
    int32_t physicalMin = 0;
    int32_t physicalMax = 0;  // physicalMin == physicalMax: no physical range
    HidField field;           // reportCount fields; field i carries usageMin + i (the last usage repeats)

    bool operator==(const HidValueCaps&) const = default;
};

struct HidReportItems {
    std::vector<HidButtonCaps> buttons;
    std::vector<HidValueCaps> values;

    bool operator==(const HidReportItems&) const = default;
};

struct HidCollectionDescription {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    bool usesReportIds = false;
    // Byte lengths as the transport moves reports: the largest report of the type, plus one byte for
    // the report id when the collection uses report ids; 0 when the collection has none of the type.
    uint16_t reportByteLength[kHidReportTypeCount] = {0, 0, 0};
    HidReportItems items[kHidReportTypeCount];

    const HidReportItems& Items(HidReportType type) const { return items[static_cast<int>(type)]; }
    HidReportItems& Items(HidReportType type) { return items[static_cast<int>(type)]; }
    uint16_t ReportByteLength(HidReportType type) const { return reportByteLength[static_cast<int>(type)]; }
    std::vector<uint8_t> ReportIds() const;  // every report id any item uses, ascending, without duplicates
    std::vector<uint8_t> ReportIds(HidReportType type) const;  // the same for the items of one report type

    bool operator==(const HidCollectionDescription&) const = default;
};

enum class HidStatus {
    Success,
    UsageNotFound,         // no item of that usage in a report with this id
    IncompatibleReportId,  // the report's id belongs to no item of the kind asked
    BadLogPhyValues,       // scaling asked for an item without a physical range
    NullValue,             // the raw value lies outside the logical range
    ReportTooShort,
};

// The usages of the button items of `usagePage` that are on in `report`, in item order.
HidStatus HidGetUsages(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage,
                       std::span<const uint8_t> report, std::vector<uint16_t>& usages);

// The most usages HidGetUsages can return for that type and page.
uint32_t HidMaxUsageListLength(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage);

HidStatus HidGetUsageValue(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage,
                           uint16_t usage, std::span<const uint8_t> report, uint32_t& value);

HidStatus HidGetScaledUsageValue(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage,
                                 uint16_t usage, std::span<const uint8_t> report, int32_t& value);

// Bits [bitOffset, bitOffset + bitSize) of a report, little-endian; nullopt when the report is too short.
std::optional<uint32_t> HidExtractBits(std::span<const uint8_t> report, uint32_t bitOffset, uint16_t bitSize);
