/*
 * Drives CDeviceProtocol over a simulated bus and compares the exact reports it writes against
 * requests built by hand. It also checks argument rejection, fault handling, the busy flag and
 * logging. Each DeviceProtocolTest opens the command collection of one simulated mouse in SetUp
 * and clears the firmware transcript, so Sent() holds only what the test's own calls wrote. Faults
 * injected into the firmware before a call shape the replies that call sees. The last test uses a
 * fake bus instead, and the test pushes each reply by hand.
 */
#include "device/DeviceProtocol.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <numeric>
#include <sstream>
#include <thread>

#include "platform/Diagnostics.h"
#include "sim/SimBus.h"
#include "tests/FakeHidBus.h"

namespace {

using Report = std::array<uint8_t, CDeviceProtocol::kReportSize>;
using sim::Fault;

// Byte i is seed + 7·i truncated to 8 bits, so chunks differ from one another: Pattern(120, 0x11)
// starts 0x11, 0x18 and its byte 37 is 0x114 & 0xFF = 0x14.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

// The request a command must put on the wire, built from the report layout by hand.
Report Request(uint8_t command, uint8_t length, uint16_t offset, std::span<const uint8_t> data = {},
               std::span<const uint8_t> stale = {}) {
    Report r{};
    r[0] = 0x04;
    r[3] = command;
    r[4] = length;
    // The offset goes out little-endian: 0x0138 is sent as 0x38, 0x01.
    r[5] = static_cast<uint8_t>(offset & 0xFF);
    r[6] = static_cast<uint8_t>(offset >> 8);
    // Stale bytes are copied first and data over them, so past the data the report keeps the tail
    // of an earlier payload. In the third chunk of a 120-byte write, bytes 8..15 carry data
    // 112..119 and bytes 16..63 still carry data 64..111.
    std::copy(stale.begin(), stale.end(), r.begin() + 8);
    std::copy(data.begin(), data.end(), r.begin() + 8);
    // The checksum sums every byte from the command to the end, stale tail included, and is stored
    // little-endian in bytes 1 and 2. 61 bytes of at most 255 sum to at most 15555, so it always
    // fits in 16 bits.
    unsigned sum = std::accumulate(r.begin() + 3, r.end(), 0u);
    r[1] = static_cast<uint8_t>(sum & 0xFF);
    r[2] = static_cast<uint8_t>(sum >> 8);
    return r;
}

class DeviceProtocolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One simulated mouse, whose firmware object records every report written to it.
        bus_ = sim::MakeVirtualBus({DeviceKind::Mouse});
        fw_ = bus_->Device(0);
        protocol_ = std::make_unique<CDeviceProtocol>(bus_);
        ASSERT_TRUE(protocol_->OpenChannel(CommandPath()));
        // Cleared after opening so that Sent() starts empty in every test.
        fw_->ClearTranscript();
    }
    // Picks the device path of the command collection. An empty result makes OpenChannel in SetUp
    // fail the test.
    std::string CommandPath() const {
        for (const auto& path : bus_->PathsOf(0)) {
            if (path.ends_with("&col04")) {
                return path;
            }
        }
        return {};
    }
    // Copies the transcript into Reports so it compares directly with Request() values.
    std::vector<Report> Sent() const {
        auto t = fw_->Transcript();
        return {t.begin(), t.end()};
    }

    std::shared_ptr<sim::SimBus> bus_;
    std::shared_ptr<sim::Firmware> fw_;
    std::unique_ptr<CDeviceProtocol> protocol_;
};

