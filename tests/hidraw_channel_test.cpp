#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/linux/HidrawChannel.h"

// The channel over a SOCK_SEQPACKET socket pair: like a hidraw node it moves whole reports, one per read
// and write, and the test's end plays the device.

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Report = std::vector<uint8_t>;

HidCollectionDescription WithInputIds(std::vector<uint8_t> ids) {
    HidCollectionDescription desc;
    desc.usesReportIds = !ids.empty();
    desc.reportByteLength[0] = 64;
    desc.reportByteLength[1] = 64;
    for (const uint8_t id : ids) {
        HidValueCaps caps;
        caps.field.reportId = id;
        caps.field.bitOffset = 8;
        caps.field.bitSize = 8;
        caps.field.reportCount = 3;
        desc.Items(HidReportType::Input).values.push_back(caps);
    }
    return desc;
}

class Device {
  public:
    explicit Device(bool nonBlockingChannelEnd = true) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
            ADD_FAILURE() << "socketpair";
            return;
        }
        channelEnd_ = fds[0];
        device_ = fds[1];
        if (nonBlockingChannelEnd) {
            ::fcntl(channelEnd_, F_SETFL, ::fcntl(channelEnd_, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Device() {
        if (channelEnd_ >= 0) {
            ::close(channelEnd_);
        }
        CloseDeviceEnd();
    }

    // The end the channel takes over.
    int TakeChannelEnd() { return std::exchange(channelEnd_, -1); }
    int ChannelEnd() const { return channelEnd_; }

    void Send(const Report& report) const {
        ASSERT_EQ(::send(device_, report.data(), report.size(), 0), ssize_t(report.size()));
    }

    // The next report the channel wrote; nullopt at end of file (the channel's end was closed) or when
    // nothing comes within `limit`, which is there only so that a fault fails instead of hanging.
    std::optional<Report> Receive(std::chrono::milliseconds limit = 10s) const {
        pollfd fd{device_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) {
            return std::nullopt;
        }
        Report report(16384);
        const ssize_t n = ::recv(device_, report.data(), report.size(), 0);
        if (n <= 0) {
            return std::nullopt;
        }
        report.resize(static_cast<size_t>(n));
        return report;
    }

    // Fills the socket towards the device until a further write would block.
    size_t Stall(int channelFd) const {
        size_t sent = 0;
        const Report filler(64, 0xEE);
        while (::send(channelFd, filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
            ++sent;
        }
        return sent;
    }

    void CloseDeviceEnd() {
        if (device_ >= 0) {
            ::close(device_);
            device_ = -1;
        }
    }

  private:
    int channelEnd_ = -1;
    int device_ = -1;
};

struct ReadResult {
    HidIoStatus status;
    Report data;
};

ReadResult ReadOne(platform::HidrawChannel& channel, int timeoutMs) {
    Report buffer(64, 0);
    size_t transferred = 99;
    const HidIoStatus status = channel.Read(buffer.data(), buffer.size(), timeoutMs, transferred);
    buffer.resize(transferred);
    return {status, buffer};
}

TEST(HidrawChannel, ReadsOnlyTheReportsOfItsOwnCollection) {
    struct Case {
        const char* name;
        std::vector<uint8_t> inputIds;
        std::vector<Report> expected;
    };
    const std::vector<Report> sent = {{3, 0x01, 0x04}, {4, 0xAA}, {1, 0x00}, {4, 0xBB}, {5, 0x10}};
    const Case cases[] = {
        {"commands (id 4)", {4}, {{4, 0xAA}, {4, 0xBB}}},
        {"notifications (id 3)", {3}, {{3, 0x01, 0x04}}},
        {"two ids", {1, 5}, {{1, 0x00}, {5, 0x10}}},
        {"no report ids: every report", {}, sent},
    };
    for (const Case& c : cases) {
        Device device;
        platform::HidrawChannel channel(device.TakeChannelEnd(), {}, WithInputIds(c.inputIds),
                                        HidOpenFlags{});
        ASSERT_TRUE(channel.Valid());
        for (const Report& report : sent) {
            device.Send(report);
        }
        for (const Report& want : c.expected) {
            const ReadResult got = ReadOne(channel, 1000);
            EXPECT_EQ(got.status, HidIoStatus::Ok) << c.name;
            EXPECT_EQ(got.data, want) << c.name;
        }
        EXPECT_EQ(ReadOne(channel, 0).status, HidIoStatus::Timeout) << c.name;
    }
}

TEST(HidrawChannel, WritesReportsAsHidrawTakesThem) {
    struct Case {
        const char* name;
        std::vector<uint8_t> ids;
        Report written;
        Report onTheWire;
    };
    const Case cases[] = {
        {"report id first, as given", {4}, {4, 1, 2, 3}, {4, 1, 2, 3}},
        {"no report ids: a 0 goes first", {}, {7, 8}, {0, 7, 8}},
    };
    for (const Case& c : cases) {
        Device device;
        platform::HidrawChannel channel(device.TakeChannelEnd(), {}, WithInputIds(c.ids), HidOpenFlags{});
        size_t transferred = 0;
        EXPECT_EQ(channel.Write(c.written.data(), c.written.size(), 1000, transferred), HidIoStatus::Ok)
            << c.name;
        EXPECT_EQ(transferred, c.written.size()) << c.name;
        EXPECT_EQ(device.Receive(), c.onTheWire) << c.name;
    }
}

TEST(HidrawChannel, AbortWakesAReadWithoutLimitAndFailsEveryLaterCall) {
    Device device;
    platform::HidrawChannel channel(device.TakeChannelEnd(), {}, WithInputIds({4}), HidOpenFlags{});
    auto reader = std::async(std::launch::async, [&] { return ReadOne(channel, -1).status; });
    device.Send({3, 0x01});             // not its report: the read keeps waiting
    std::this_thread::sleep_for(20ms);  // let it reach its wait; the outcome is the same either way
    channel.Abort();
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), HidIoStatus::Aborted);

    device.Send({4, 0x01});
    EXPECT_EQ(ReadOne(channel, 1000).status, HidIoStatus::Aborted);
    const Report report{4, 1};
    size_t transferred = 99;
    EXPECT_EQ(channel.Write(report.data(), report.size(), 1000, transferred), HidIoStatus::Aborted);
    EXPECT_EQ(transferred, 0u);
}

TEST(HidrawChannel, UnplugEndsTheWaitWithFailureAfterWhatWasAlreadyQueued) {
    Device device;
    platform::HidrawChannel channel(device.TakeChannelEnd(), {}, WithInputIds({4}), HidOpenFlags{});
    auto reader = std::async(std::launch::async, [&] { return ReadOne(channel, -1); });
    device.Send({4, 0x42});
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get().data, (Report{4, 0x42}));

    auto waiting = std::async(std::launch::async, [&] { return ReadOne(channel, -1).status; });
    device.CloseDeviceEnd();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), HidIoStatus::Failed);
}

