/*
 * Tests a simulated HID bus. MakeVirtualBus builds firmware for the requested device kinds, and
 * EnumeratePaths lists one path per collection. Channels opened on those paths read and write
 * reports, while the firmware's own methods act as the device side: button presses, memory,
 * injected faults and unplugging. Helpers wrap Write and Read into single calls, drain whatever is
 * queued, and run blocking calls on their own thread with bounded waits. The fixture builds one
 * mouse and opens its command and notification collections; the other tests cover enumeration
 * against the identity table, routing, write sizes, device controls, reply faults, delays, stalls,
 * aborts, unplugging and parsing of kind lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "device/DeviceIdentity.h"
#include "device/HidPath.h"
#include "sim/SimBus.h"
#include "sim/TestIdentities.h"
#include "tests/wire_request.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The simulated mouse's paths as enumerated: interface 0, and collections 1, 3 and 4 of interface
// 1. The fixture opens the last two.
constexpr const char* kMouseBoot = "/sim/hidraw0#vid_0c45&pid_7643&mi_00";
constexpr const char* kMouseKeyboard = "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col01";
constexpr const char* kMouseNotify = "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col03";
constexpr const char* kMouseCommand = "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col04";

using wiretest::Request;

// Writes one report and returns only the status; the moved byte count is dropped.
HidIoStatus Send(IHidChannel& channel, const Bytes& report, int timeoutMs = 1000) {
    size_t moved = 0;
    return channel.Write(report.data(), report.size(), timeoutMs, moved);
}

struct Received {
    HidIoStatus status;
    Bytes report;
};

// Reads into 64 bytes, the command collection's input length, and trims to what was moved. A
// timeout of 0 returns at once; -1 blocks until something ends the call.
Received Receive(IHidChannel& channel, int timeoutMs = 0) {
    Bytes buffer(64, 0);
    size_t moved = 0;
    const HidIoStatus status = channel.Read(buffer.data(), buffer.size(), timeoutMs, moved);
    buffer.resize(moved);
    return {status, buffer};
}

// Every report waiting on a channel now.
std::vector<Bytes> Drain(IHidChannel& channel) {
    std::vector<Bytes> reports;
    // Reads with a zero timeout until the first status other than Ok, so the result holds only
    // what was already queued.
    for (Received r = Receive(channel); r.status == HidIoStatus::Ok; r = Receive(channel)) {
        reports.push_back(r.report);
    }
    return reports;
}

// A call on its own thread; Ended() bounds the wait so a missed wake-up fails instead of hanging.
template <class T>
class Background {
  public:
    // std::launch::async starts the call on its own thread at once, so it can block while the test
    // thread acts on the bus.
    explicit Background(std::function<T()> call) : future_(std::async(std::launch::async, std::move(call))) {}
    // Waits at most 10 seconds; false means the call is still blocked.
    bool Ended() { return future_.wait_for(10s) == std::future_status::ready; }
    bool Running() { return future_.wait_for(0s) == std::future_status::timeout; }
    // Turns false once Result() has taken the value, which lets a loop skip a call already
    // checked.
    bool Valid() const { return future_.valid(); }
    T Result() { return future_.get(); }

  private:
    std::future<T> future_;
};

// Waits until `count` calls on the device's channels are asleep, so cutting them short is what wakes them.
bool AwaitWaiting(const sim::SimBus& bus, size_t device, size_t count) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    // Polls the device's count of blocked calls, yielding between checks, and gives up after 10
    // seconds. An abort or unplug sent before the calls block would show nothing about waking
    // them.
    while (bus.WaitingCalls(device) < count) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

class SimBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One mouse at device index 0; every fixture test gets its command and notification
        // collections opened with default flags.
        bus_ = sim::MakeVirtualBus({DeviceKind::Mouse});
        mouse_ = bus_->Device(0);
        command_ = bus_->Open(kMouseCommand, HidOpenFlags{});
        notify_ = bus_->Open(kMouseNotify, HidOpenFlags{});
        ASSERT_TRUE(command_ && notify_);
    }

    std::shared_ptr<sim::SimBus> bus_;
    std::shared_ptr<sim::Firmware> mouse_;
    std::shared_ptr<IHidChannel> command_;
    std::shared_ptr<IHidChannel> notify_;
};

TEST(SimBusPathsTest, AllFourKindsEnumerateOnePathPerCollection) {
    // Four devices: the first three each list interface 0 and four collections of interface 1, and
    // the headset lists a single interface-3 path, 16 paths in device order.
    auto bus = sim::MakeVirtualBus(
        {DeviceKind::Mouse, DeviceKind::Keyboard, DeviceKind::MousePad, DeviceKind::Headset});
    std::vector<std::string> paths;
    ASSERT_TRUE(bus->EnumeratePaths(paths));
    EXPECT_THAT(
        paths, ElementsAre(
                   "/sim/hidraw0#vid_0c45&pid_7643&mi_00", "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col01",
                   "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col02", "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col03",
                   "/sim/hidraw1#vid_0c45&pid_7643&mi_01&col04", "/sim/hidraw2#vid_1209&pid_0001&mi_00",
                   "/sim/hidraw3#vid_1209&pid_0001&mi_01&col01", "/sim/hidraw3#vid_1209&pid_0001&mi_01&col02",
                   "/sim/hidraw3#vid_1209&pid_0001&mi_01&col03", "/sim/hidraw3#vid_1209&pid_0001&mi_01&col04",
                   "/sim/hidraw4#vid_1209&pid_0002&mi_00", "/sim/hidraw5#vid_1209&pid_0002&mi_01&col01",
                   "/sim/hidraw5#vid_1209&pid_0002&mi_01&col02", "/sim/hidraw5#vid_1209&pid_0002&mi_01&col03",
                   "/sim/hidraw5#vid_1209&pid_0002&mi_01&col04", "/sim/hidraw6#vid_1209&pid_0003&mi_03"));
    // Devices are indexed in the order given, so the mouse pad is device 2 and index 4 is empty.
    EXPECT_EQ(bus->DeviceOfKind(DeviceKind::MousePad), bus->Device(2));
    EXPECT_EQ(bus->Device(4), nullptr);
}

// With the test ids in a working copy, every identity row finds exactly one collection whose path,
// attributes and usage are the row's; the shipped table keeps its zeros.
TEST(SimBusPathsTest, EveryIdentityRowFindsItsCollection) {
    // Test ids go into a working copy only: afterwards the shipped table's first row still has
    // vendor id 0, row 2 of the copy equals the table's, and row 4 of the copy has product 0x0002.
    auto rows = MakeDeviceIdentityWorkingCopy();
    sim::ApplyTestIdentities(rows);
    EXPECT_EQ(rows[2], DeviceIdentityTable()[2]);
    EXPECT_EQ(DeviceIdentityTable()[0].vendorId, 0);
    EXPECT_EQ(rows[4].productId, 0x0002);

    auto bus = sim::MakeVirtualBus(
        {DeviceKind::Mouse, DeviceKind::Keyboard, DeviceKind::MousePad, DeviceKind::Headset});
    std::vector<std::string> paths;
    bus->EnumeratePaths(paths);
    for (const DeviceIdentityRow& row : rows) {
        SCOPED_TRACE(fmt::format("{} {}", DeviceKindName(row.kind), ChannelRoleName(row.role)));
        std::vector<std::string> matches;
        for (const std::string& path : paths) {
            // A row matches a path when the vendor, product, interface number and collection
            // parsed from the path all equal the row's.
            if (ParseVid(path) == row.vendorId && ParsePid(path) == row.productId &&
                ParseInterface(path) == row.interfaceNumber && ParseCollection(path) == row.collection) {
                matches.push_back(path);
            }
        }
        ASSERT_EQ(matches.size(), 1u);
        // Same flags as the read-only channel below, so attributes and description are read
        // without write access.
        auto channel = bus->Open(matches[0], HidOpenFlags{true, false, true, false});
        ASSERT_TRUE(channel);
        EXPECT_EQ(channel->Attributes().vendorId, row.vendorId);
        EXPECT_EQ(channel->Attributes().productId, row.productId);
        EXPECT_GT(channel->Attributes().versionNumber, 0x100);
        EXPECT_EQ(channel->Description().usagePage, row.usagePage);
        EXPECT_EQ(channel->Description().usage, row.usage);
        // Command collections carry 64-byte input reports and every other role 3-byte ones, the
        // size of the notification reports seen below.
        const uint16_t inputLength = row.role == ChannelRole::Command ? 64 : 3;
        EXPECT_EQ(channel->Description().ReportByteLength(HidReportType::Input), inputLength);
    }
}

TEST_F(SimBusTest, ChannelsSeeOnlyTheReportsOfTheirCollection) {
    auto probe = bus_->Open(kMouseCommand, HidOpenFlags{true, false, true, false});
    auto keyboard = bus_->Open(kMouseKeyboard, HidOpenFlags{});
    auto boot = bus_->Open(kMouseBoot, HidOpenFlags{});
    ASSERT_TRUE(probe && keyboard && boot);
    // A path with a known suffix but an unknown device node opens nothing.
    EXPECT_EQ(bus_->Open("/sim/hidraw9#vid_0c45&pid_7643&mi_01&col04", HidOpenFlags{}), nullptr);

    ASSERT_TRUE(mouse_->PressResolutionButton());
    // The resolution press yields two reports on the notification collection and nothing on any
    // other collection.
    EXPECT_THAT(Drain(*notify_), ElementsAre(Bytes{3, 0x01, 0x04}, Bytes{3, 0x00, 0x00}));
    for (auto* other : {command_.get(), probe.get(), keyboard.get(), boot.get()}) {
        EXPECT_THAT(Drain(*other), IsEmpty());
    }

    // Any channel of the interface may write; the reply goes to every open command collection.
    ASSERT_EQ(Send(*keyboard, Request(0xAA)), HidIoStatus::Ok);
    // Both open command channels get a copy of the single reply; the notification collection gets
    // none.
    EXPECT_EQ(Drain(*command_).size(), 1u);
    EXPECT_EQ(Drain(*probe).size(), 1u);
    EXPECT_THAT(Drain(*notify_), IsEmpty());

    // A channel sees what arrives after it was opened, nothing earlier.
    ASSERT_EQ(Send(*command_, Request(0xAA)), HidIoStatus::Ok);
    // Opened after the reply was queued, so its queue starts empty while command_ still holds that
    // reply.
    auto late = bus_->Open(kMouseCommand, HidOpenFlags{});
    EXPECT_THAT(Drain(*late), IsEmpty());
    EXPECT_EQ(Drain(*command_).size(), 1u);
}

TEST_F(SimBusTest, WritesMustFitAnOutputReportOfTheInterface) {
    Bytes tooLong = Request(0xAA);
    tooLong.push_back(0);
    EXPECT_EQ(Send(*command_, tooLong), HidIoStatus::Failed);
    Bytes unknownId = Request(0xAA);
    unknownId[0] = 9;
    EXPECT_EQ(Send(*command_, unknownId), HidIoStatus::Failed);
    EXPECT_EQ(Send(*command_, Bytes{}), HidIoStatus::Failed);
    // None of the refused writes reached the device's transcript.
    EXPECT_THAT(mouse_->Transcript(), IsEmpty());

    // A short report reaches the device zero-filled.
    EXPECT_EQ(Send(*command_, Bytes{4, 0xAA, 0x00, 0xAA}), HidIoStatus::Ok);
    const Received reply = Receive(*command_);
    ASSERT_EQ(reply.status, HidIoStatus::Ok);
    EXPECT_EQ(reply.report[8], 0xFF);
    EXPECT_EQ(mouse_->Counters().badChecksums, 0u);

    // The channel without write access fails to write, and the one without read access fails to
    // read.
    auto readOnly = bus_->Open(kMouseCommand, HidOpenFlags{true, false, true, false});
    auto writeOnly = bus_->Open(kMouseCommand, HidOpenFlags{false, true, true, false});
    EXPECT_EQ(Send(*readOnly, Request(0xAA)), HidIoStatus::Failed);
    EXPECT_EQ(Receive(*writeOnly).status, HidIoStatus::Failed);
}

TEST(SimDeviceControlsTest, DeviceSideChangesUpdateMemoryAndNotify) {
    struct ControlCase {
        const char* what;
        DeviceKind kind;
        std::vector<std::pair<uint32_t, uint8_t>> pokes;  // memory set up before the action
        std::function<bool(sim::Firmware&)> action;
        uint32_t address;  // the byte the action changes
        uint8_t after;
        std::vector<Bytes> reports;  // on the notification collection
    };
    const auto resolution = [](sim::Firmware& f) { return f.PressResolutionButton(); };
    const auto mode = [](sim::Firmware& f) { return f.PressModeButton(); };
    // Each case runs on a fresh bus of one kind: it pokes memory, runs the action, then checks one
    // byte and the notification reports. With byte 0 set to 2, the mouse's stage byte is 2 * 128 +
    // 19 = 275; the other mouse cases leave byte 0 alone and check byte 19. There, stage 4 wraps
    // to 0, and stage 2 steps to 3, which the out-parameter reports.
    const std::vector<ControlCase> cases = {
        {"stage of the active profile",
         DeviceKind::Mouse,
         {{0, 2}},
         resolution,
         2 * 128 + 19,
         2,
         {{3, 0x01, 0x04}, {3, 0, 0}}},
        {"last stage wraps", DeviceKind::Mouse, {{19, 4}}, resolution, 19, 0, {{3, 0x01, 0x04}, {3, 0, 0}}},
        {"the stage pressed to is told",
         DeviceKind::Mouse,
         {{19, 2}},
         [](sim::Firmware& f) {
             uint8_t stage = 0;
             return f.PressResolutionButton(&stage) && stage == 3;
         },
         19,
         3,
         {{3, 0x01, 0x04}, {3, 0, 0}}},
        {"pad mode wraps", DeviceKind::MousePad, {{1, 8}}, mode, 1, 0, {{3, 0x01, 0x04}, {3, 0, 0}}},
        {"pad mode of active record", DeviceKind::MousePad, {}, mode, 1, 1, {{3, 0x01, 0x04}, {3, 0, 0}}},
        {"keyboard mode", DeviceKind::Keyboard, {{0, 1}}, mode, 25 + 1, 2, {{3, 0x01, 0x04}, {3, 0, 0}}},
        {"keyboard key",
         DeviceKind::Keyboard,
         {},
         [](sim::Firmware& f) { return f.PressKey(120); },
         1,
         1,
         {{3, 0x78, 0x05}, {3, 0x78, 0x06}}},
        {"keyboard counter",
         DeviceKind::Keyboard,
         {},
         [](sim::Firmware& f) { return f.SendNotification(0x404); },
         1,
         1,
         {{3, 0x04, 0x04}, {3, 0, 0}}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto bus = sim::MakeVirtualBus({c.kind});
        auto firmware = bus->Device(0);
        // Path indices 3 and 4 are collections 3 and 4 of interface 1, the notification and
        // command collections, in the enumeration order above.
        auto notify = bus->Open(bus->PathsOf(0)[3], HidOpenFlags{});
        auto command = bus->Open(bus->PathsOf(0)[4], HidOpenFlags{});
        ASSERT_TRUE(notify && command);
        for (const auto& [address, value] : c.pokes) {
            firmware->WriteMemory(address, Bytes{value});
        }
        ASSERT_TRUE(c.action(*firmware));
        EXPECT_EQ(firmware->ReadMemory(c.address, 1)[0], c.after);
        const std::vector<Bytes> reports = Drain(*notify);
        EXPECT_THAT(reports, ElementsAreArray(c.reports));
        EXPECT_THAT(Drain(*command), IsEmpty());
        // The collection's own description decodes each report to the usage it carries.
        for (const Bytes& report : reports) {
            std::vector<uint16_t> usages;
            EXPECT_EQ(HidGetUsages(notify->Description(), HidReportType::Input, 0x0C, report, usages),
                      HidStatus::Success);
            // The usage is bytes 1 and 2, low byte first: {3, 0x78, 0x05} gives 0x0578, while a
            // zero usage, as in {3, 0, 0}, must decode to an empty list.
            const uint16_t usage = static_cast<uint16_t>(report[1] | (report[2] << 8));
            EXPECT_EQ(usages, usage ? std::vector<uint16_t>{usage} : std::vector<uint16_t>{});
        }
    }
}

TEST(SimDeviceControlsTest, ControlsAKindLacksDoNothing) {
    auto bus = sim::MakeVirtualBus({DeviceKind::Keyboard, DeviceKind::Headset});
    auto keyboard = bus->Device(0);
    auto headset = bus->Device(1);
    auto headsetChannel = bus->Open(bus->PathsOf(1)[0], HidOpenFlags{});
    EXPECT_FALSE(keyboard->PressResolutionButton());
    // Key 120 works in the cases above and 121 is refused, so 120 is the last valid slot.
    EXPECT_FALSE(keyboard->PressKey(121));  // one past the last slot
    EXPECT_FALSE(headset->PressKey(0));
    EXPECT_FALSE(headset->SendNotification(0x401));
    // The headset changes its mode but has no collection to tell the host with.
    EXPECT_TRUE(headset->PressModeButton());
    EXPECT_EQ(headset->ReadMemory(1, 1)[0], 1);
    EXPECT_THAT(Drain(*headsetChannel), IsEmpty());
}

struct Outcome {
    // Byte 3 of each reply is read as its echo, and byte 7 as its status.
    std::vector<std::pair<uint8_t, uint8_t>> replies;  // echo and status of each reply
    bool written;
};

struct ReplyFaultCase {
    const char* what;
    sim::Fault fault;
    std::array<Outcome, 3> outcomes;  // of three one-byte memory writes
};

TEST_F(SimBusTest, ReplyFaultsHitTheChosenCommandAndOccurrence) {
    // A normal one-byte write gives one reply echoing 0x06 with status 0 and stores the byte; a
    // silent write gives no reply and stores nothing.
    const Outcome ok{{{0x06, 0x00}}, true};
    const Outcome silent{{}, false};
    // A fault may name the command and the occurrence it hits; with neither it hits every request,
    // as "no answer ever" shows, and a fault on 0x05 leaves 0x06 writes alone. A wrong echo still
    // stores the byte, while a failing status does not.
    const std::vector<ReplyFaultCase> cases = {
        {"no answer to the 2nd", sim::Fault::NoAnswer(0x06, 2), {ok, silent, ok}},
        {"no answer ever", sim::Fault::NoAnswer(), {silent, silent, silent}},
        {"another command", sim::Fault::NoAnswer(0x05), {ok, ok, ok}},
        {"wrong echo", sim::Fault::WrongEcho(0x06, 1), {Outcome{{{0x86, 0x00}}, true}, ok, ok}},
        {"stale echoes, then the reply",
         sim::Fault::WrongEcho(0x06, 3, 2, true),
         {ok, ok, Outcome{{{0x86, 0x00}, {0x86, 0x00}, {0x06, 0x00}}, true}}},
        {"failed 2nd", sim::Fault::Status(0xFE, 0x06, 2), {ok, Outcome{{{0x06, 0xFE}}, false}, ok}},
        {"rejected always",
         sim::Fault::Status(0xFF),
         {Outcome{{{0x06, 0xFF}}, false}, Outcome{{{0x06, 0xFF}}, false}, Outcome{{{0x06, 0xFF}}, false}}},
    };
    for (const ReplyFaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults and the three bytes are reset for each case, so nothing carries over into the
        // next.
        mouse_->ClearFaults();
        mouse_->WriteMemory(0x100, Bytes(3, 0));
        mouse_->InjectFault(c.fault);
        for (uint8_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(Send(*command_, Request(0x06, 1, 0x100 + i, {static_cast<uint8_t>(i + 1)})),
                      HidIoStatus::Ok);
            std::vector<std::pair<uint8_t, uint8_t>> replies;
            for (const Bytes& reply : Drain(*command_)) {
                replies.emplace_back(reply[3], reply[7]);
            }
            EXPECT_THAT(replies, ElementsAreArray(c.outcomes[i].replies));
            // Byte i holds i + 1 only when the write took effect, otherwise the 0 it was reset to;
            // i + 1 is never 0, so the two outcomes differ.
            EXPECT_EQ(mouse_->ReadMemory(0x100 + i, 1)[0], c.outcomes[i].written ? i + 1 : 0);
        }
    }
}

TEST_F(SimBusTest, DelayedReplyComesLateAndLaterRepliesQueueBehindIt) {
    // Only the reply to the first 0x01 request is held back.
    mouse_->InjectFault(sim::Fault::Delay(400, 0x01, 1));
    ASSERT_EQ(Send(*command_, Request(0x01)), HidIoStatus::Ok);
    ASSERT_EQ(Send(*command_, Request(0xAA)), HidIoStatus::Ok);
    // Right after both sends nothing can be read: the unfaulted 0xAA reply waits behind the
    // delayed one.
    EXPECT_EQ(Receive(*command_).status, HidIoStatus::Timeout);
    // Blocking reads then return the replies in request order, 0x01 first.
    const Received begin = Receive(*command_, -1);
    ASSERT_EQ(begin.status, HidIoStatus::Ok);
    EXPECT_EQ(begin.report[3], 0x01);
    const Received link = Receive(*command_, -1);
    ASSERT_EQ(link.status, HidIoStatus::Ok);
    EXPECT_EQ(link.report[3], 0xAA);
}

TEST_F(SimBusTest, StalledWriteEndsOnlyByTimeoutAbortOrUnplug) {
    mouse_->InjectFault(sim::Fault::StallWrite(0x01, 1));
    // The stalled write ends with Timeout after 20 and never reaches the device.
    EXPECT_EQ(Send(*command_, Request(0x01), 20), HidIoStatus::Timeout);
    EXPECT_THAT(mouse_->Transcript(), IsEmpty());                // the device never saw it
    // The fault was for one occurrence only, so the same request now goes through.
    EXPECT_EQ(Send(*command_, Request(0x01)), HidIoStatus::Ok);  // used up
    EXPECT_EQ(mouse_->Counters().begins, 1u);

    // Every write stalls now: an abort wakes only its own channel's write, an unplug wakes them all.
    mouse_->InjectFault(sim::Fault::StallWrite());
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplug" : "abort");
        auto first = bus_->Open(kMouseCommand, HidOpenFlags{});
        auto second = bus_->Open(kMouseCommand, HidOpenFlags{});
        // Both writes block with no time limit, so only an abort or an unplug can end them.
        Background<HidIoStatus> firstWrite([&] { return Send(*first, Request(0xAA), -1); });
        Background<HidIoStatus> secondWrite([&] { return Send(*second, Request(0xAA), -1); });
        ASSERT_TRUE(AwaitWaiting(*bus_, 0, 2));
        if (unplug) {
            mouse_->Unplug();
        } else {
            first->Abort();
            ASSERT_TRUE(firstWrite.Ended());
            EXPECT_EQ(firstWrite.Result(), HidIoStatus::Aborted);
            // Aborting first leaves second's write blocked: an abort reaches only its own channel.
            EXPECT_TRUE(secondWrite.Running());
            second->Abort();
        }
        const HidIoStatus expected = unplug ? HidIoStatus::Failed : HidIoStatus::Aborted;
        // In the abort branch firstWrite's result was already taken, so Valid() is false and only
        // secondWrite is checked; after an unplug both are checked.
        for (auto* write : {&firstWrite, &secondWrite}) {
            if (write->Valid()) {
                ASSERT_TRUE(write->Ended());
                EXPECT_EQ(write->Result(), expected);
            }
        }
    }
}

TEST_F(SimBusTest, AbortWakesAWaitingReadAndFailsEveryLaterCall) {
    Background<HidIoStatus> reader([&] { return Receive(*notify_, -1).status; });
    ASSERT_TRUE(AwaitWaiting(*bus_, 0, 1));
    notify_->Abort();
    ASSERT_TRUE(reader.Ended());
    EXPECT_EQ(reader.Result(), HidIoStatus::Aborted);
    // The abort sticks: a later write fails with Aborted, and so does a read even with a fresh
    // report queued.
    EXPECT_EQ(Send(*notify_, Request(0xAA)), HidIoStatus::Aborted);
    mouse_->PressResolutionButton();
    EXPECT_EQ(Receive(*notify_).status, HidIoStatus::Aborted);
    // Other channels of the device go on.
    EXPECT_EQ(Send(*command_, Request(0xAA)), HidIoStatus::Ok);
    EXPECT_EQ(Receive(*command_).status, HidIoStatus::Ok);
}

TEST_F(SimBusTest, UnpluggedDeviceVanishesAndComesBackWithItsMemory) {
    ASSERT_EQ(Send(*command_, Request(0x06, 2, 0x300, {0x12, 0x34})), HidIoStatus::Ok);
    // This reply stays unread, which shows it does not reach a channel opened after the replug.
    ASSERT_EQ(Send(*command_, Request(0xAA)), HidIoStatus::Ok);  // a reply left unread
    ASSERT_TRUE(mouse_->Unplug());
    EXPECT_FALSE(mouse_->Unplug()) << "already unplugged";

    std::vector<std::string> paths;
    bus_->EnumeratePaths(paths);
    EXPECT_THAT(paths, IsEmpty());
    EXPECT_EQ(bus_->Open(kMouseCommand, HidOpenFlags{}), nullptr);
    // Once unplugged, the old channel's queued reply is not delivered; its calls fail instead.
    EXPECT_EQ(Receive(*command_).status, HidIoStatus::Failed);
    EXPECT_EQ(Send(*command_, Request(0xAA)), HidIoStatus::Failed);
    EXPECT_FALSE(mouse_->PressResolutionButton());

    ASSERT_TRUE(mouse_->Replug());
    EXPECT_FALSE(mouse_->Replug()) << "already plugged in";
    bus_->EnumeratePaths(paths);
    EXPECT_EQ(paths, bus_->PathsOf(0));
    // Channels opened before the unplug stay failed after the replug; only new channels work.
    EXPECT_EQ(Receive(*command_).status, HidIoStatus::Failed);  // channels of before stay dead
    auto reopened = bus_->Open(kMouseCommand, HidOpenFlags{});
    ASSERT_TRUE(reopened);
    ASSERT_EQ(Send(*reopened, Request(0x05, 2, 0x300)), HidIoStatus::Ok);
    const Received reply = Receive(*reopened);
    ASSERT_EQ(reply.status, HidIoStatus::Ok);
    // Reply bytes 8 and 9 hold the two bytes read at 0x300, which kept 0x12 and 0x34 across the
    // unplug.
    EXPECT_THAT(Bytes(reply.report.begin() + 8, reply.report.begin() + 10), ElementsAre(0x12, 0x34));
}

TEST_F(SimBusTest, UnplugMidTransferWakesTheBlockedNotificationReader) {
    // The device unplugs after two reports, which here are the replies to the first two chunks.
    mouse_->InjectFault(sim::Fault::UnplugAfterReports(2));
    Background<HidIoStatus> reader([&] { return Receive(*notify_, -1).status; });
    ASSERT_TRUE(AwaitWaiting(*bus_, 0, 1));

    for (uint16_t chunk = 0; chunk < 2; ++chunk) {
        // Chunks of 56 bytes at 0 and at 56 cover bytes 0 to 111; the third chunk, 8 bytes at 112,
        // would end at 119.
        ASSERT_EQ(Send(*command_, Request(0x06, 56, chunk * 56, Bytes(56, 0x77))), HidIoStatus::Ok);
        EXPECT_EQ(Receive(*command_, 1000).status, HidIoStatus::Ok);
    }
    EXPECT_EQ(Send(*command_, Request(0x06, 8, 112, Bytes(8, 0x77))), HidIoStatus::Ok);
    // The third reply never comes, and the unplug fails the waiting command read.
    EXPECT_EQ(Receive(*command_, -1).status, HidIoStatus::Failed);
    ASSERT_TRUE(reader.Ended());
    EXPECT_EQ(reader.Result(), HidIoStatus::Failed);

    EXPECT_FALSE(mouse_->IsPlugged());
    std::vector<std::string> paths;
    bus_->EnumeratePaths(paths);
    EXPECT_THAT(paths, IsEmpty());
    // The device saw three requests, yet byte 111, the last of the second chunk, holds 0x77 while
    // byte 112 is still 0.
    EXPECT_EQ(mouse_->Transcript().size(), 3u);
    EXPECT_EQ(mouse_->ReadMemory(111, 2), (Bytes{0x77, 0x00}));  // the third chunk was never carried out
}

TEST(SimVirtualKindsTest, ParsesKnownKindsOnceEach) {
    struct ParseCase {
        const char* text;
        std::vector<DeviceKind> kinds;
        const char* errorPart;  // nullptr when the text is valid
    };
    const std::vector<ParseCase> cases = {
        {"mouse,keyboard,mousepad,headset",
         {DeviceKind::Mouse, DeviceKind::Keyboard, DeviceKind::MousePad, DeviceKind::Headset},
         nullptr},
        {"headset, mouse", {DeviceKind::Headset, DeviceKind::Mouse}, nullptr},
        {"keyboard", {DeviceKind::Keyboard}, nullptr},
        {"mouse,trackball", {}, "unknown device kind 'trackball'"},
        {"mouse,mouse", {}, "'mouse' given more than once"},
        {"wireless-mouse", {}, "unknown device kind"},
        {"mouse,", {}, "empty device kind"},
        {"", {}, "empty device kind"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // kinds starts out non-empty, which shows that a failed parse leaves it empty rather than
        // untouched.
        std::vector<DeviceKind> kinds{DeviceKind::Mouse};
        std::string error;
        EXPECT_EQ(sim::ParseVirtualKinds(c.text, kinds, error), c.errorPart == nullptr);
        EXPECT_EQ(kinds, c.kinds);
        if (c.errorPart) {
            EXPECT_THAT(error, ::testing::HasSubstr(c.errorPart));
        } else {
            EXPECT_THAT(error, IsEmpty());
        }
    }
}

}  // namespace