TEST_F(DeviceProtocolTest, SingleReportCommandsHaveTheirExactBytes) {
    std::array<uint8_t, 34> info{};
    std::array<uint8_t, 6> status{};
    // Each single-report command returns 1 on success and sends exactly one report.
    ASSERT_EQ(protocol_->Begin(), 1);
    ASSERT_EQ(protocol_->ReadDeviceInfo(info), 1);
    ASSERT_EQ(protocol_->ReadStatus(status, 0x0010), 1);
    ASSERT_TRUE(protocol_->LinkCheck());
    ASSERT_EQ(protocol_->End(), 1);
    const std::vector<Report> expected = {
        Request(0x01, 0, 0), Request(0x03, 34, 0), Request(0x1A, 6, 0x0010),
        Request(0xAA, 0, 0), Request(0x02, 0, 0),
    };
    EXPECT_EQ(Sent(), expected);
    // No payload: the checksum is the command code itself.
    EXPECT_EQ(Sent()[0][1], 0x01);
    EXPECT_EQ(Sent()[0][2], 0x00);
    // The record the mouse reports: key slots, macro area, lowest resolution.
    EXPECT_EQ(info[5], 10);
    EXPECT_GT(info[6], 0);
    // Bytes 14 and 15 hold a little-endian 16-bit value.
    EXPECT_EQ(info[14] | info[15] << 8, 200);
}

TEST_F(DeviceProtocolTest, ChunkedWritesCarryTheStaleTailOfThePreviousChunk) {
    const auto data = Pattern(120, 0x11);
    // 120 bytes at 56 per report give chunks of 56, 56 and 8 at offsets 0x0100, 0x0138 and 0x0170.
    // The last report keeps the second chunk's bytes behind its 8 data bytes.
    ASSERT_EQ(protocol_->WriteMemory(data, 0x0100), 1);
    const std::span<const uint8_t> d(data);
    const std::vector<Report> expected = {
        Request(0x06, 56, 0x0100, d.subspan(0, 56)),
        Request(0x06, 56, 0x0138, d.subspan(56, 56)),
        Request(0x06, 8, 0x0170, d.subspan(112, 8), d.subspan(56, 56)),
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(fw_->ReadMemory(0x0100, 120), data);

    // Reading back through the protocol must return the bytes the firmware stored.
    std::vector<uint8_t> back(120);
    ASSERT_EQ(protocol_->ReadMemory(back, 0x0100), 1);
    EXPECT_EQ(back, data);
}

TEST_F(DeviceProtocolTest, ChunkCountsAndOffsets) {
    struct Case {
        size_t length;
        uint32_t address;
        std::vector<std::pair<uint8_t, uint16_t>> chunks;  // length, offset
    };
    // 0 bytes send nothing. 57 bytes at 0xFFC7 give a first chunk ending at 0xFFC7 + 55 = 0xFFFE,
    // so the one-byte second chunk lands on 0xFFFF, the last addressable byte, and is accepted.
    const Case cases[] = {
        {0, 0, {}},
        {21, 128, {{21, 0x0080}}},
        {56, 0, {{56, 0}}},
        {57, 0xFFC7, {{56, 0xFFC7}, {1, 0xFFFF}}},
    };
    for (const auto& c : cases) {
        fw_->ClearTranscript();
        EXPECT_EQ(protocol_->WriteMemory(Pattern(c.length, 3), c.address), 1) << c.length;
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), c.chunks.size()) << c.length;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i][4], c.chunks[i].first);
            EXPECT_EQ(sent[i][5] | sent[i][6] << 8, c.chunks[i].second);
        }
    }
    // 2 KiB of macro data: 37 chunks, offsets counted from 0.
    fw_->ClearTranscript();
    // 2048 = 36·56 + 32, so the 37th report carries 32 bytes at offset 2016.
    EXPECT_EQ(protocol_->WriteMacroData(Pattern(2048, 5)), 1);
    ASSERT_EQ(Sent().size(), 37u);
    EXPECT_EQ(Sent().back()[4], 2048 - 36 * 56);
    EXPECT_EQ(Sent().back()[5] | Sent().back()[6] << 8, 36 * 56);
    const auto area = fw_->MacroArea();
    const auto pattern = Pattern(2048, 5);
    ASSERT_GE(area.size(), pattern.size());
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), area.begin()));
}