TEST(HidrawChannel, ACallsWaitForAStalledWriteIsBoundedAndTheWriterLetsGoWhenTheKernelDoes) {
    // A blocking descriptor: the write sits in the kernel, as a hidraw write does while the device stalls.
    Device device(/*nonBlockingChannelEnd=*/false);
    const int fd = device.TakeChannelEnd();
    const size_t filler = device.Stall(fd);
    ASSERT_GT(filler, 0u);
    auto channel =
        std::make_unique<platform::HidrawChannel>(fd, HidAttributes{}, WithInputIds({4}), HidOpenFlags{});
    const Report first{4, 0x01}, second{4, 0x02};
    size_t transferred = 99;
    EXPECT_EQ(channel->Write(first.data(), first.size(), 30, transferred), HidIoStatus::Timeout);
    EXPECT_EQ(transferred, 0u);
    // The writer is still inside the kernel with the first report; the second waits for it, within its own
    // timeout, and is never sent.
    EXPECT_EQ(channel->Write(second.data(), second.size(), 30, transferred), HidIoStatus::Timeout);
    channel->Abort();
    EXPECT_EQ(channel->Write(second.data(), second.size(), -1, transferred), HidIoStatus::Aborted);
    EXPECT_EQ(ReadOne(*channel, -1).status, HidIoStatus::Aborted);
    channel.reset();  // the writer is still stuck: it must neither hold this up nor lose its state

    // The device takes its reports again: the filler, then the stalled report, then nothing more; the end
    // of file shows the writer ended and closed the node.
    for (size_t i = 0; i < filler; ++i) {
        ASSERT_EQ(device.Receive(), Report(64, 0xEE)) << i;
    }
    EXPECT_EQ(device.Receive(), first);
    EXPECT_EQ(device.Receive(), std::nullopt);
}

TEST(HidrawChannel, AbortCutsAWriteThatWaitsForRoomOnANonBlockingNode) {
    Device device;
    const int fd = device.TakeChannelEnd();
    const size_t filler = device.Stall(fd);
    auto channel =
        std::make_unique<platform::HidrawChannel>(fd, HidAttributes{}, WithInputIds({4}), HidOpenFlags{});
    const Report report{4, 0x01};
    size_t transferred = 99;
    EXPECT_EQ(channel->Write(report.data(), report.size(), 30, transferred), HidIoStatus::Timeout);
    channel->Abort();
    channel.reset();

    for (size_t i = 0; i < filler; ++i) {
        ASSERT_EQ(device.Receive(), Report(64, 0xEE)) << i;
    }
    EXPECT_EQ(device.Receive(), std::nullopt);  // the aborted report never went out
}

}  // namespace
