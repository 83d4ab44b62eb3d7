/*
 * Tests the HID report descriptor parser, the report decoders that read through its output, and
 * the encoder that writes descriptions back out. Descriptors are built as byte vectors with Join,
 * Repeat and App, then turned into collection descriptions by Parse, which fails the test when
 * parsing fails. The results are checked against the descriptions the simulated devices carry,
 * against hand-written expected structs, or against actual reports decoded through them. Hostile
 * inputs must be refused with a one-line reason. Encoded descriptions must parse back equal to
 * what was encoded. The PrintTo overloads make gtest show fields and usages instead of raw bytes
 * when a comparison fails.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "device/HidDescriptor.h"
#include "sim/DeviceSpec.h"

// Readable failure output for the description structs.
static void PrintTo(const HidField& f, std::ostream* os) {
    *os << fmt::format("id {} bit {} size {} count {} logical {}..{}", f.reportId, f.bitOffset, f.bitSize,
                       f.reportCount, f.logicalMin, f.logicalMax);
}

// Prints the usage page as four hex digits and the usage range in hex, marks arrays, then appends
// the shared field line, so a button entry and a value entry can be told apart in a failure
// message.
static void PrintTo(const HidButtonCaps& c, std::ostream* os) {
    *os << fmt::format("buttons {:04x}:{:x}..{:x}{} ", c.usagePage, c.usageMin, c.usageMax,
                       c.isArray ? " array" : "");
    PrintTo(c.field, os);
}

static void PrintTo(const HidValueCaps& c, std::ostream* os) {
    *os << fmt::format("value {:04x}:{:x}..{:x} physical {}..{} ", c.usagePage, c.usageMin, c.usageMax,
                       c.physicalMin, c.physicalMax);
    PrintTo(c.field, os);
}

// Puts each button and then each value on its own indented line, so a long list of differences
// stays readable.
static void PrintTo(const HidReportItems& items, std::ostream* os) {
    for (const HidButtonCaps& c : items.buttons) {
        *os << "\n    ";
        PrintTo(c, os);
    }
    for (const HidValueCaps& c : items.values) {
        *os << "\n    ";
        PrintTo(c, os);
    }
}

// Prints the collection's page and usage, whether it uses report IDs, and its three report byte
// lengths, then one "type:" block for each entry of items.
static void PrintTo(const HidCollectionDescription& d, std::ostream* os) {
    *os << fmt::format("\n{:04x}:{:x} ids {} lengths {}/{}/{}", d.usagePage, d.usage, d.usesReportIds,
                       d.reportByteLength[0], d.reportByteLength[1], d.reportByteLength[2]);
    for (const HidReportItems& items : d.items) {
        *os << "\n  type:";
        PrintTo(items, os);
    }
}

namespace {

using Bytes = std::vector<uint8_t>;
// Shorthand for the input report type, which most checks below read.
constexpr auto kIn = HidReportType::Input;

// Concatenates the parts in order. An empty part adds nothing, which is how KeyboardCollection
// leaves out its report ID.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Repeats part times over, so Repeat({0xA1, 0x01, 0xC0, 0x00}, 1250) gives 5000 bytes. Zero times
// gives an empty vector.
Bytes Repeat(const Bytes& part, size_t times) {
    Bytes all;
    for (size_t i = 0; i < times; ++i) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// `body` inside one application collection of the Generic Desktop page.
Bytes App(const Bytes& body) {
    // The opening Usage Page 1 item is why the expected values in the item table carry page 1
    // unless a case sets another page. The closing 0xC0 ends the collection, so each body lands in
    // exactly one collection.
    return Join({{0x05, 0x01, 0x09, 0x00, 0xA1, 0x01}, body, {0xC0}});
}

// Uses EXPECT rather than ASSERT, so a failed parse records the parser's error and the test still
// goes on to compare whatever collections were left.
std::vector<HidCollectionDescription> Parse(const Bytes& bytes) {
    std::vector<HidCollectionDescription> collections;
    std::string error;
    EXPECT_TRUE(ParseReportDescriptor(bytes, collections, error)) << error;
    return collections;
}

// Descriptors as devices write them; the boot mouse and keyboard are the boot protocol ones.
const Bytes kBootMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,                          // Generic Desktop, Mouse, Application
    0x09, 0x01, 0xA1, 0x00,                                      //   Pointer, Physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03,                          //     Buttons 1-3
    0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,  //
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01,                          //     padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38,              // X, Y, Wheel
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06,  //
    0xC0, 0xC0,
};

// With a report ID, the Report ID item goes right after the collection opens, so it applies to
// every report declared inside. Without one, the bytes form the no-ID keyboard that is compared
// against the simulated keyboard's first interface.
Bytes KeyboardCollection(std::optional<uint8_t> reportId) {
    Bytes id;
    if (reportId) {
        id = {0x85, *reportId};
    }
    return Join({
        {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01},
        id,
        {0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02},
        {0x95, 0x01, 0x75, 0x08, 0x81, 0x01},                                      // reserved byte
        {0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x95, 0x05, 0x75, 0x01, 0x91, 0x02},  // LEDs
        {0x95, 0x01, 0x75, 0x03, 0x91, 0x01},                                      // LED padding
        {0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x05, 0x07, 0x19, 0x00, 0x29, 0xFF, 0x81,
         0x00},
        {0xC0},
    });
}

// Keyboard, system control, consumer control and the vendor command collection on one interface.
const Bytes kConfigurationInterface = Join({
    KeyboardCollection(1),
    {0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x02, 0x19, 0x81, 0x29, 0x83, 0x15, 0x01,
     0x25, 0x03, 0x75, 0x02, 0x95, 0x01, 0x81, 0x00, 0x75, 0x06, 0x81, 0x01, 0xC0},
    {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x0F,
     0x15, 0x00, 0x26, 0xFF, 0x0F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0},
    {0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09, 0x01, 0x15, 0x00, 0x26,
     0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02, 0xC0},
});

// The specs are built once, on the first call, and live for the whole program. That keeps the
// references stored in the test cases valid. Any kind other than Mouse selects the keyboard spec,
// and at() throws on an index past the spec's interfaces.
const std::vector<HidCollectionDescription>& SimInterface(DeviceKind kind, size_t index) {
    static const sim::DeviceSpec specs[] = {sim::MakeDeviceSpec(DeviceKind::Mouse),
                                            sim::MakeDeviceSpec(DeviceKind::Keyboard)};
    return specs[kind == DeviceKind::Mouse ? 0 : 1].interfaces.at(index).collections;
}

// Parsing each device-style byte descriptor must give exactly the collections the simulator holds
// for the matching interface.
TEST(HidDescriptorTest, DeviceDescriptorsGiveTheSimulatedDevicesDescriptions) {
    struct Case {
        const char* name;
        Bytes bytes;
        const std::vector<HidCollectionDescription>& expected;
    };
    const Case cases[] = {
        {"boot mouse, no report ids", kBootMouse, SimInterface(DeviceKind::Mouse, 0)},
        {"boot keyboard, no report ids", KeyboardCollection(std::nullopt),
         SimInterface(DeviceKind::Keyboard, 0)},
        {"four collections with report ids 1-4", kConfigurationInterface, SimInterface(DeviceKind::Mouse, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.bytes), c.expected) << c.name;
    }
}

// Reads real reports through the parsed layout, so wrong bit offsets show up as wrong decoded
// numbers.
TEST(HidDescriptorTest, ParsedOffsetsDecodeReportsAsTheTransportMovesThem) {
    const auto mouse = Parse(kBootMouse);
    const auto config = Parse(kConfigurationInterface);
    ASSERT_EQ(mouse.size(), 1u);
    ASSERT_EQ(config.size(), 4u);

    std::vector<uint16_t> usages;
    uint32_t value = 0;
    int32_t scaled = 0;
    // The boot mouse has no report IDs, so byte 0 holds the buttons: 0x05 sets bits 0 and 2, which
    // are buttons 1 and 3. Y comes from byte 2, raw value 2.
    const Bytes move = {0x05, 0xFF, 0x02, 0x00};  // buttons 1 and 3, X -1, Y 2
    EXPECT_EQ(HidGetUsages(mouse[0], kIn, 0x09, move, usages), HidStatus::Success);
    EXPECT_THAT(usages, ::testing::ElementsAre(1, 3));
    EXPECT_EQ(HidGetUsageValue(mouse[0], kIn, 0x01, 0x31, move, value), HidStatus::Success);
    EXPECT_EQ(value, 2u);

    // Report 3 is the consumer collection's 16-bit array field. The bytes 0x01, 0x04, read
    // little-endian, give index 0x0401, which the usage range 0 to 0xFFF maps to usage 0x401.
    const Bytes notification = {0x03, 0x01, 0x04};
    EXPECT_EQ(HidGetUsages(config[2], kIn, 0x0C, notification, usages), HidStatus::Success);
    EXPECT_THAT(usages, ::testing::ElementsAre(0x401));

    // Report 4 of the vendor collection is 64 bytes: the ID byte plus 63 eight-bit fields. Usage 1
    // reads the first field, byte 1, as 0x81.
    Bytes reply(64, 0);
    reply[0] = 4;
    reply[1] = 0x81;
    reply[63] = 0x7E;
    EXPECT_EQ(HidGetUsageValue(config[3], kIn, 0xFF1C, 0x01, reply, value), HidStatus::Success);
    EXPECT_EQ(value, 0x81u);
    // The vendor collection declares no physical range, and the scaled read answers
    // BadLogPhyValues instead of a value.
    EXPECT_EQ(HidGetScaledUsageValue(config[3], kIn, 0xFF1C, 0x01, reply, scaled),
              HidStatus::BadLogPhyValues);
    // With 63 bytes, one fewer than the 64 the report needs, the read is refused rather than
    // reading past the end.
    reply.pop_back();
    EXPECT_EQ(HidGetUsageValue(config[3], kIn, 0xFF1C, 0x01, reply, value), HidStatus::ReportTooShort);
}

// Report 5 is declared across two collections, with input fields in both and a feature field in
// the second.
TEST(HidDescriptorTest, ReportIdsKeepTheirPositionsPerTypeAcrossCollections) {
    const Bytes bytes = {
        0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,                          //
        0x85, 0x05, 0x09, 0x30, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,  // report 5: X
        0x85, 0x06, 0x09, 0x31, 0x81, 0x02, 0xC0,                    // report 6: Y
        0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,                          //
        0x85, 0x05, 0x09, 0x32, 0x75, 0x10, 0x81, 0x02,              // report 5 goes on: Z
        0x09, 0x33, 0xB1, 0x02, 0xC0,                                // feature report 5 starts afresh
    };
    const auto collections = Parse(bytes);
    ASSERT_EQ(collections.size(), 2u);
    const auto& first = collections[0];
    const auto& second = collections[1];
    EXPECT_TRUE(first.usesReportIds);
    EXPECT_EQ(first.ReportIds(), (std::vector<uint8_t>{5, 6}));
    ASSERT_EQ(first.Items(kIn).values.size(), 2u);
    // Report 6 counts its own offsets, so Y starts at bit 8, right after its ID byte, not after
    // report 5's X.
    EXPECT_EQ(first.Items(kIn).values[1].field, (HidField{6, 8, 8, 1, 0, 0}));
    ASSERT_EQ(second.Items(kIn).values.size(), 1u);
    // Z continues report 5 from the first collection: ID byte and X fill bits 0 to 15, so Z starts
    // at bit 16.
    EXPECT_EQ(second.Items(kIn).values[0].field, (HidField{5, 16, 16, 1, 0, 0}));
    ASSERT_EQ(second.Items(HidReportType::Feature).values.size(), 1u);
    EXPECT_EQ(second.Items(HidReportType::Feature).values[0].field, (HidField{5, 8, 16, 1, 0, 0}));
    // Report 5 is id, X and Z wherever its fields are declared.
    EXPECT_EQ(first.ReportByteLength(kIn), 4);
    EXPECT_EQ(second.ReportByteLength(kIn), 4);
    // The feature report with ID 5 starts again at bit 8: an ID byte plus one 16-bit field makes 3
    // bytes.
    EXPECT_EQ(second.ReportByteLength(HidReportType::Feature), 3);
    // A report type with no fields in a collection has length 0.
    EXPECT_EQ(first.ReportByteLength(HidReportType::Feature), 0);
    EXPECT_EQ(first.ReportByteLength(HidReportType::Output), 0);
}

// Takes the field before the optional physical range, while HidValueCaps stores the physical range
// before the field.
HidValueCaps Value(uint16_t page, uint16_t min, uint16_t max, HidField field, int32_t physicalMin = 0,
                   int32_t physicalMax = 0) {
    return HidValueCaps{page, min, max, physicalMin, physicalMax, field};
}

// Each body is wrapped in App and parsed, and the input items must equal the expected buttons and
// values.
TEST(HidDescriptorTest, ItemsGiveTheirUsagesRangesAndPositions) {
    struct Case {
        const char* name;
        Bytes body;
        HidReportItems expected;
    };
    // Worked example for the first case: count 4 with usages 0x30 and 0x31. Usage 0x30 gets one
    // field at bit 0, and 0x31 gets the remaining three from bit 8.
    const Case cases[] = {
        {"one value per usage, the last takes the fields left",
         {0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02},
         {{},
          {Value(1, 0x30, 0x30, {0, 0, 8, 1, -127, 127}), Value(1, 0x31, 0x31, {0, 8, 8, 3, -127, 127})}}},
        {"a usage range longer than the fields is cut to them",
         {0x19, 0x30, 0x29, 0x38, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x31, {0, 0, 8, 2, 0, 0})}}},
        {"usages without a field are dropped",
         {0x09, 0x30, 0x09, 0x31, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 8, 1, 0, 0})}}},
        {"a one-byte maximum of 255 over a minimum of 0",
         {0x09, 0x30, 0x15, 0x00, 0x25, 0xFF, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 8, 1, 0, 255})}}},
        {"a negative minimum makes the maximum signed",
         {0x09, 0x30, 0x16, 0x00, 0x80, 0x26, 0xFF, 0xFF, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 16, 1, -32768, -1})}}},
        {"a four-byte unsigned maximum is held at the int32 maximum",
         {0x09, 0x30, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF, 0x75, 0x20, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 32, 1, 0, INT_MAX})}}},
        {"physical range",
         {0x09, 0x30, 0x35, 0x00, 0x46, 0xE8, 0x03, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 8, 1, 0, 0}, 0, 1000)}}},
        {"an extended usage carries its page",
         {0x0B, 0x01, 0x00, 0x0C, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(0x0C, 1, 1, {0, 0, 8, 1, 0, 0})}}},
        {"a usage page after the usage still applies to it",
         {0x09, 0x05, 0x05, 0x0C, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(0x0C, 5, 5, {0, 0, 8, 1, 0, 0})}}},
        {"pop restores the pushed globals",
         {0x75, 0x08, 0x95, 0x01, 0xA4, 0x75, 0x10, 0x95, 0x02, 0xB4, 0x09, 0x30, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 8, 1, 0, 0})}}},
        {"long and reserved items are skipped",
         {0xFE, 0x02, 0x10, 0x09, 0x31, 0x0D, 0x09, 0x09, 0x30, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 8, 1, 0, 0})}}},
        {"a delimiter set stands for its first usage",
         {0xA9, 0x01, 0x09, 0x30, 0x09, 0x31, 0xA9, 0x00, 0x09, 0x32, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 0, 8, 1, 0, 0}), Value(1, 0x32, 0x32, {0, 8, 8, 1, 0, 0})}}},
        {"a data item without usages has usage 0",
         {0x75, 0x08, 0x95, 0x02, 0x81, 0x02},
         {{}, {Value(1, 0, 0, {0, 0, 8, 2, 0, 0})}}},
        {"constant items only move the position; empty ones not even that",
         {0x75, 0x04, 0x95, 0x01, 0x81, 0x01, 0x95, 0x00, 0x09, 0x31, 0x81, 0x02, 0x09, 0x30, 0x95, 0x01,
          0x81, 0x02},
         {{}, {Value(1, 0x30, 0x30, {0, 4, 4, 1, 0, 0})}}},
        {"one-bit variables are buttons",
         {0x05, 0x09, 0x19, 0x01, 0x29, 0x02, 0x09, 0x07, 0x25, 0x01, 0x75, 0x01, 0x95, 0x04, 0x81, 0x02},
         {{HidButtonCaps{9, 1, 2, false, {0, 0, 1, 2, 0, 1}},
           HidButtonCaps{9, 7, 7, false, {0, 2, 1, 2, 0, 1}}},
          {}}},
        {"each usage of an array answers its own indexes",
         {0x05, 0x0C, 0x19, 0x01, 0x29, 0x03, 0x09, 0x10, 0x15, 0x00, 0x25, 0x07, 0x75, 0x04, 0x95, 0x02,
          0x81, 0x00},
         {{HidButtonCaps{0x0C, 1, 3, true, {0, 0, 4, 2, 0, 2}},
           HidButtonCaps{0x0C, 0x10, 0x10, true, {0, 0, 4, 2, 3, 7}}},
          {}}},
    };
    // An ASSERT inside the loop stops the whole test at the first case that does not yield one
    // collection.
    for (const Case& c : cases) {
        const auto collections = Parse(App(c.body));
        ASSERT_EQ(collections.size(), 1u) << c.name;
        EXPECT_EQ(collections[0].Items(kIn), c.expected) << c.name;
    }
}

// The usage list maps logical 1 to 4 onto 0xB5, 0xB6, 0xCD and 0xE9 in the order they are listed.
TEST(HidDescriptorTest, ArrayWithAUsageListDecodesEachIndexToItsUsage) {
    // Next, previous, play/pause, volume up as indexes 1-4; two keys at once.
    const auto collections = Parse(App({0x85, 0x07, 0x05, 0x0C, 0x09, 0xB5, 0x09, 0xB6, 0x09, 0xCD, 0x09,
                                        0xE9, 0x15, 0x01, 0x25, 0x04, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00}));
    ASSERT_EQ(collections.size(), 1u);
    struct Case {
        Bytes report;
        std::vector<uint16_t> usages;
    };
    // Indexes 3 and 1 decode to 0xCD and 0xB5, expected here as 0xB5, 0xCD. Index 4 alone gives
    // 0xE9. Indexes 0 and 5 fall outside 1 to 4 and give nothing.
    const Case cases[] = {
        {{7, 3, 1}, {0xB5, 0xCD}},
        {{7, 4, 0}, {0xE9}},
        {{7, 0, 5}, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> usages;
        EXPECT_EQ(HidGetUsages(collections[0], kIn, 0x0C, c.report, usages), HidStatus::Success);
        EXPECT_EQ(usages, c.usages);
    }
}

// Each malformed descriptor must be refused with an error that contains the expected reason and
// has no newline.
TEST(HidDescriptorTest, HostileDescriptorsFailWithOneLineReason) {
    const Bytes item8 = {0x75, 0x08, 0x95, 0x01, 0x81, 0x02};
    const Bytes closed = App({});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Worked example for the size limits: count 65535 times size 32 is 2,097,120 bits, far over
    // 4096 bytes. The 20480 one-bit fields total only 2560 bytes, so that case must trip the
    // field-count limit instead.
    const Case cases[] = {
        {"zero length", {}, "empty"},
        {"5000 bytes", Repeat({0xA1, 0x01, 0xC0, 0x00}, 1250), "more than 4096"},
        {"truncated item", Join({closed, {0x05}}), "past the end"},
        {"truncated four-byte item", Join({closed, {0x27, 0x01, 0x02}}), "past the end"},
        {"long item running past the end", Join({closed, {0xFE, 0x10, 0x00, 0x01, 0x02}}), "long item runs"},
        {"long item header cut", Join({closed, {0xFE, 0x01}}), "long item header"},
        {"push without pop", App({0xA4}), "push without pop"},
        {"pop without push", App({0xB4}), "pop without push"},
        {"pushes without end", App(Repeat({0xA4}, 1000)), "pushes"},
        {"depth 1000", Join({Repeat({0xA1, 0x01}, 1000), Repeat({0xC0}, 1000)}), "nested"},
        {"report count 65535 * size 32", App({0x75, 0x20, 0x96, 0xFF, 0xFF, 0x81, 0x02}), "longer than 4096"},
        {"report count 2^32-1 * size 256", App({0x76, 0x00, 0x01, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x01}),
         "longer than 4096"},
        {"report size above 256", App({0x76, 0x01, 0x01, 0x95, 0x01, 0x81, 0x01}), "report size 257"},
        {"report id 0", App({0x85, 0x00}), "report id 0"},
        {"report id 256", App({0x86, 0x00, 0x01}), "report id 256"},
        {"reports with and without id", App(Join({item8, {0x85, 0x01}, item8})), "with and without"},
        {"end collection without collection", {0xC0}, "end collection without"},
        {"collection never closed", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}, "not closed"},
        {"no application collection", {0x05, 0x01, 0xA1, 0x00, 0xC0}, "no application"},
        {"main item outside any collection", item8, "outside"},
        {"main item in a top-level physical collection", Join({{0xA1, 0x00}, item8, {0xC0}}), "outside"},
        {"usage min > max", App(Join({{0x19, 0x05, 0x29, 0x01}, item8})), "minimum above"},
        {"usage min without max", App(Join({{0x19, 0x05}, item8})), "other end"},
        {"usage range over two pages",
         App(Join({{0x1B, 0x01, 0x00, 0x01, 0x00, 0x2B, 0x05, 0x00, 0x02, 0x00}, item8})), "two usage pages"},
        {"usage page above 16 bits", {0x07, 0x00, 0x00, 0x01, 0x00}, "usage page"},
        {"delimiter closed without open", App({0xA9, 0x00}), "delimiter"},
        {"delimiter left open", App(Join({{0xA9, 0x01, 0x09, 0x30}, item8})), "delimiter set"},
        {"300 usages for one item", App(Repeat({0x09, 0x30}, 300)), "usages for one item"},
        {"20480 data fields", App({0x75, 0x01, 0x96, 0x00, 0x50, 0x81, 0x02}), "data fields"},
        {"400 items in one collection",
         App(Repeat(Join({{0x05, 0x09}, Repeat({0x09, 0x01}, 200), {0x75, 0x01, 0x95, 0xC8, 0x81, 0x02}}),
                    2)),
         "items in one collection"},
    };
    // Fresh output and error for each case, so nothing left by one case can satisfy the next.
    for (const Case& c : cases) {
        std::vector<HidCollectionDescription> collections;
        std::string error;
        EXPECT_FALSE(ParseReportDescriptor(c.bytes, collections, error)) << c.name;
        EXPECT_THAT(error, ::testing::HasSubstr(c.reason)) << c.name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
}

// The round trip covers every interface of four simulated device kinds plus two parsed
// descriptions. Each must encode to a non-empty descriptor within kHidMaxDescriptorSize and parse
// back equal.
TEST(HidDescriptorTest, EncodedDescriptionsParseBackUnchanged) {
    std::vector<std::vector<HidCollectionDescription>> sets;
    for (const DeviceKind kind :
         {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::MousePad, DeviceKind::Headset}) {
        const sim::DeviceSpec spec = sim::MakeDeviceSpec(kind);
        ASSERT_FALSE(spec.interfaces.empty());
        for (const sim::SimInterface& interface : spec.interfaces) {
            sets.push_back(interface.collections);
        }
    }
    // Reports longer than their fields: trailing constant bytes, and a report of constant bytes only.
    sets.push_back(
        Parse(App({0x85, 0x09, 0x09, 0x30, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x95, 0x07, 0x81, 0x01})));
    sets.push_back(Parse(App({0x75, 0x08, 0x95, 0x02, 0x91, 0x01})));
    for (size_t i = 0; i < sets.size(); ++i) {
        const Bytes bytes = EncodeReportDescriptor(sets[i]);
        ASSERT_FALSE(bytes.empty()) << "set " << i;
        EXPECT_LE(bytes.size(), kHidMaxDescriptorSize);
        EXPECT_EQ(Parse(bytes), sets[i]) << "set " << i;
    }
}

// A description no descriptor can express must encode to nothing rather than to bytes that parse
// differently.
TEST(HidDescriptorTest, EncoderRefusesWhatNoDescriptorCanSay) {
    HidCollectionDescription overlapping = SimInterface(DeviceKind::Mouse, 0)[0];
    overlapping.Items(kIn).values[1].field.bitOffset = 12;  // Y over half of X
    HidCollectionDescription idless = SimInterface(DeviceKind::Mouse, 1)[3];
    idless.usesReportIds = false;  // its fields still name report 4
    // std::span(&desc, 1) hands one description to the encoder as a one-element span.
    for (const HidCollectionDescription& desc : {overlapping, idless}) {
        EXPECT_THAT(EncodeReportDescriptor(std::span(&desc, 1)), ::testing::IsEmpty());
    }
}

}  // namespace
