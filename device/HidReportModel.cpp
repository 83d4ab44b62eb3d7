/*
 * Reads button and value data out of raw reports as a HidCollectionDescription lays them out.
 * FindValue and HidGetUsages pick the items of the asked page and usage whose report id matches
 * the report's first byte. Before any bit is read, FitsIn checks the whole field against the
 * report length in 64-bit arithmetic. ExtractAt then gathers the little-endian bits. The value is
 * sign-extended when the logical minimum is negative and, for scaled values, mapped onto the
 * physical range. The file also gathers report ids and bounds how long a usage list can get.
 */
#include "device/HidReportModel.h"

#include <algorithm>

namespace {

// Offsets are computed in 64 bits: a hostile description can place fields far past any real report.
uint64_t FieldEndBit(const HidField& f) {
    return uint64_t{f.bitOffset} + uint64_t{f.bitSize} * uint64_t{f.reportCount};
}

bool FitsIn(const HidField& f, std::span<const uint8_t> report) {
    return FieldEndBit(f) <= uint64_t{report.size()} * 8;
}

// The caller has checked that the bits lie inside the report. Bits past 32 are dropped.
uint32_t ExtractAt(std::span<const uint8_t> report, uint64_t bitOffset, uint16_t bitSize) {
    const unsigned wanted = std::min<unsigned>(bitSize, 32);
    uint32_t value = 0;
    for (unsigned got = 0; got < wanted;) {
        const uint64_t pos = bitOffset + got;
        const unsigned shift = static_cast<unsigned>(pos % 8);
        // Each step takes the rest of the current byte or what is still wanted. Example: offset 6,
        // size 4 takes bits 6–7 of byte 0 as value bits 0–1, then bits 0–1 of byte 1 as value bits
        // 2–3.
        const unsigned take = std::min(8 - shift, wanted - got);
        const uint32_t bits = (report[pos / 8] >> shift) & ((1u << take) - 1);
        value |= bits << got;
        got += take;
    }
    return value;
}

uint32_t ElementAt(std::span<const uint8_t> report, const HidField& f, uint32_t index) {
    return ExtractAt(report, uint64_t{f.bitOffset} + uint64_t{index} * f.bitSize, f.bitSize);
}

int64_t SignExtend(uint32_t raw, uint16_t bitSize) {
    // At 32 bits the cast already reinterprets the sign. A size of 0 can only hold 0.
    if (bitSize == 0 || bitSize >= 32) {
        return static_cast<int32_t>(raw);
    }
    const uint32_t sign = 1u << (bitSize - 1);
    // Flipping the sign bit and then subtracting it extends the sign. For size 4, raw 0xF gives
    // (0xF ^ 8) - 8 = -1, and raw 0x7 gives 15 - 8 = 7.
    return static_cast<int64_t>(raw ^ sign) - static_cast<int64_t>(sign);
}

// A field with a negative logical minimum holds two's-complement numbers.
int64_t Interpret(uint32_t raw, const HidField& f) {
    return f.logicalMin < 0 ? SignExtend(raw, f.bitSize) : static_cast<int64_t>(raw);
}

bool CountsFor(const HidCollectionDescription& desc, const HidField& f, std::span<const uint8_t> report) {
    // report[0] is the id byte, so the caller must have rejected an empty report first.
    return !desc.usesReportIds || f.reportId == report[0];
}

// The value caps that carries `usage` in a report of this id, and the index of its field.
HidStatus FindValue(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage,
                    uint16_t usage, std::span<const uint8_t> report, const HidValueCaps*& found,
                    uint32_t& index) {
    if (desc.usesReportIds && report.empty()) {
        return HidStatus::ReportTooShort;
    }
    bool usageExists = false;
    for (const HidValueCaps& caps : desc.Items(type).values) {
        if (caps.usagePage != usagePage || usage < caps.usageMin || usage > caps.usageMax) {
            continue;
        }
        // Example: usageMin 0x30 and usage 0x32 give index 2. With only two fields, that item is
        // skipped.
        const uint32_t i = usage - caps.usageMin;
        if (i >= caps.field.reportCount) {
            continue;  // more usages than fields: this one is not in the report
        }
        // This is set before the id check, so a usage that exists only under other ids reports
        // IncompatibleReportId rather than UsageNotFound.
        usageExists = true;
        if (!CountsFor(desc, caps.field, report)) {
            continue;
        }
        // The first matching item that overruns the report ends the search with ReportTooShort.
        if (!FitsIn(caps.field, report)) {
            return HidStatus::ReportTooShort;
        }
        found = &caps;
        index = i;
        return HidStatus::Success;
    }
    return usageExists ? HidStatus::IncompatibleReportId : HidStatus::UsageNotFound;
}

}  // namespace

std::optional<uint32_t> HidExtractBits(std::span<const uint8_t> report, uint32_t bitOffset,
                                       uint16_t bitSize) {
    // The sum is taken in 64 bits so a large offset cannot wrap past the length check.
    if (uint64_t{bitOffset} + bitSize > uint64_t{report.size()} * 8) {
        return std::nullopt;
    }
    return ExtractAt(report, bitOffset, bitSize);
}

