// fuzz-sources: device/HidDescriptor.cpp device/HidReportModel.cpp
//
// Descriptors come from devices: parsing any bytes must end in a description or a one-line reason, and
// decoding reports against a parsed description must stay inside the report.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/HidDescriptor.h"

namespace {

// Traps instead of returning, so any broken property ends the run as a crash the fuzzer keeps as a
// finding.
void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Every field lies inside the report length the description states.
void CheckLayout(const HidCollectionDescription& desc) {
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        // Worked in 64 bits so neither this product nor the field end below can wrap.
        const uint64_t reportBits = uint64_t{desc.reportByteLength[t]} * 8;
        const auto check = [&](const HidField& f) {
            // A field has a nonzero report id exactly when the description uses report ids.
            Require((f.reportId != 0) == desc.usesReportIds);
            // With report ids the first byte carries the id, so no field may start before bit 8.
            Require(f.bitOffset >= (desc.usesReportIds ? 8u : 0u));
            // The field ends at offset plus size times count. Offset 8, size 8 and count 3 end at
            // bit 32, which fits a 4-byte report.
            Require(uint64_t{f.bitOffset} + uint64_t{f.bitSize} * f.reportCount <= reportBits);
        };
        for (const HidButtonCaps& caps : desc.items[t].buttons) {
            check(caps.field);
        }
        for (const HidValueCaps& caps : desc.items[t].values) {
            check(caps.field);
        }
    }
}

// Reports of every stated length, one byte short and empty, their bytes taken from the input.
void Decode(const HidCollectionDescription& desc, std::span<const uint8_t> input) {
    std::vector<uint8_t> ids = desc.ReportIds();
    // At most four report ids are tried, to bound the work per input; with no ids, nothing is
    // decoded for this description.
    ids.resize(std::min<size_t>(ids.size(), 4));
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        const auto type = static_cast<HidReportType>(t);
        const size_t length = desc.reportByteLength[t];
        std::vector<uint16_t> pages;
        for (const HidButtonCaps& caps : desc.items[t].buttons) {
            pages.push_back(caps.usagePage);
        }
        // Sorted and deduplicated so each button usage page is queried once per report.
        std::sort(pages.begin(), pages.end());
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
        for (const uint8_t id : ids) {
            // Three sizes: the stated length, one byte short, and empty. The conditional keeps
            // length 0 from wrapping, giving 0, 0, 0.
            for (const size_t size : {length, length > 0 ? length - 1 : 0, size_t{0}}) {
                std::vector<uint8_t> report(size);
                for (size_t i = 0; i < size; ++i) {
                    // Bytes cycle through the fuzz input; an empty input fills the report with
                    // 0xFF.
                    report[i] = input.empty() ? 0xFF : input[i % input.size()];
                }
                // The id goes in the first byte so the decoders see a report of that id.
                if (desc.usesReportIds && size > 0) {
                    report[0] = id;
                }
                for (const uint16_t page : pages) {
                    std::vector<uint16_t> usages;
                    HidGetUsages(desc, type, page, report, usages);
                    Require(usages.size() <= HidMaxUsageListLength(desc, type, page));
                }
                for (const HidValueCaps& caps : desc.items[t].values) {
                    // At most four usages per value caps, fewer when the range ends sooner.
                    const uint32_t last = std::min<uint32_t>(caps.usageMax, caps.usageMin + 3u);
                    for (uint32_t usage = caps.usageMin; usage <= last; ++usage) {
                        uint32_t raw = 0;
                        int32_t scaled = 0;
                        // Results are ignored: only reading outside the report or crashing matters
                        // here.
                        HidGetUsageValue(desc, type, caps.usagePage, static_cast<uint16_t>(usage), report,
                                         raw);
                        HidGetScaledUsageValue(desc, type, caps.usagePage, static_cast<uint16_t>(usage),
                                               report, scaled);
                    }
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    std::vector<HidCollectionDescription> collections;
    std::string error;
    if (!ParseReportDescriptor(input, collections, error)) {
        // A refused descriptor must come with a non-empty, single-line reason.
        Require(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    Require(!collections.empty());
    for (const HidCollectionDescription& desc : collections) {
        CheckLayout(desc);
        Decode(desc, input);
    }
    // Round trip: an encoded description must parse back equal to the original; an empty encoding
    // skips the check.
    const std::vector<uint8_t> encoded = EncodeReportDescriptor(collections);
    if (!encoded.empty()) {
        std::vector<HidCollectionDescription> again;
        Require(ParseReportDescriptor(encoded, again, error) && again == collections);
    }
    return 0;
}