TEST_F(DeviceProtocolTest, BadArgumentsSendNothing) {
    std::vector<uint8_t> table(512);
    // Each of these calls fails with -201 before anything is written. The failing inputs are a
    // second argument of 1, a range running past 0x10000, 0x10001 bytes, 57 status bytes, and a
    // key table buffer under the block size.
    EXPECT_EQ(protocol_->WriteKeyTable(table, 1), -201);
    EXPECT_EQ(protocol_->WriteMemory(Pattern(2, 0), 0xFFFF), -201);  // would wrap round to address 0
    std::vector<uint8_t> big(0x10001);
    EXPECT_EQ(protocol_->ReadMemory(big, 0), -201);
    std::vector<uint8_t> status(57);
    EXPECT_EQ(protocol_->ReadStatus(status, 0), -201);
    std::vector<uint8_t> small(10);
    EXPECT_EQ(protocol_->ReadKeyTable(small), -201);  // smaller than the block size
    EXPECT_TRUE(Sent().empty());

    // A block size over 512 is refused and leaves the current value, which starts at 512.
    EXPECT_FALSE(protocol_->SetBlockSize(513));
    EXPECT_EQ(protocol_->BlockSize(), 512);
    EXPECT_TRUE(protocol_->SetBlockSize(30));
    EXPECT_EQ(protocol_->BlockSize(), 30);
}

TEST_F(DeviceProtocolTest, KeyTableReadStopsAtTheFailingChunkKeepingEarlierData) {
    // A block of 120 is read in chunks of 56, 56 and 8. The fault gives the second chunk's reply
    // status 0xFE.
    ASSERT_TRUE(protocol_->SetBlockSize(120));
    fw_->InjectFault(Fault::Status(0xFE, CDeviceProtocol::kReadKeyTable, 2));
    std::vector<uint8_t> table(120, 0xEE);
    // A bad status returns -103 and stops the loop. Bytes the first chunk filled stay, and the
    // rest of the buffer is untouched, as table[56] still holding 0xEE shows.
    EXPECT_EQ(protocol_->ReadKeyTable(table), -103);
    EXPECT_EQ(Sent().size(), 2u);  // the third chunk is never asked for
    const std::vector<uint8_t> factory = {0x10, 0x01, 0x00, 0x10, 0x02, 0x00, 0x10, 0x04, 0x00};
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), table.begin()));
    EXPECT_EQ(table[56], 0xEE);

    fw_->InjectFault(Fault::Status(0xFF, CDeviceProtocol::kBegin));
    // Status 0xFF on Begin maps to -102, a different code from the 0xFE case.
    EXPECT_EQ(protocol_->Begin(), -102);
}

TEST_F(DeviceProtocolTest, ClosedChannelRefusesEveryCommandWithoutWriting) {
    // With the channel closed, every command returns 0 and LinkCheck returns false. None of them
    // writes a report, and the busy flag stays clear.
    protocol_->CloseChannel();
    std::array<uint8_t, 34> info{};
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(protocol_->Begin(), 0);
    EXPECT_EQ(protocol_->End(), 0);
    EXPECT_EQ(protocol_->ReadDeviceInfo(info), 0);
    EXPECT_EQ(protocol_->ReadMemory(std::span(buffer).first(10), 0), 0);
    EXPECT_EQ(protocol_->WriteMemory(std::span(buffer).first(10), 0), 0);
    EXPECT_EQ(protocol_->ReadKeyTable(buffer), 0);
    EXPECT_EQ(protocol_->WriteKeyTable(buffer, 0), 0);
    EXPECT_EQ(protocol_->WriteMacroData(std::span(buffer).first(10)), 0);
    EXPECT_EQ(protocol_->WriteShootData(std::span(buffer).first(10)), 0);
    EXPECT_EQ(protocol_->ReadStatus(std::span(buffer).first(6), 0), 0);
    EXPECT_EQ(protocol_->ReadSecondaryKeyTable(buffer), 0);
    EXPECT_FALSE(protocol_->LinkCheck());
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(protocol_->Busy());
}