namespace {

// Button and value ids are both gathered, and duplicates are removed afterwards by SortedUnique.
void AddReportIds(const HidReportItems& type, std::vector<uint8_t>& ids) {
    for (const HidButtonCaps& caps : type.buttons) {
        ids.push_back(caps.field.reportId);
    }
    for (const HidValueCaps& caps : type.values) {
        ids.push_back(caps.field.reportId);
    }
}

std::vector<uint8_t> SortedUnique(std::vector<uint8_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

std::vector<uint8_t> HidCollectionDescription::ReportIds() const {
    std::vector<uint8_t> ids;
    for (const HidReportItems& type : items) {
        AddReportIds(type, ids);
    }
    return SortedUnique(std::move(ids));
}

std::vector<uint8_t> HidCollectionDescription::ReportIds(HidReportType type) const {
    std::vector<uint8_t> ids;
    AddReportIds(Items(type), ids);
    return SortedUnique(std::move(ids));
}

uint32_t HidMaxUsageListLength(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage) {
    uint32_t total = 0;
    for (const HidButtonCaps& caps : desc.Items(type).buttons) {
        // Page 0 counts the items of every page.
        if (usagePage != 0 && caps.usagePage != usagePage) {
            continue;
        }
        // Each array field reports at most one usage. A variable item reports at most one usage
        // per bit inside its range, so usages 1..5 over 8 fields give 5.
        if (caps.isArray) {
            total += caps.field.reportCount;
        } else {
            // An inverted range counts 0 instead of wrapping.
            const uint32_t range = caps.usageMax >= caps.usageMin ? caps.usageMax - caps.usageMin + 1u : 0u;
            total += std::min<uint32_t>(caps.field.reportCount, range);
        }
    }
    return total;
}

HidStatus HidGetUsages(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage,
                       std::span<const uint8_t> report, std::vector<uint16_t>& usages) {
    usages.clear();
    if (desc.usesReportIds && report.empty()) {
        return HidStatus::ReportTooShort;
    }
    bool pageExists = false;
    bool reportMatches = false;
    for (const HidButtonCaps& caps : desc.Items(type).buttons) {
        if (caps.usagePage != usagePage) {
            continue;
        }
        pageExists = true;
        const HidField& f = caps.field;
        if (!CountsFor(desc, f, report)) {
            continue;
        }
        reportMatches = true;
        if (!FitsIn(f, report)) {
            // Usages already gathered from earlier items are discarded so that a failure returns
            // an empty list.
            usages.clear();
            return HidStatus::ReportTooShort;
        }
        for (uint32_t i = 0; i < f.reportCount; ++i) {
            const uint32_t raw = ElementAt(report, f, i);
            int64_t usage = 0;
            if (caps.isArray) {
                const int64_t v = Interpret(raw, f);
                // A value outside the logical range is an empty array slot. Example: logicalMin 1,
                // usageMin 0x04 and value 3 give usage 0x06.
                if (v < f.logicalMin || v > f.logicalMax) {
                    continue;
                }
                usage = int64_t{caps.usageMin} + (v - f.logicalMin);
            } else {
                if (raw == 0) {
                    continue;
                }
                usage = int64_t{caps.usageMin} + i;
            }
            // Usage 0 and usages beyond usageMax are dropped, so the narrowing cast below always
            // fits 16 bits.
            if (usage == 0 || usage > caps.usageMax) {
                continue;
            }
            usages.push_back(static_cast<uint16_t>(usage));
        }
    }
    // With no item of the page, the result is UsageNotFound. If the page exists but no item
    // carries the report's id, it is IncompatibleReportId.
    if (!pageExists) {
        return HidStatus::UsageNotFound;
    }
    return reportMatches ? HidStatus::Success : HidStatus::IncompatibleReportId;
}

HidStatus HidGetUsageValue(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage,
                           uint16_t usage, std::span<const uint8_t> report, uint32_t& value) {
    const HidValueCaps* caps = nullptr;
    uint32_t index = 0;
    const HidStatus status = FindValue(desc, type, usagePage, usage, report, caps, index);
    if (status != HidStatus::Success) {
        return status;
    }
    // The raw bits are returned without sign extension.
    value = ElementAt(report, caps->field, index);
    return HidStatus::Success;
}

HidStatus HidGetScaledUsageValue(const HidCollectionDescription& desc, HidReportType type, uint16_t usagePage,
                                 uint16_t usage, std::span<const uint8_t> report, int32_t& value) {
    const HidValueCaps* caps = nullptr;
    uint32_t index = 0;
    const HidStatus status = FindValue(desc, type, usagePage, usage, report, caps, index);
    if (status != HidStatus::Success) {
        return status;
    }
    const HidField& f = caps->field;
    // A strict logical range keeps the divisor below nonzero.
    if (caps->physicalMin == caps->physicalMax || f.logicalMin >= f.logicalMax) {
        return HidStatus::BadLogPhyValues;
    }
    const int64_t v = Interpret(ElementAt(report, f, index), f);
    if (v < f.logicalMin || v > f.logicalMax) {
        return HidStatus::NullValue;
    }
    // Both factors are below 2^32, so the product fits in 64 unsigned bits.
    const int64_t physicalSpan = int64_t{caps->physicalMax} - caps->physicalMin;
    const uint64_t magnitude = static_cast<uint64_t>(physicalSpan < 0 ? -physicalSpan : physicalSpan);
    // Example: logical 0..255, physical -100..100 and v 128 give step 128 * 200 / 255 = 100 and a
    // result of 0. Division truncates toward physicalMin.
    const uint64_t step = static_cast<uint64_t>(v - f.logicalMin) * magnitude /
                          static_cast<uint64_t>(int64_t{f.logicalMax} - f.logicalMin);
    // A descending physical range steps down from physicalMin.
    const int64_t scaled = physicalSpan < 0 ? caps->physicalMin - static_cast<int64_t>(step)
                                            : caps->physicalMin + static_cast<int64_t>(step);
    // step never exceeds the span, so the result stays between the physical bounds and fits in 32
    // bits.
    value = static_cast<int32_t>(scaled);
    return HidStatus::Success;
}
