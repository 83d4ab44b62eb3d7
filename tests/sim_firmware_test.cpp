/*
 * Drives simulated device firmware through raw 64-byte command reports and checks both its replies
 * and its stored state. SimDevice builds a virtual bus holding one device, opens that device's
 * command channel by path and passes single requests through Exchange. Chunked splits longer
 * transfers into 56-byte chunks the way the command layer does. Replies carry the status at byte 7
 * and data from byte 8. The tests compare these replies with the firmware's own views of its
 * memory, areas, counters and transcript. Kinds is indexed by position, so tests rely on entry 0
 * being the mouse and entry 1 the keyboard.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "device/KeyboardLayout.h"
#include "sim/SimBus.h"
#include "tests/wire_request.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Report = std::array<uint8_t, 64>;
using Bytes = std::vector<uint8_t>;

// Copies the wire bytes into the front of a zeroed report, so every byte past them reads 0.
Report Request(uint8_t command, uint8_t length = 0, uint16_t offset = 0, const Bytes& data = {}) {
    const Bytes bytes = wiretest::Request(command, length, offset, data);
    Report r{};
    std::copy(bytes.begin(), bytes.end(), r.begin());
    return r;
}

// Reply data starts at byte 8; bytes 0 to 7 hold the header and status.
Bytes DataOf(const Report& reply, size_t length) {
    return Bytes(reply.begin() + 8, reply.begin() + 8 + length);
}

// Per-kind expectations; an area size of 0 means the kind has no such area, and the command test
// turns that into zero-length or offset-0 requests.
struct KindCase {
    DeviceKind kind;
    const char* commandPath;  // on a bus that holds this device alone
    Bytes deviceInfo;         // the 34-byte record, trailing zeros left out
    Bytes status;
    uint32_t macroArea;
    uint32_t recoilArea;
};

// Built once on first call as a function-local static, so the returned reference stays valid for
// every test.
const std::vector<KindCase>& Kinds() {
    static const std::vector<KindCase> kinds = {
        {DeviceKind::Mouse,
         "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col04",
         {0x01, 0x02, 0x02, 0x01, 0x05, 0x0A, 0x10, 0x10, 0x07, 0x05, 0x05, 0, 0, 0, 0xC8, 0x00, 0x70, 0x30},
         {100, 0, 0, 0, 0, 0},
         2048,
         2048},
        {DeviceKind::Keyboard,
         "/sim/hidraw1#vid_1209&pid_0001&mi_01&col04",
         {0x01, 0x01, 0x02, 0x01, 0x03, 0x79, 0x20, 0x00, 0x7E, 0x00, 0x04},
         {0, 0, 0, 0, 0, 0},
         4096,
         0},
        {DeviceKind::MousePad,
         "/sim/hidraw1#vid_1209&pid_0002&mi_01&col04",
         {0x01, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0F},
         {100, 0, 0, 0, 0, 0},
         0,
         0},
        {DeviceKind::Headset,
         "/sim/hidraw0#vid_1209&pid_0003&mi_03",
         {0x01, 0x07, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0D},
         {0, 0, 0, 0, 0, 0},
         0,
         0},
    };
    return kinds;
}

// One simulated device alone on its bus, with its command channel open.
class SimDevice {
  public:
    // bus_ is declared before firmware_, so it is already built when Device(0) is taken from it.
    // The channel is opened after both, and a failed open leaves it null for Open() to report.
    explicit SimDevice(const KindCase& kind)
        : bus_(sim::MakeVirtualBus({kind.kind})), firmware_(bus_->Device(0)) {
        channel_ = bus_->Open(kind.commandPath, HidOpenFlags{});
    }

    bool Open() const { return channel_ != nullptr; }
    sim::Firmware& Firmware() { return *firmware_; }

    // One request out, its reply back. Replies are queued as the request is taken, so no wait is needed.
    Report Exchange(const Report& request) {
        size_t moved = 0;
        // The write may wait up to 1000 ms. The read passes 0 and depends on the reply already
        // being queued. `moved` is reused, so only the read's count is checked.
        EXPECT_EQ(channel_->Write(request.data(), request.size(), 1000, moved), HidIoStatus::Ok);
        Report reply{};
        EXPECT_EQ(channel_->Read(reply.data(), reply.size(), 0, moved), HidIoStatus::Ok);
        EXPECT_EQ(moved, reply.size());
        return reply;
    }

    // Moves `total` bytes in 56-byte chunks the way the command layer does: each chunk keeps the data
    // of the previous one behind its own length.
    Bytes Chunked(uint8_t command, uint32_t base, const Bytes& source, size_t total, uint8_t& status) {
        Bytes read;
        // One report is reused for every chunk, so bytes past a chunk's length still hold the
        // previous chunk's data.
        Report request = Request(command);
        status = 0;
        // Stops at the first nonzero status; the failing chunk's data is still appended. For
        // example, 120 bytes go as chunks of 56, 56 and 8 at base, base+56 and base+112.
        for (size_t position = 0; position < total && status == 0; position += 56) {
            const size_t length = std::min<size_t>(56, total - position);
            request[4] = static_cast<uint8_t>(length);
            request[5] = static_cast<uint8_t>((base + position) & 0xFF);
            request[6] = static_cast<uint8_t>((base + position) >> 8);
            // An empty source marks a read: no data is copied and the request area keeps whatever
            // it held.
            if (!source.empty()) {
                std::copy_n(source.begin() + position, length, request.begin() + 8);
            }
            // The checksum is the 16-bit sum of bytes 3 through 63, stored little-endian in bytes
            // 1 and 2. It is computed after the length, offset and data are placed, so stale
            // trailing bytes count too.
            const unsigned sum = std::accumulate(request.begin() + 3, request.end(), 0u);
            request[1] = static_cast<uint8_t>(sum & 0xFF);
            request[2] = static_cast<uint8_t>(sum >> 8);
            const Report reply = Exchange(request);
            status = reply[7];
            const Bytes data = DataOf(reply, length);
            read.insert(read.end(), data.begin(), data.end());
        }
        return read;
    }

  private:
    std::shared_ptr<sim::SimBus> bus_;
    std::shared_ptr<sim::Firmware> firmware_;
    std::shared_ptr<IHidChannel> channel_;
};

struct CommandCase {
    const char* what;
    uint8_t command;
    uint8_t length;
    uint16_t offset;
    uint8_t status;
};

TEST(SimFirmwareTest, EveryKindAnswersEachCommandWithEchoStatusAndData) {
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(DeviceKindName(kind.kind));
        SimDevice device(kind);
        ASSERT_TRUE(device.Open());
        // Truncating to 16 bits is harmless here: the largest area is 4096.
        const uint16_t macroEnd = static_cast<uint16_t>(kind.macroArea);
        const uint16_t recoilEnd = static_cast<uint16_t>(kind.recoilArea);
        // With memory answering 16 bytes at 0xFFF0 but refusing 2 at 0xFFFF, memory ends at
        // 0x10000. A length of 57 exceeds the 56-byte chunk limit and is refused with 0xFF, like
        // an unknown command, whereas range errors give 0xFE.
        const std::vector<CommandCase> commands = {
            {"begin", 0x01, 0, 0, 0x00},
            {"end", 0x02, 0, 0, 0x00},
            {"device info", 0x03, 34, 0, 0x00},
            {"memory at 0", 0x05, 1, 0, 0x00},
            {"status", 0x1A, 6, 0, 0x00},
            {"link check", 0xAA, 0, 0, 0x00},
            {"last memory bytes", 0x05, 16, 0xFFF0, 0x00},
            {"memory past its end", 0x05, 2, 0xFFFF, 0xFE},
            {"chunk over 56", 0x05, 57, 0, 0xFF},
            {"unknown command", 0x04, 0, 0, 0xFF},
            {"key table past its bank", 0x07, 13, 500, 0xFE},
            {"key table bank 1", 0x09, 3, 512, 0xFE},
            {"slot bytes past the bank", 0x1B, 1, 170, 0xFE},
            {"status past its area", 0x1A, 1, 64, 0xFE},
            {"light frame past its end", 0x12, 1, 512, 0xFE},
            {"macro fits", 0x15, static_cast<uint8_t>(kind.macroArea ? 1 : 0),
             static_cast<uint16_t>(macroEnd ? macroEnd - 1 : 0), 0x00},
            {"macro past the area", 0x15, 2, static_cast<uint16_t>(macroEnd ? macroEnd - 1 : 0), 0xFE},
            {"recoil past the area", 0x17, 2, static_cast<uint16_t>(recoilEnd ? recoilEnd - 1 : 0), 0xFE},
        };
        for (const CommandCase& c : commands) {
            SCOPED_TRACE(c.what);
            // Every request, reads and zero-length ones included, carries 56 bytes of 0xA5 as
            // data.
            const Report request = Request(c.command, c.length, c.offset, Bytes(56, 0xA5));
            const Report reply = device.Exchange(request);
            // The reply's first byte is always 4. Byte 3 and the length and offset bytes 4 to 6
            // must come back exactly as sent.
            EXPECT_EQ(reply[0], 4);
            EXPECT_THAT(Bytes(reply.begin() + 3, reply.begin() + 7),
                        ElementsAreArray(request.begin() + 3, request.begin() + 7));
            EXPECT_EQ(reply[7], c.status);
        }
        Bytes info = kind.deviceInfo;
        // deviceInfo omits trailing zeros, so it is padded back to the full 34 bytes before
        // comparing.
        info.resize(34, 0);
        EXPECT_THAT(DataOf(device.Exchange(Request(0x03, 34)), 34), ElementsAreArray(info));
        EXPECT_THAT(DataOf(device.Exchange(Request(0x1A, 6)), 6), ElementsAreArray(kind.status));
        EXPECT_EQ(DataOf(device.Exchange(Request(0xAA)), 1)[0], 0xFF);
        // The command list holds one begin and one end, so each counter reads exactly 1. No
        // request built here may fail the firmware's checksum check.
        EXPECT_EQ(device.Firmware().Counters().begins, 1u);
        EXPECT_EQ(device.Firmware().Counters().ends, 1u);
        EXPECT_EQ(device.Firmware().Counters().badChecksums, 0u);
    }
}

TEST(SimFirmwareTest, ChunkedMemoryWritesReadBackAndNeverSpillPastAChunksLength) {
    SimDevice device(Kinds()[0]);
    Bytes image(120);
    std::iota(image.begin(), image.end(), 1);
    uint8_t status = 0;
    // Writes 120 bytes (values 1 to 120) at 0x1234 in chunks of 56, 56 and 8.
    device.Chunked(0x06, 0x1234, image, image.size(), status);
    ASSERT_EQ(status, 0);
    // The last chunk (8 bytes) still carries 48 stale bytes of the one before; none may land.
    EXPECT_THAT(device.Firmware().ReadMemory(0x1234, 121), ElementsAreArray([&] {
                    Bytes expected = image;
                    expected.push_back(0);
                    return expected;
                }()));
    EXPECT_THAT(device.Chunked(0x05, 0x1234, {}, image.size(), status), ElementsAreArray(image));
    EXPECT_EQ(status, 0);

    // A chunk that would cross the end of memory fails whole: nothing of it is written.
    device.Exchange(Request(0x06, 16, 0xFFF1, Bytes(16, 0xEE)));
    EXPECT_THAT(device.Firmware().ReadMemory(0xFFF0, 16), ElementsAreArray(Bytes(16, 0)));
}

TEST(SimFirmwareTest, WritesLandInTheirOwnAreas) {
    SimDevice device(Kinds()[0]);  // the mouse has every area
    struct AreaCase {
        uint8_t command;
        Bytes (*area)(sim::Firmware&);
    };
    const std::vector<AreaCase> cases = {
        {0x15, [](sim::Firmware& f) { return f.MacroArea(); }},
        {0x17, [](sim::Firmware& f) { return f.RecoilArea(); }},
        {0x09, [](sim::Firmware& f) { return f.KeyAssignments(); }},
        {0x12, [](sim::Firmware& f) { return f.LightFrame(); }},
    };
    Bytes image(30);
    std::iota(image.begin(), image.end(), 0x40);
    // Snapshot of the first 0x400 bytes of memory. Comparing it afterwards shows that area writes
    // do not touch plain memory there.
    const Bytes before = device.Firmware().ReadMemory(0, 0x400);
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.command);
        uint8_t status = 0;
        // 30 bytes fit in one chunk, so each command costs exactly one exchange.
        device.Chunked(c.command, 0, image, image.size(), status);
        ASSERT_EQ(status, 0);
        const Bytes area = c.area(device.Firmware());
        ASSERT_GE(area.size(), 30u);
        EXPECT_THAT(Bytes(area.begin(), area.begin() + 30), ElementsAreArray(image));
    }
    EXPECT_EQ(device.Firmware().ReadMemory(0, 0x400), before);
    // Only the 0x12 write was a light frame. The four single-chunk writes account for the four
    // transcript entries.
    EXPECT_EQ(device.Firmware().Counters().lightFrames, 1u);
    EXPECT_EQ(device.Firmware().Transcript().size(), 4u);
}

// What "sim read-area" shows: an area up to the highest byte any write reached, whatever came after.
TEST(SimFirmwareTest, MacroAndRecoilAreasKeepTheirHighestWrittenByte) {
    SimDevice device(Kinds()[0]);
    using Area = sim::Firmware::Area;
    EXPECT_TRUE(device.Firmware().WrittenArea(Area::kMacro).empty());
    uint8_t status = 0;
    // 70 bytes go in chunks of 56 and 14. The later 10-byte block overwrites the first 10 bytes
    // but leaves the mark at 70.
    device.Chunked(0x15, 0, Bytes(70, 0x11), 70, status);  // two chunks
    device.Chunked(0x15, 0, Bytes(10, 0x22), 10, status);  // a shorter block later
    Bytes expected(70, 0x11);
    std::fill_n(expected.begin(), 10, 0x22);
    EXPECT_THAT(device.Firmware().WrittenArea(Area::kMacro), ElementsAreArray(expected));
    EXPECT_TRUE(device.Firmware().WrittenArea(Area::kRecoil).empty()) << "each area keeps its own mark";
    // A chunk the area refuses (past its end) moves no mark.
    device.Exchange(Request(0x17, 56, 2048 - 8, Bytes(56, 0x33)));
    EXPECT_TRUE(device.Firmware().WrittenArea(Area::kRecoil).empty());
    device.Chunked(0x17, 0, Bytes(4, 0x44), 4, status);
    EXPECT_THAT(device.Firmware().WrittenArea(Area::kRecoil), ElementsAre(0x44, 0x44, 0x44, 0x44));
}

TEST(SimFirmwareTest, MouseKeyTableHoldsItsFactoryCodesEvenAfterAWrite) {
    SimDevice device(Kinds()[0]);
    // Ten three-byte key codes, read back through command 0x07.
    const Bytes factory = {0x10, 0x01, 0x00, 0x10, 0x02, 0x00, 0x10, 0x04, 0x00, 0x10,
                           0x10, 0x00, 0x10, 0x08, 0x00, 0x13, 0x01, 0x00, 0x13, 0x02,
                           0x00, 0xA0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_THAT(DataOf(device.Exchange(Request(0x07, 30)), 30), ElementsAreArray(factory));

    Bytes remapped = factory;
    remapped[0] = 0x70;  // left button runs a macro
    // The write goes through 0x09. It changes what KeyAssignments reports, while reads through
    // 0x07 keep returning the factory table.
    device.Exchange(Request(0x09, 30, 0, remapped));
    EXPECT_THAT(device.Firmware().KeyAssignments(), ElementsAreArray(remapped));
    EXPECT_THAT(DataOf(device.Exchange(Request(0x07, 30)), 30), ElementsAreArray(factory));
}

TEST(SimFirmwareTest, KeyboardSlotsAreTheLayoutWithoutItsBlanks) {
    const auto& layout = KeyboardDefaultLayout();
    const KeyCode blank{0x20, 0x00, 0x00};
    // A few rows checked by hand; a slip in the data would mis-name keys on the device.
    struct Row {
        size_t position;
        KeyCode code;
    };
    for (const Row& row :
         {Row{0, {0x20, 0x00, 0x29}}, Row{12, {0x20, 0x00, 0x45}}, Row{16, {0xA0, 0x1B, 0x00}},
          Row{17, {0xA0, 0x24, 0x00}}, Row{52, {0x20, 0x00, 0x13}}, Row{84, {0x20, 0x02, 0x00}},
          Row{110, {0xA0, 0x01, 0x00}}, Row{120, {0xD0, 0xA2, 0x01}}, Row{125, {0x20, 0x80, 0x00}}}) {
        EXPECT_EQ(layout[row.position], row.code) << "position " << row.position;
    }
    Bytes expectedSlots;
    Bytes expectedLeds;
    std::set<KeyCode> seen;
    // Blank positions may only be 18, 19, 20, 62 or 104; they get no slot and no LED entry. Each
    // non-blank code must be unique, adds its three bytes to the slots and its layout position to
    // the LEDs.
    for (size_t position = 0; position < layout.size(); ++position) {
        if (layout[position] == blank) {
            EXPECT_THAT(position, ::testing::AnyOf(18, 19, 20, 62, 104));
            continue;
        }
        EXPECT_TRUE(seen.insert(layout[position]).second) << "position " << position << " repeats a code";
        expectedSlots.insert(expectedSlots.end(),
                             {layout[position].type, layout[position].p1, layout[position].p2});
        expectedLeds.push_back(static_cast<uint8_t>(position));
    }
    // 121 keys give 363 slot bytes, read in seven chunks (six of 56 plus 27). The 121 LED bytes
    // come in chunks of 56, 56 and 9.
    ASSERT_EQ(expectedLeds.size(), 121u);

    SimDevice device(Kinds()[1]);
    uint8_t status = 0;
    EXPECT_THAT(device.Chunked(0x07, 0, {}, 363, status), ElementsAreArray(expectedSlots));
    EXPECT_EQ(status, 0);
    EXPECT_THAT(device.Chunked(0x1B, 0, {}, 121, status), ElementsAreArray(expectedLeds));
    EXPECT_EQ(status, 0);
}

TEST(SimFirmwareTest, SettingsRecordsSitWhereEachKindKeepsThem) {
    struct RecordCase {
        size_t kind;
        uint32_t address;
        Bytes head;  // the first bytes of the record
    };
    // Each case reads the first bytes of a record by address through 0x05. For the mouse, profile
    // 4's record sits at 4 × 128 + 14 = 526. For the keyboard, one record sits at 2 × 25 = 50.
    const std::vector<RecordCase> cases = {
        {0, 0, {0, 0, 4, 2, 0, 1, 0xFF, 0, 0}},
        {0, 4 * 128 + 14, {3, 2, 6, 14, 30, 1, 61}},  // profile 4: polling, stages 0-3, active, stage 4
        {1, 2 * 25, {0, 1, 4, 2, 0, 1, 0x00, 0x99, 0xFF}},
        {1, 19, {0, 0, 0, 3}},  // W flag, 6-key flag, Windows lock, polling rate
        {2, 0, {0, 0, 4, 2, 1, 1, 0xFF, 0x40, 0x00, 0x01, 0x0F}},
        {3, 0, {0, 0, 4, 2, 1, 1, 0x00, 0xFF, 0x80, 0x01, 0x0F}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh device for each case, so every read sees factory contents.
        SimDevice device(Kinds()[c.kind]);
        const Report reply = device.Exchange(
            Request(0x05, static_cast<uint8_t>(c.head.size()), static_cast<uint16_t>(c.address)));
        EXPECT_THAT(DataOf(reply, c.head.size()), ElementsAreArray(c.head));
    }
}

}  // namespace
