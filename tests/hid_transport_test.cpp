/*
 * Drives CHidTransport against a FakeHidBus holding three devices, checking how Open takes
 * attributes, caps and the interface and collection numbers from the bus and the path, how reads
 * and writes honour timeouts and are woken by Close or a reopen, how DecodeInputReport fills the
 * decode items, and how path enumeration steps through the bus. The fixture shares one bus between
 * test and transport, so each test reaches the channel just opened through LastOpened to push
 * input, force write outcomes or wait until calls block. Calls that may block run through
 * Background so a missed wake-up fails instead of hanging.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device/HidTransport.h"
#include "device/WireTrace.h"
#include "tests/FakeHidBus.h"

namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// The mi_ and col parts of a path are what InterfaceNumber and CollectionNumber report; the first
// two paths name one device with two collections.
constexpr const char* kNotifyPath = "/fake/hidraw2#vid_0c45&pid_7643&mi_01&col03";
constexpr const char* kCommandPath = "/fake/hidraw2#vid_0c45&pid_7643&mi_01&col04";
constexpr const char* kMixedPath = "/fake/hidraw5#vid_1234&pid_0001&mi_02&col01";

// Consumer array with report id 3 plus three values with report id 5.
HidCollectionDescription MixedCollection() {
    HidCollectionDescription desc = fakehid::ConsumerCollection();
    // Four input bytes: id 5 and the three one-byte axes, whose logical 0..100 scales to 0..1000.
    desc.reportByteLength[static_cast<int>(HidReportType::Input)] = 4;
    HidValueCaps axes;
    axes.usagePage = 0x01;
    axes.usageMin = 0x30;
    axes.usageMax = 0x32;
    axes.physicalMin = 0;
    axes.physicalMax = 1000;
    axes.field = HidField{5, 8, 8, 3, 0, 100};
    desc.Items(HidReportType::Input).values.push_back(axes);
    return desc;
}

// Runs `call` on its own thread; Result() insists it ends, so a missed wake-up fails instead of hanging.
template <class T>
class Background {
  public:
    template <class F>
    explicit Background(F call) : future_(std::async(std::launch::async, std::move(call))) {}
    // Waits at most `limit`; calling Result on a call that has not ended would block.
    bool Ended(std::chrono::milliseconds limit = 10s) {
        return future_.wait_for(limit) == std::future_status::ready;
    }
    T Result() { return future_.get(); }

  private:
    // A future from std::async blocks in its destructor until the call ends, so a call never woken
    // would keep the test from finishing; the tests abort the channel then.
    std::future<T> future_;
};

struct IoResult {
    // Defaults no call should leave, so the tests can tell the transport overwrote both fields.
    int result = -1;
    size_t transferred = 99;
    std::vector<uint8_t> data;
};

class HidTransportTest : public ::testing::Test {
  protected:
    HidTransportTest() {
        bus->Add(kNotifyPath, {{0x0C45, 0x7643, 0x0102}, fakehid::ConsumerCollection()});
        bus->Add(kCommandPath, {{0x0C45, 0x7643, 0x0102}, fakehid::VendorCollection()});
        bus->Add(kMixedPath, {{0x1234, 0x0001, 0x0001}, MixedCollection()});
    }

    IoResult Read(int timeoutMs) {
        IoResult r;
        // Filled with 0xEE and cut to the reported length, so only delivered bytes are compared.
        r.data.assign(64, 0xEE);
        r.result = transport.ReadReport(r.data.data(), r.data.size(), timeoutMs, r.transferred);
        r.data.resize(r.transferred);
        return r;
    }
    IoResult Write(int timeoutMs) {
        IoResult r;
        r.data.assign(64, 0);
        // Report id 4, the vendor collection's, then zeros; all 64 bytes are offered.
        r.data[0] = 4;
        r.result = transport.WriteReport(r.data.data(), r.data.size(), timeoutMs, r.transferred);
        return r;
    }

    // Declared before transport so it is constructed first, as transport's initializer takes it.
    std::shared_ptr<fakehid::FakeHidBus> bus = std::make_shared<fakehid::FakeHidBus>();
    CHidTransport transport{bus};
};

TEST_F(HidTransportTest, OpenTakesAttributesCapsAndBuildsBuffersAndDecodeLists) {
    // The flags are read, write, overlapped and exclusive, as the channel's Flags confirm below.
    ASSERT_TRUE(transport.Open(kMixedPath, true, true, true, false));
    EXPECT_TRUE(transport.IsOpen());
    const auto channel = bus->LastOpened();
    EXPECT_TRUE(channel->Flags().read && channel->Flags().write && channel->Flags().overlapped);
    EXPECT_FALSE(channel->Flags().exclusive);
    EXPECT_EQ(transport.Path(), kMixedPath);
    EXPECT_EQ(transport.Attributes().vendorId, 0x1234);
    EXPECT_EQ(transport.Attributes().productId, 0x0001);
    EXPECT_EQ(transport.InterfaceNumber(), 2u);
    EXPECT_EQ(transport.CollectionNumber(), 1u);

    const HidCaps& caps = transport.Caps();
    EXPECT_EQ(caps.usagePage, 0x000C);
    EXPECT_EQ(caps.usage, 0x0001);
    // No output report, so the output buffer is empty while the input one is four zeros.
    EXPECT_EQ(caps.inputReportByteLength, 4);
    EXPECT_EQ(caps.outputReportByteLength, 0);
    EXPECT_EQ(caps.numberButtonCaps[0], 1);
    EXPECT_EQ(caps.numberValueCaps[0], 1);
    EXPECT_EQ(transport.ReportBuffer(HidReportType::Input), std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(transport.ReportBuffer(HidReportType::Output).empty());

    const auto& items = transport.InputDecodeItems();
    ASSERT_EQ(items.size(), 4u);  // one button item, one value item per usage of the range
    EXPECT_TRUE(items[0].isButton);
    EXPECT_EQ(items[0].usagePage, 0x0C);
    EXPECT_EQ(items[0].reportId, 3);
    // The consumer array keeps its usage range up to 0x0FFF and room for one usage, with the usage
    // list sized to match.
    EXPECT_EQ(items[0].usageMax, 0x0FFF);
    EXPECT_EQ(items[0].maxUsageListLength, 1u);
    EXPECT_EQ(items[0].usages.size(), 1u);
    // Each value item stands for one usage of 0x30..0x32, in order, all in report 5.
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(items[i].isButton);
        EXPECT_EQ(items[i].reportId, 5);
        EXPECT_EQ(items[i].usage, 0x30 + i - 1);
    }

    // Close aborts the channel and drops the decode items and report buffers with it.
    transport.Close();
    EXPECT_FALSE(transport.IsOpen());
    EXPECT_TRUE(channel->Aborted());
    EXPECT_TRUE(transport.InputDecodeItems().empty());
    EXPECT_TRUE(transport.ReportBuffer(HidReportType::Input).empty());
}

TEST_F(HidTransportTest, FailedOpenLeavesTheTransportClosed) {
    const std::string longest = "/fake/" + std::string(253, 'x');  // 259 characters: still fits
    const std::string tooLong = longest + "y";
    bus->Add(longest, {{1, 2, 3}, fakehid::ConsumerCollection()});
    bus->Add(tooLong, {{1, 2, 3}, fakehid::ConsumerCollection()});
    ASSERT_EQ(longest.size(), 259u);

    // The 259-character path opens; one more character must fail before reaching the bus.
    EXPECT_TRUE(transport.Open(longest, true, true, true, false));
    const auto previous = bus->LastOpened();

    // A refused path still closes what was open.
    EXPECT_FALSE(transport.Open(tooLong, true, true, true, false));
    EXPECT_FALSE(transport.IsOpen());
    EXPECT_TRUE(previous->Aborted());
    EXPECT_EQ(bus->LastOpened(), previous);  // never reached the bus

    // hidraw9 was never added to the bus, so the open fails there.
    EXPECT_FALSE(transport.Open("/fake/hidraw9#vid_0c45&pid_7643&mi_01&col04", true, true, true, false));
    EXPECT_FALSE(transport.IsOpen());

    // Without a bus neither opening nor enumeration can work.
    CHidTransport busless;
    EXPECT_FALSE(busless.Open(kNotifyPath, true, true, true, false));
    EXPECT_FALSE(busless.EnumeratePaths());
}

TEST_F(HidTransportTest, ClosedTransportFailsAtOnce) {
    // With nothing open, reads and writes return 0 with nothing moved and without waiting, even
    // for the unlimited timeout -1.
    IoResult r = Read(-1);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.transferred, 0u);
    r = Write(-1);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.transferred, 0u);
    EXPECT_FALSE(transport.DecodeInputReport(std::vector<uint8_t>{3, 1, 4}.data(), 3));

    ASSERT_TRUE(transport.Open(kCommandPath, true, true, true, false));
    transport.Close();
    EXPECT_EQ(Read(-1).result, 0);
    EXPECT_EQ(Write(-1).result, 0);
}

TEST_F(HidTransportTest, MovedReportsAreCountedAndTraced) {
    const auto tracePath = std::filesystem::path(::testing::TempDir()) / "hid_transport_trace.txt";
    // Removed first so only this test's lines are in the file.
    std::filesystem::remove(tracePath);
    ASSERT_TRUE(wiretrace::Open(tracePath.string()));

    ASSERT_TRUE(transport.Open(kNotifyPath, true, true, true, false));
    const auto channel = bus->LastOpened();
    // The write reports all 64 bytes and the channel holds them byte for byte.
    IoResult w = Write(1000);
    EXPECT_NE(w.result, 0);
    EXPECT_EQ(w.transferred, 64u);
    ASSERT_EQ(channel->Written().size(), 1u);
    EXPECT_EQ(channel->Written()[0], w.data);

    channel->PushInput({3, 0x01, 0x04});
    IoResult r = Read(1000);
    EXPECT_NE(r.result, 0);
    EXPECT_THAT(r.data, ElementsAre(3, 0x01, 0x04));
    // The read's timeout reaches the channel unchanged.
    EXPECT_EQ(channel->LastReadTimeout(), 1000);

    // Nothing that failed reaches the trace.
    channel->SetWriteMode(fakehid::WriteMode::Fail);
    w = Write(1000);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.transferred, 0u);
    // Read(0) finds no queued input, so it fails and traces nothing either.
    EXPECT_EQ(Read(0).result, 0);
    wiretrace::Close();

    std::ifstream in(tracePath);
    std::string first;
    std::string second;
    std::string third;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_FALSE(std::getline(in, third));
    // Each line is a direction letter, then a space and two hex digits per byte, so the 64-byte
    // write is 1 + 64 * 3 = 193 characters.
    EXPECT_EQ(first.substr(0, 12), "W 04 00 00 0");
    EXPECT_EQ(first.size(), 1 + 64 * 3u);
    EXPECT_EQ(second, "R 03 01 04");
}

TEST_F(HidTransportTest, UnlimitedReadReturnsWhenAReportArrives) {
    ASSERT_TRUE(transport.Open(kNotifyPath, true, true, true, false));
    const auto channel = bus->LastOpened();
    Background<IoResult> reader([&] { return Read(-1); });
    // Holds until the reader is blocked in the channel, so the input pushed next must wake a
    // waiting read rather than be found queued.
    ASSERT_TRUE(channel->WaitForWaiters(1));
    // -1 is passed through unchanged, meaning no limit.
    EXPECT_EQ(channel->LastReadTimeout(), -1);

    channel->PushInput({3, 0x01, 0x04});
    ASSERT_TRUE(reader.Ended());
    const IoResult r = reader.Result();
    EXPECT_NE(r.result, 0);
    EXPECT_THAT(r.data, ElementsAre(3, 0x01, 0x04));
}

TEST_F(HidTransportTest, WriteThatNeverCompletesFailsAfterItsTimeout) {
    ASSERT_TRUE(transport.Open(kCommandPath, true, true, true, false));
    // The channel accepts the write but never completes it, so only the 40 ms timeout ends it.
    bus->LastOpened()->SetWriteMode(fakehid::WriteMode::NeverComplete);
    const auto start = std::chrono::steady_clock::now();
    const IoResult w = Write(40);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.transferred, 0u);
    EXPECT_TRUE(transport.IsOpen());  // a timeout is no reason to close
}

TEST_F(HidTransportTest, CloseFromAnotherThreadWakesTheWaitingReadAndWrite) {
    ASSERT_TRUE(transport.Open(kCommandPath, true, true, true, false));
    const auto channel = bus->LastOpened();
    channel->SetWriteMode(fakehid::WriteMode::NeverComplete);
    Background<IoResult> reader([&] { return Read(-1); });
    Background<IoResult> writer([&] { return Write(-1); });
    // Both calls are blocked in the channel before Close runs on a third thread.
    ASSERT_TRUE(channel->WaitForWaiters(2));

    std::thread closer([&] { transport.Close(); });
    closer.join();
    // Both outcomes are taken before asserting so a stuck call can still be freed below.
    const bool readEnded = reader.Ended();
    const bool writeEnded = writer.Ended();
    EXPECT_TRUE(readEnded);
    EXPECT_TRUE(writeEnded);
    if (!readEnded || !writeEnded) {
        channel->Abort();  // free the stuck thread so the test can end
    }
    // Woken calls report failure with nothing moved.
    for (IoResult r : {reader.Result(), writer.Result()}) {
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.transferred, 0u);
    }
}

TEST_F(HidTransportTest, ReopeningWakesCallsOnTheOldChannelAndServesTheNewOne) {
    ASSERT_TRUE(transport.Open(kNotifyPath, true, true, true, false));
    const auto old = bus->LastOpened();
    Background<IoResult> reader([&] { return Read(-1); });
    ASSERT_TRUE(old->WaitForWaiters(1));

    // Reopening closes the old channel first, which must wake the read blocked on it.
    ASSERT_TRUE(transport.Open(kNotifyPath, true, true, true, false));
    const bool ended = reader.Ended();
    EXPECT_TRUE(ended);
    if (!ended) {
        old->Abort();
    }
    EXPECT_EQ(reader.Result().result, 0);

    // The new open gives a new channel, and reads are now served from it.
    const auto fresh = bus->LastOpened();
    ASSERT_NE(fresh, old);
    fresh->PushInput({3, 0x04, 0x04});
    EXPECT_NE(Read(1000).result, 0);
}

TEST_F(HidTransportTest, DecodingFillsTheItemsOfTheReportsIdOnly) {
    ASSERT_TRUE(transport.Open(kMixedPath, true, true, true, false));
    const std::vector<uint8_t> consumer = {3, 0x01, 0x04, 0};
    // Id 3 decodes only the consumer item; the value items of report 5 stay undecoded.
    ASSERT_TRUE(transport.DecodeInputReport(consumer.data(), consumer.size()));
    // auto makes a copy, so later decodes leave this one unchanged until it is reassigned.
    auto items = transport.InputDecodeItems();
    EXPECT_TRUE(items[0].decoded);
    EXPECT_THAT(items[0].usages, ElementsAre(0x401));
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(items[i].decoded);
    }

    const std::vector<uint8_t> axes = {5, 0, 50, 100};
    ASSERT_TRUE(transport.DecodeInputReport(axes.data(), axes.size()));
    items = transport.InputDecodeItemsSnapshot();
    EXPECT_FALSE(items[0].decoded);  // still holding 0x401 from before must not count
    // Axes 0, 50 and 100 of logical 0..100 scale to 0, 500 and 1000.
    const int32_t scaled[] = {0, 500, 1000};
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(items[i].decoded);
        EXPECT_EQ(items[i].status, HidStatus::Success);
        EXPECT_EQ(items[i].scaledValue, scaled[i - 1]);
    }
    EXPECT_EQ(items[2].rawValue, 50u);

    // An empty array slot ends the list at once.
    const std::vector<uint8_t> none = {3, 0, 0, 0};
    ASSERT_TRUE(transport.DecodeInputReport(none.data(), none.size()));
    // The item's one-slot list holds the 0 from the report.
    EXPECT_THAT(transport.InputDecodeItems()[0].usages, ElementsAre(0));
}

TEST_F(HidTransportTest, ShortOrUnknownReportsDecodeNothing) {
    ASSERT_TRUE(transport.Open(kMixedPath, true, true, true, false));
    const std::vector<std::vector<uint8_t>> bad = {
        {5, 0, 50},    // one value short
        {3, 0x01},     // half a consumer usage
        {9, 1, 2, 3},  // an id no item uses
        {},
    };
    // Whether too short, of an unknown id or empty, each report fails and leaves every item
    // undecoded.
    for (const auto& report : bad) {
        EXPECT_FALSE(transport.DecodeInputReport(report.data(), report.size())) << report.size();
        for (const DecodeItem& item : transport.InputDecodeItems()) {
            EXPECT_FALSE(item.decoded);
        }
    }
    // Items still record why: after the empty report the first value item says ReportTooShort.
    EXPECT_EQ(transport.InputDecodeItems()[1].status, HidStatus::ReportTooShort);
    // A null report fails even with a length given.
    EXPECT_FALSE(transport.DecodeInputReport(nullptr, 4));
}

TEST_F(HidTransportTest, EnumerationListsEveryPathOnceUntilFreed) {
    EXPECT_EQ(transport.NextPath(), std::nullopt);
    ASSERT_TRUE(transport.EnumeratePaths());
    std::vector<std::string> seen;
    while (auto path = transport.NextPath()) {
        seen.push_back(*path);
    }
    // Each path comes once, in the order added to the bus.
    EXPECT_THAT(seen, ElementsAre(kNotifyPath, kCommandPath, kMixedPath));

    ASSERT_TRUE(transport.EnumeratePaths());  // starts over
    EXPECT_EQ(transport.NextPath(), kNotifyPath);
    // FreePaths drops the rest of the list.
    transport.FreePaths();
    EXPECT_EQ(transport.NextPath(), std::nullopt);

    bus->SetEnumerationFails(true);
    // A failed enumeration leaves no paths behind.
    EXPECT_FALSE(transport.EnumeratePaths());
    EXPECT_EQ(transport.NextPath(), std::nullopt);
}

}  // namespace
