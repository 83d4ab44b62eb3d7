/*
 * Exercises the report model: HidExtractBits reads little-endian bit ranges, HidGetUsages and
 * HidMaxUsageListLength turn button caps into usage lists, HidGetUsageValue and
 * HidGetScaledUsageValue read and scale value caps, and ReportIds gathers the ids of a
 * description. Each test builds a HidCollectionDescription, either from fakehid helpers or by
 * filling Items(type) by hand, then feeds byte vectors through the functions and checks both the
 * status and the output. With report ids in use the first byte is the id and fields of another id
 * are refused. HidField bit offsets count from the start of the report, id byte included.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "device/HidReportModel.h"
#include "tests/FakeHidBus.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr auto kIn = HidReportType::Input;

TEST(HidExtractBitsTest, ReadsLittleEndianBitRangesAndRefusesShortReports) {
    const std::vector<uint8_t> report = {0xAB, 0xCD, 0xEF, 0x12};  // 0x12EFCDAB
    struct Case {
        uint32_t offset;
        uint16_t size;
        std::optional<uint32_t> expected;
    };
    // Bits count from bit 0 of the first byte, so {4, 8} takes the high nibble of 0xAB and the low
    // nibble of 0xCD, giving 0xDA, and {12, 12} gives (0x12EFCDAB >> 12) & 0xFFF = 0xEFC.
    const Case cases[] = {
        {0, 8, 0xAB},
        {4, 8, 0xDA},
        {12, 12, 0xEFC},
        {0, 32, 0x12EFCDAB},
        {28, 4, 0x1},
        {31, 1, 0},
        {32, 0, 0},
        {25, 8, std::nullopt},
        {33, 0, std::nullopt},
        {0xFFFFFFFF, 8, std::nullopt},
    };
    // A range may end exactly at bit 32, even with size 0, but 25 + 8 = 33 runs past it, offset 33
    // starts past it, and 0xFFFFFFFF + 8 would wrap a 32-bit sum, so all three must be refused
    // rather than read.
    for (const Case& c : cases) {
        EXPECT_EQ(HidExtractBits(report, c.offset, c.size), c.expected) << c.offset << "+" << c.size;
    }
    // An empty report holds no bits, so even a one-bit read at offset 0 fails.
    EXPECT_EQ(HidExtractBits({}, 0, 1), std::nullopt);
}

TEST(HidUsagesTest, ConsumerArrayGivesTheUsageOfItsReportOnly) {
    const HidCollectionDescription desc = fakehid::ConsumerCollection();
    // The consumer array has room for a single usage, so the longest list is one.
    EXPECT_EQ(HidMaxUsageListLength(desc, kIn, 0x0C), 1u);

    struct Case {
        std::vector<uint8_t> report;
        HidStatus status;
        std::vector<uint16_t> usages;
    };
    // Each report starts with id 3 and carries the usage little-endian in the next two bytes, so
    // 0x01, 0x04 is 0x401; a byte past the field is ignored, while a wrong id or a lost usage byte
    // fails.
    const Case cases[] = {
        {{3, 0x01, 0x04}, HidStatus::Success, {0x401}},
        {{3, 0x04, 0x04}, HidStatus::Success, {0x404}},
        {{3, 0x00, 0x00}, HidStatus::Success, {}},  // usage 0 is "nothing"
        {{3, 0xFF, 0xFF}, HidStatus::Success, {}},  // outside the logical range
        {{3, 0x01, 0x04, 0x99}, HidStatus::Success, {0x401}},
        {{2, 0x01, 0x04}, HidStatus::IncompatibleReportId, {}},
        {{3, 0x01}, HidStatus::ReportTooShort, {}},
        {{}, HidStatus::ReportTooShort, {}},
    };
    for (const Case& c : cases) {
        // Seeded with a stale entry so the checks show the list is replaced rather than appended
        // to, and left empty on every failure.
        std::vector<uint16_t> usages = {0xDEAD};
        EXPECT_EQ(HidGetUsages(desc, kIn, 0x0C, c.report, usages), c.status);
        EXPECT_EQ(usages, c.usages);
    }
    std::vector<uint16_t> usages;
    // A page the description lacks, or a report type with no items, gives UsageNotFound rather
    // than an empty success.
    EXPECT_EQ(HidGetUsages(desc, kIn, 0x09, std::vector<uint8_t>{3, 1, 4}, usages), HidStatus::UsageNotFound);
    EXPECT_EQ(HidGetUsages(desc, HidReportType::Output, 0x0C, std::vector<uint8_t>{3, 1, 4}, usages),
              HidStatus::UsageNotFound);
}

TEST(HidUsagesTest, ArraysMapFromTheirLogicalMinimumAndVariablesBitByBit) {
    HidCollectionDescription desc;  // no report ids: reports carry no id byte
    HidButtonCaps keys;
    keys.usagePage = 0x07;
    keys.usageMin = 0x20;
    keys.usageMax = 0x25;
    keys.isArray = true;
    keys.field = HidField{0, 0, 8, 3, 1, 10};  // three slots; value 1 is usage 0x20
    HidButtonCaps buttons;
    buttons.usagePage = 0x09;
    buttons.usageMin = 1;
    buttons.usageMax = 5;
    buttons.field = HidField{0, 24, 1, 8, 0, 1};  // eight bits, five usages
    desc.Items(kIn).buttons = {keys, buttons};

    // The array's limit is its three slots, the bitmap's is the five usages of its range rather
    // than its eight bits, and page 0 adds every page: 3 + 5.
    EXPECT_EQ(HidMaxUsageListLength(desc, kIn, 0x07), 3u);
    EXPECT_EQ(HidMaxUsageListLength(desc, kIn, 0x09), 5u);
    EXPECT_EQ(HidMaxUsageListLength(desc, kIn, 0), 8u);  // every page

    // 3 -> 0x22; 0 below the logical range; 9 -> 0x28 beyond usageMax; then bits 0, 2, 5 and 7.
    const std::vector<uint8_t> report = {3, 0, 9, 0b1010'0101};
    std::vector<uint16_t> usages;
    // Array slots map as usageMin + (value - 1): 3 gives 0x22, while 9 lies inside the logical
    // range 1..10 yet gives 0x28, past usageMax 0x25, and is dropped.
    EXPECT_EQ(HidGetUsages(desc, kIn, 0x07, report, usages), HidStatus::Success);
    EXPECT_THAT(usages, ElementsAre(0x22));
    // Bit n of the bitmap stands for usage 1 + n: bits 0 and 2 give 1 and 3, while bits 5 and 7
    // would be 6 and 8, past usageMax 5, and are dropped.
    EXPECT_EQ(HidGetUsages(desc, kIn, 0x09, report, usages), HidStatus::Success);
    EXPECT_THAT(usages, ElementsAre(1, 3));
    // Without the fourth byte the bitmap at bit 24 cannot be read, and the list from the previous
    // call is cleared.
    EXPECT_EQ(HidGetUsages(desc, kIn, 0x09, std::vector<uint8_t>{3, 0, 9}, usages),
              HidStatus::ReportTooShort);
    EXPECT_THAT(usages, IsEmpty());
}

TEST(HidUsagesTest, SignedArrayIndexesAreSignExtended) {
    HidCollectionDescription desc;
    HidButtonCaps caps;
    caps.usagePage = 0xFF00;
    caps.usageMin = 1;
    caps.usageMax = 8;
    caps.isArray = true;
    caps.field = HidField{0, 0, 4, 2, -4, 3};  // -4 -> usage 1
    desc.Items(kIn).buttons = {caps};
    std::vector<uint16_t> usages;
    // 0x3C puts 0xC in the first four-bit slot and 0x3 in the second; read as signed, -4 gives 1 +
    // (-4 - -4) = 1 and 3 gives 1 + (3 - -4) = 8.
    EXPECT_EQ(HidGetUsages(desc, kIn, 0xFF00, std::vector<uint8_t>{0x3C}, usages), HidStatus::Success);
    EXPECT_THAT(usages, ElementsAre(1, 8));  // 0xC is -4, 0x3 is 3
}

// Report 5 holds the three axes in bytes 1 to 3 and the 12-bit level at bits 32 to 43, while
// report 4 holds 63 vendor bytes from byte 1, so one description mixes two report ids.
class HidValueTest : public ::testing::Test {
  protected:
    HidValueTest() {
        desc.usesReportIds = true;
        HidValueCaps axes;  // X, Y, Z: three signed bytes
        axes.usagePage = 0x01;
        axes.usageMin = 0x30;
        axes.usageMax = 0x32;
        axes.physicalMin = -1270;
        axes.physicalMax = 1270;
        axes.field = HidField{5, 8, 8, 3, -127, 127};
        HidValueCaps level;  // 12 bits after the axes, scaled to percent
        level.usagePage = 0x06;
        level.usageMin = level.usageMax = 0x20;
        level.physicalMin = 0;
        level.physicalMax = 100;
        level.field = HidField{5, 32, 12, 1, 0, 4095};
        HidValueCaps raw;  // no physical range
        raw.usagePage = 0xFF1C;
        raw.usageMin = raw.usageMax = 0x92;
        raw.field = HidField{4, 8, 8, 63, 0, 255};
        desc.Items(kIn).values = {axes, level, raw};
    }

    HidCollectionDescription desc;
};

TEST_F(HidValueTest, RawAndScaledValues) {
    // X = -10, Y = 127, Z = 0, level = 0x800
    const std::vector<uint8_t> report = {5, 0xF6, 0x7F, 0x00, 0x00, 0x08};
    struct Case {
        uint16_t page;
        uint16_t usage;
        uint32_t raw;
        int32_t scaled;
    };
    // Raw values come back unextended, so X stays 0xF6; scaling maps logical onto physical, ten to
    // one for the axes, so -10 becomes -100, and the level's 2048 of 0..4095 becomes 2048 * 100 /
    // 4095, about 50.01, giving 50.
    const Case cases[] = {
        {0x01, 0x30, 0xF6, -100}, {0x01, 0x31, 0x7F, 1270}, {0x01, 0x32, 0, 0}, {0x06, 0x20, 0x800, 50}};
    for (const Case& c : cases) {
        uint32_t raw = 0;
        int32_t scaled = 0;
        EXPECT_EQ(HidGetUsageValue(desc, kIn, c.page, c.usage, report, raw), HidStatus::Success);
        EXPECT_EQ(raw, c.raw) << c.usage;
        EXPECT_EQ(HidGetScaledUsageValue(desc, kIn, c.page, c.usage, report, scaled), HidStatus::Success);
        EXPECT_EQ(scaled, c.scaled) << c.usage;
    }
}

TEST_F(HidValueTest, FailuresSayWhy) {
    const std::vector<uint8_t> report = {5, 0x80, 0, 0, 0, 0};  // X = -128: outside -127..127
    uint32_t raw = 0;
    int32_t scaled = 0;
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0x01, 0x30, report, raw), HidStatus::Success);
    // The raw read still succeeds, but a value outside the logical range has no scaled meaning and
    // gives NullValue.
    EXPECT_EQ(HidGetScaledUsageValue(desc, kIn, 0x01, 0x30, report, scaled), HidStatus::NullValue);
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0x01, 0x33, report, raw), HidStatus::UsageNotFound);
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0x02, 0x30, report, raw), HidStatus::UsageNotFound);
    // The vendor value belongs to report 4, so a report starting with 5 is refused for it.
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0xFF1C, 0x92, report, raw), HidStatus::IncompatibleReportId);
    EXPECT_EQ(HidGetUsageValue(desc, HidReportType::Feature, 0x01, 0x30, report, raw),
              HidStatus::UsageNotFound);

    std::vector<uint8_t> vendor(64, 0);
    vendor[0] = 4;
    vendor[1] = 0x7E;
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0xFF1C, 0x92, vendor, raw), HidStatus::Success);
    EXPECT_EQ(raw, 0x7Eu);
    // With no physical range there is nothing to scale to, which is reported rather than passing
    // the raw value through.
    EXPECT_EQ(HidGetScaledUsageValue(desc, kIn, 0xFF1C, 0x92, vendor, scaled), HidStatus::BadLogPhyValues);

    vendor.pop_back();  // one byte short of the 63-byte field
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0xFF1C, 0x92, vendor, raw), HidStatus::ReportTooShort);
    // The level ends in byte 5, so a five-byte report is too short, as is an empty one.
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0x06, 0x20, std::vector<uint8_t>{5, 0, 0, 0, 0}, raw),
              HidStatus::ReportTooShort);
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0x06, 0x20, std::vector<uint8_t>{}, raw),
              HidStatus::ReportTooShort);
}

TEST(HidValueExtremesTest, HostileFieldsAndFullRangesStayDefined) {
    HidCollectionDescription desc;
    HidValueCaps far;
    far.usagePage = 0x01;
    far.usageMin = far.usageMax = 0x30;
    // 0xFFFF slots of 0xFFFF bits from bit 0xFFFFFFF0 end far beyond any 32-bit offset, so the end
    // must be found without wrapping and refused as too short.
    far.field = HidField{0, 0xFFFFFFF0, 0xFFFF, 0xFFFF, 0, 1};
    HidValueCaps full;
    full.usagePage = 0x01;
    full.usageMin = full.usageMax = 0x31;
    full.physicalMin = INT32_MIN;
    full.physicalMax = INT32_MAX;
    full.field = HidField{0, 0, 32, 1, INT32_MIN, INT32_MAX};
    HidValueCaps reversed;  // physical range running downwards
    reversed.usagePage = 0x01;
    reversed.usageMin = reversed.usageMax = 0x32;
    reversed.physicalMin = 100;
    reversed.physicalMax = -100;
    reversed.field = HidField{0, 32, 8, 1, 0, 200};
    desc.Items(kIn).values = {far, full, reversed};

    const std::vector<uint8_t> report = {0xFF, 0xFF, 0xFF, 0xFF, 50};
    uint32_t raw = 0;
    int32_t scaled = 0;
    EXPECT_EQ(HidGetUsageValue(desc, kIn, 0x01, 0x30, report, raw), HidStatus::ReportTooShort);
    // With both ranges spanning all of int32 the widths exceed what int32 holds, yet scaling is
    // the identity: all-ones bytes give -1 and 0x80000000 gives INT32_MIN.
    EXPECT_EQ(HidGetScaledUsageValue(desc, kIn, 0x01, 0x31, report, scaled), HidStatus::Success);
    EXPECT_EQ(scaled, -1);
    EXPECT_EQ(HidGetScaledUsageValue(desc, kIn, 0x01, 0x31, std::vector<uint8_t>{0, 0, 0, 0x80, 0}, scaled),
              HidStatus::Success);
    EXPECT_EQ(scaled, INT32_MIN);
    // The downward range maps 0..200 onto 100..-100, so raw 50 from byte 4 gives 100 + 50 * (-200)
    // / 200 = 50.
    EXPECT_EQ(HidGetScaledUsageValue(desc, kIn, 0x01, 0x32, report, scaled), HidStatus::Success);
    EXPECT_EQ(scaled, 50);
}

TEST(HidReportIdsTest, EveryIdOfEveryTypeOnceAscending) {
    HidCollectionDescription desc = fakehid::VendorCollection();  // id 4, input and output
    desc.Items(HidReportType::Feature).buttons = fakehid::ConsumerCollection().Items(kIn).buttons;  // id 3
    // With no type ReportIds merges every type, sorted, listing 4 once though input and output
    // both use it; a default description has no ids.
    EXPECT_THAT(desc.ReportIds(), ElementsAre(3, 4));
    EXPECT_THAT(desc.ReportIds(kIn), ElementsAre(4));  // one type: the feature's id 3 is not among them
    EXPECT_THAT(desc.ReportIds(HidReportType::Feature), ElementsAre(3));
    EXPECT_THAT(HidCollectionDescription{}.ReportIds(), IsEmpty());
}

}  // namespace