TEST_F(DeviceProtocolTest, WrongEchoIsReadOnceMore) {
    std::array<uint8_t, 34> info{};
    // A stale reply first, the right one second: the command succeeds with the right data.
    fw_->InjectFault(Fault::WrongEcho(CDeviceProtocol::kReadDeviceInfo, 1, 1, true));
    // One stale reply is followed by a second read that gets the right reply, so the call returns
    // 1 with real data.
    EXPECT_EQ(protocol_->ReadDeviceInfo(info), 1);
    EXPECT_EQ(info[5], 10);
    // Two wrong replies: the second is taken as it is.
    fw_->InjectFault(Fault::WrongEcho(CDeviceProtocol::kBegin, 1, 2, false));
    size_t got = 0;
    Report reply{};
    // Transact exposes the raw exchange. After two wrong echoes it still returns 1, hands back the
    // second reply and reports 64 bytes read.
    EXPECT_EQ(protocol_->Transact(Request(0x01, 0, 0), reply, got), 1);
    EXPECT_EQ(reply[3], sim::WrongEchoOf(0x01));
    EXPECT_EQ(got, 64u);
}

TEST_F(DeviceProtocolTest, DeviceThatNeverAnswersGivesZeroAfterTwoReads) {
    fw_->InjectFault(Fault::NoAnswer(CDeviceProtocol::kReadMemory));
    std::vector<uint8_t> buffer(120);
    const auto start = std::chrono::steady_clock::now();
    // Two reads with no answer must take at least 2 s together before the call gives 0, and the
    // busy flag is cleared on the way out.
    EXPECT_EQ(protocol_->ReadMemory(buffer, 0), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * 1000));
    EXPECT_EQ(Sent().size(), 1u);  // the first chunk's failure ends the command
    EXPECT_FALSE(protocol_->Busy());
}

TEST_F(DeviceProtocolTest, WriteThatNeverCompletesFailsWithMinusOne) {
    fw_->InjectFault(Fault::StallWrite(CDeviceProtocol::kBegin));
    // A write that does not complete gives -1, distinct from the 0 of a missing reply.
    EXPECT_EQ(protocol_->Begin(), -1);
}

TEST_F(DeviceProtocolTest, UnplugInTheMiddleOfATransferEndsIt) {
    fw_->InjectFault(Fault::UnplugAfterReports(2));
    // The third chunk reaches the device as it goes away: no reply, and nothing after it.
    EXPECT_EQ(protocol_->WriteMemory(Pattern(200, 1), 0x200), 0);
    EXPECT_EQ(Sent().size(), 3u);
    std::array<uint8_t, 34> info{};
    // Once the device is gone, the next command fails with -1 and writes nothing.
    EXPECT_EQ(protocol_->ReadDeviceInfo(info), -1);
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(DeviceProtocolTest, CloseWakesAnExchangeWaitingForItsReply) {
    protocol_->SetLongTimeout(true);  // 5 s waits: the close must not sit them out
    fw_->InjectFault(Fault::NoAnswer(CDeviceProtocol::kBegin));
    auto pending = std::async(std::launch::async, [&] { return protocol_->Begin(); });
    // Spins until the bus shows a call blocked on its reply, so the close lands while Begin is
    // waiting.
    while (bus_->WaitingCalls(0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto start = std::chrono::steady_clock::now();
    protocol_->CloseChannel();
    // The woken exchange returns 0, well short of its 5 s wait.
    EXPECT_EQ(pending.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(DeviceProtocolTest, LightStreamIsDroppedWhileALoggedExchangeRuns) {
    const auto log = std::filesystem::temp_directory_path() / ("ms_light_" + std::to_string(::getpid()));
    std::filesystem::remove(log);
    // Routes the diagnostic log to a per-process temp file so the drop messages can be counted.
    diag::SetTarget(log.string());

    // Quiet frames: no log, no busy flag.
    ASSERT_EQ(protocol_->StreamLight(Pattern(60, 9)), 1);
    // 60 light bytes go out as two reports of 56 and 4, and the firmware holds the whole frame.
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(fw_->LightFrame(), Pattern(60, 9));

    // A logged exchange waiting for a slow reply: frames are dropped, not queued.
    fw_->ClearTranscript();
    fw_->InjectFault(Fault::Delay(300, CDeviceProtocol::kReadDeviceInfo, 1));
    auto slow = std::async(std::launch::async, [&] {
        std::array<uint8_t, 34> info{};
        return protocol_->ReadDeviceInfo(info);
    });
    // Busy() is true while the logged exchange is in flight, so the frame below arrives during the
    // 300 ms delay.
    while (!protocol_->Busy()) {
        std::this_thread::yield();
    }
    // A dropped frame still returns 1.
    EXPECT_EQ(protocol_->StreamLight(Pattern(60, 1)), 1);
    EXPECT_EQ(slow.get(), 1);

    // Long-timeout mode drops every frame, silently.
    protocol_->SetLongTimeout(true);
    EXPECT_EQ(protocol_->StreamLight(Pattern(60, 2)), 1);
    diag::SetTarget("");

    // Only the ReadDeviceInfo report reached the wire; neither later frame was sent.
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], CDeviceProtocol::kReadDeviceInfo);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    size_t drops = 0;
    // Counts each occurrence of the drop message. The frame dropped in long-timeout mode adds
    // none.
    for (size_t at = s.find("放弃灯光数据"); at != std::string::npos; at = s.find("放弃灯光数据", at + 1)) {
        ++drops;
    }
    EXPECT_EQ(drops, 2u);  // both chunks of the frame sent while busy
    std::filesystem::remove(log);
}

TEST_F(DeviceProtocolTest, CommandLogShowsRequestAndReplyInGroupsOfFour) {
    const auto log = std::filesystem::temp_directory_path() / ("ms_cmdlog_" + std::to_string(::getpid()));
    std::filesystem::remove(log);
    diag::SetTarget(log.string());
    ASSERT_EQ(protocol_->Begin(), 1);
    diag::SetTarget("");
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Six lines: a header, the request bytes and one line the test does not inspect, then the same
    // three for the reply.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "命令");
    // Bytes appear as hex pairs. The first three groups of four are separated by three spaces and
    // the rest by two, and the line shows 32 bytes.
    EXPECT_EQ(lines[1],
              "04 01 00 01   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  "
              "00 00 00 00");
    EXPECT_EQ(lines[3], "返回");
    // Each byte takes three characters, so byte 3 starts at column 9.
    EXPECT_EQ(lines[4].substr(0, 2), "04");
    EXPECT_EQ(lines[4].substr(9, 2), "01");  // the echo
    std::filesystem::remove(log);
}

// A reply whose data the simulated devices never give: the exchange succeeds, the check does not.
TEST(DeviceProtocolFakeTest, LinkCheckNeedsDataByteFF) {
    // A fake bus whose replies are pushed by hand, so the link-check reply can carry any data
    // byte.
    auto bus = std::make_shared<fakehid::FakeHidBus>();
    bus->Add("/fake/hidraw0#vid_0c45&pid_7643&mi_01&col04",
             {{0x0C45, 0x7643, 0x0102}, fakehid::VendorCollection()});
    CDeviceProtocol protocol(bus);
    ASSERT_TRUE(protocol.OpenChannel("/fake/hidraw0#vid_0c45&pid_7643&mi_01&col04"));
    auto channel = bus->LastOpened();
    for (uint8_t data0 : {0x00, 0xFF}) {
        std::vector<uint8_t> reply(64, 0);
        reply[0] = 0x04;
        reply[3] = 0xAA;
        reply[8] = data0;
        channel->PushInput(reply);
        // The reply echoes 0xAA, and LinkCheck is true only when byte 8, the first data byte, is
        // 0xFF.
        EXPECT_EQ(protocol.LinkCheck(), data0 == 0xFF);
    }
    // One request is written per check.
    EXPECT_EQ(channel->Written().size(), 2u);
}

}  // namespace
