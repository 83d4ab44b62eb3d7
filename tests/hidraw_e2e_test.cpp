// End to end: mousesorvek-fakehid serves the simulated devices as hidraw nodes through FUSE, and the real
// hidraw backend (and mousesorvekctl) drive them through the kernel's system calls.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/DeviceProtocol.h"
#include "device/HidDescriptor.h"
#include "device/HidTransport.h"
#include "platform/linux/HidrawBus.h"
#include "sim/SimBus.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

const fs::path kCtl = MS_CTL_BINARY;
// Built into the same runtime folder as mousesorvekctl.
const fs::path kFake = kCtl.parent_path() / "mousesorvek-fakehid";

using Report = std::array<uint8_t, CDeviceProtocol::kReportSize>;

Report CommandRequest(uint8_t command, uint8_t length, uint16_t offset = 0) {
    Report report{};
    report[0] = CDeviceProtocol::kReportId;
    report[3] = command;
    report[4] = length;
    report[5] = static_cast<uint8_t>(offset & 0xFF);
    report[6] = static_cast<uint8_t>(offset >> 8);
    CDeviceProtocol::PutChecksum(report);
    return report;
}

// What the in-process simulated device answers to `request`, from the factory state.
Report InProcessReply(DeviceKind kind, const Report& request) {
    auto bus = sim::MakeVirtualBus({kind});
    auto channel = bus->Open(bus->PathsOf(0).back(), HidOpenFlags{});
    Report reply{};
    size_t n = 0;
    EXPECT_EQ(channel->Write(request.data(), request.size(), 1000, n), HidIoStatus::Ok);
    EXPECT_EQ(channel->Read(reply.data(), reply.size(), 1000, n), HidIoStatus::Ok);
    return reply;
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A child process; one still running at destruction is killed.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (Running()) {
            kill(pid_, SIGKILL);
            Wait(10s);
        }
    }

    // `env` entries NAME=VALUE replace the parent's; NAME= alone removes it. Standard output goes to
    // `outFd` (or `out`), standard error to `err`.
    bool Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& out,
               const fs::path& err, int outFd = -1) {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& mine) {
                return entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
            });
            if (!replaced) {
                environment.push_back(entry);
            }
        }
        for (const auto& mine : env) {
            if (mine.back() != '=') {
                environment.push_back(mine);
            }
        }
        std::vector<char*> args;
        std::vector<char*> envp;
        std::vector<std::string> argCopy = argv;
        for (auto& a : argCopy) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        for (auto& e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (outFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        exited_ = false;
        return rc == 0;
    }

    bool Running() {
        if (pid_ <= 0 || exited_) {
            return false;
        }
        return !Reap(WNOHANG);
    }
    void Signal(int signal) {
        if (Running()) {
            kill(pid_, signal);
        }
    }
    // The exit code once it ended within `limit`; -1 when killed by a signal; nullopt when still running.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        if (!Eventually([&] { return !Running(); }, limit)) {
            return std::nullopt;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

  private:
    bool Reap(int flags) {
        if (waitpid(pid_, &status_, flags) == pid_) {
            exited_ = true;
        }
        return exited_;
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

struct CtlRun {
    int code = -1;
    std::string out;
    std::string err;
};

// One mousesorvek-fakehid serving a folder, stopped and unmounted whatever the test did.
class FakeTree {
  public:
    explicit FakeTree(fs::path dir) : dir_(std::move(dir)) {}
    FakeTree(const FakeTree&) = delete;
    FakeTree& operator=(const FakeTree&) = delete;
    ~FakeTree() {
        if (fake_.Running()) {
            fake_.Signal(SIGTERM);
            if (!fake_.Wait(10s)) {
                fake_.Signal(SIGKILL);
                fake_.Wait(10s);
            }
        }
        // Only a mount of its own: another fake may be serving the folder.
        if (mountedOnce_ && Mounted()) {
            Unmount();
        }
    }

    fs::path Dev() const { return dir_ / "dev"; }
    fs::path Sys() const { return dir_ / "sys"; }
    std::string Stderr() const { return ReadText(dir_.parent_path() / "fake.err"); }
    Child& Process() { return fake_; }

    // Starts the fake and waits for its "ready" line; or the reason it never came.
    ::testing::AssertionResult Start(std::vector<std::string> options) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            return ::testing::AssertionFailure() << "no pipe";
        }
        options.insert(options.begin(), kFake.string());
        options.push_back("--exit-with-parent");  // a crashed test leaves no fake and no mount behind
        options.push_back(dir_.string());
        const bool spawned = fake_.Spawn(options, {}, {}, dir_.parent_path() / "fake.err", pipeFds[1]);
        close(pipeFds[1]);
        std::string line;
        if (spawned) {
            pollfd pfd{pipeFds[0], POLLIN, 0};
            char c = 0;
            while (line.find('\n') == std::string::npos && poll(&pfd, 1, 20000) == 1 &&
                   read(pipeFds[0], &c, 1) == 1) {
                line.push_back(c);
            }
        }
        close(pipeFds[0]);
        if (line != "ready\n") {
            return ::testing::AssertionFailure() << "the fake did not get ready; its stderr: " << Stderr();
        }
        mountedOnce_ = true;
        return ::testing::AssertionSuccess();
    }

    // Signals the fake and checks it ends cleanly: exit 0, DIR/dev unmounted and empty, no DIR/sys.
    ::testing::AssertionResult Stop(int signal = SIGTERM) {
        fake_.Signal(signal);
        const auto code = fake_.Wait(20s);
        if (code != 0) {
            return ::testing::AssertionFailure() << "the fake did not stop with 0: " << Stderr();
        }
        std::error_code ec;
        if (Mounted() || !fs::is_empty(Dev(), ec) || fs::exists(Sys())) {
            return ::testing::AssertionFailure() << "the fake left its tree behind";
        }
        return ::testing::AssertionSuccess();
    }

    bool Mounted() const {
        struct stat dev {};
        struct stat dir {};
        if (stat(Dev().c_str(), &dev) != 0) {
            return errno == ENOTCONN;
        }
        return stat(dir_.c_str(), &dir) == 0 && dev.st_dev != dir.st_dev;
    }

    bool Unmount() {
        Child fusermount;
        const fs::path log = dir_.parent_path() / "fusermount.log";
        return fusermount.Spawn({"/bin/fusermount3", "-u", Dev().string()}, {}, log, log) &&
               fusermount.Wait(20s) == 0;
    }

    // mousesorvekctl through this tree (or, with `virtualKinds`, through its in-process simulator).
    CtlRun Ctl(std::vector<std::string> args, const std::string& virtualKinds = {}) {
        if (!virtualKinds.empty()) {
            args.insert(args.begin(), {"--virtual", virtualKinds});
        }
        args.insert(args.begin(), kCtl.string());
        const fs::path out = dir_.parent_path() / "ctl.out";
        const fs::path err = dir_.parent_path() / "ctl.err";
        const std::string root = virtualKinds.empty() ? "MOUSESORVEK_HID_ROOT=" + dir_.string() : "";
        Child ctl;
        CtlRun run;
        if (ctl.Spawn(args,
                      {root.empty() ? "MOUSESORVEK_HID_ROOT=" : root,
                       "MOUSESORVEK_VIRTUAL_DEVICES=", "MOUSESORVEK_HID_TRACE="},
                      out, err)) {
            run.code = ctl.Wait(60s).value_or(-2);
        }
        run.out = ReadText(out);
        run.err = ReadText(err);
        return run;
    }

  private:
    const fs::path dir_;
    Child fake_;
    bool mountedOnce_ = false;
};

// A read without limit on a thread of its own. Whatever happens to the test, the thread is woken (by
// an abort) and joined.
class BackgroundRead {
  public:
    explicit BackgroundRead(std::shared_ptr<IHidChannel> channel)
        : channel_(std::move(channel)), thread_([this] {
              Report buffer{};
              size_t got = 0;
              status_ = channel_->Read(buffer.data(), buffer.size(), -1, got);
              done_ = true;
          }) {}
    ~BackgroundRead() { Finish(0ms); }

    // How the read ended; nullopt when it had not within `limit` (it is then cut short).
    std::optional<HidIoStatus> Finish(std::chrono::milliseconds limit = 20s) {
        if (!thread_.joinable()) {
            return status_;
        }
        const bool ended = Eventually([&] { return done_.load(); }, limit);
        if (!ended) {
            channel_->Abort();
        }
        thread_.join();
        if (!ended) {
            status_.reset();
        }
        return status_;
    }

  private:
    std::shared_ptr<IHidChannel> channel_;
    std::optional<HidIoStatus> status_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class HidrawE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access("/dev/fuse", F_OK) != 0) {
            GTEST_SKIP() << "/dev/fuse is missing: the simulated hidraw tree needs FUSE";
        }
        char pattern[] = "/tmp/mousesorvek-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work_ = pattern;
        fake_.emplace(work_ / "root");
        if (const char* previous = std::getenv("MOUSESORVEK_HID_ROOT")) {
            previousRoot_ = previous;
        }
        setenv("MOUSESORVEK_HID_ROOT", (work_ / "root").c_str(), 1);
    }

    void TearDown() override {
        if (work_.empty()) {
            return;
        }
        if (previousRoot_) {
            setenv("MOUSESORVEK_HID_ROOT", previousRoot_->c_str(), 1);
        } else {
            unsetenv("MOUSESORVEK_HID_ROOT");
        }
        fake_.reset();
        // Never recurse into a mount that would not go.
        if (!FakeTree(work_ / "root").Mounted()) {
            std::error_code ec;
            fs::remove_all(work_, ec);
        }
    }

    std::string Dev() const { return (work_ / "root" / "dev").string(); }

    // The in-process bus's paths of those devices, as they must read through the tree.
    std::vector<std::string> ExpectedPaths(const std::vector<DeviceKind>& kinds) const {
        auto bus = sim::MakeVirtualBus(kinds);
        std::vector<std::string> paths;
        bus->EnumeratePaths(paths);
        for (auto& path : paths) {
            path.replace(0, std::string("/sim").size(), Dev());
        }
        return paths;
    }

    fs::path work_;
    std::optional<FakeTree> fake_;
    std::optional<std::string> previousRoot_;
};

TEST_F(HidrawE2eTest, BackendSeesAndDrivesTheSimulatedDevices) {
    ASSERT_TRUE(fake_->Start({"--kinds", "mouse,keyboard"}));
    auto bus = platform::MakeSystemHidBus();

    const auto expected = ExpectedPaths({DeviceKind::Mouse, DeviceKind::Keyboard});
    std::vector<std::string> paths;
    ASSERT_TRUE(bus->EnumeratePaths(paths));
    EXPECT_EQ(paths, expected);
    const std::string mouseCommand = Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col04";
    const std::string mouseNotification = Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col03";
    ASSERT_THAT(paths, ::testing::Contains(mouseCommand));

    // The ioctls of every node against what the device spec encodes (and what sysfs shows).
    unsigned node = 0;
    for (DeviceKind kind : {DeviceKind::Mouse, DeviceKind::Keyboard}) {
        const sim::DeviceSpec spec = sim::MakeDeviceSpec(kind);
        for (const auto& interface : spec.interfaces) {
            SCOPED_TRACE(fmt::format("hidraw{}", node));
            const auto encoded = EncodeReportDescriptor(interface.collections);
            const std::string name = fmt::format("hidraw{}", node++);
            const int fd = open((Dev() + "/" + name).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            hidraw_devinfo info{};
            ASSERT_EQ(ioctl(fd, HIDIOCGRAWINFO, &info), 0);
            EXPECT_EQ(info.bustype, 3u);
            EXPECT_EQ(static_cast<uint16_t>(info.vendor), spec.attributes.vendorId);
            EXPECT_EQ(static_cast<uint16_t>(info.product), spec.attributes.productId);
            int size = 0;
            ASSERT_EQ(ioctl(fd, HIDIOCGRDESCSIZE, &size), 0);
            ASSERT_EQ(static_cast<size_t>(size), encoded.size());
            hidraw_report_descriptor descriptor{};
            descriptor.size = static_cast<uint32_t>(size);
            ASSERT_EQ(ioctl(fd, HIDIOCGRDESC, &descriptor), 0);
            EXPECT_EQ(std::vector<uint8_t>(descriptor.value, descriptor.value + size), encoded);
            const std::string sysfsCopy =
                ReadText(work_ / "root" / "sys" / "class" / "hidraw" / name / "device" / "report_descriptor");
            EXPECT_EQ(std::vector<uint8_t>(sysfsCopy.begin(), sysfsCopy.end()), encoded);
            close(fd);
        }
    }

    // Every interface opens with the description and attributes the in-process bus gives.
    auto simBus = sim::MakeVirtualBus({DeviceKind::Mouse, DeviceKind::Keyboard});
    std::vector<std::string> simPaths;
    simBus->EnumeratePaths(simPaths);
    for (size_t i = 0; i < paths.size() && i < simPaths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        auto channel = bus->Open(paths[i], HidOpenFlags{});
        auto simChannel = simBus->Open(simPaths[i], HidOpenFlags{});
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->Description(), simChannel->Description());
        EXPECT_EQ(channel->Attributes().vendorId, simChannel->Attributes().vendorId);
        EXPECT_EQ(channel->Attributes().productId, simChannel->Attributes().productId);
        EXPECT_EQ(channel->Attributes().versionNumber, simChannel->Attributes().versionNumber);
    }

    // A command and its reply, byte for byte what the in-process device answers; the notification
    // collection of the same node never sees it.
    auto command = bus->Open(mouseCommand, HidOpenFlags{});
    auto notification = bus->Open(mouseNotification, HidOpenFlags{});
    ASSERT_NE(command, nullptr);
    ASSERT_NE(notification, nullptr);
    const Report info = CommandRequest(CDeviceProtocol::kReadDeviceInfo, CDeviceProtocol::kDeviceInfoSize);
    Report reply{};
    size_t n = 0;
    ASSERT_EQ(command->Write(info.data(), info.size(), 1000, n), HidIoStatus::Ok);
    ASSERT_EQ(command->Read(reply.data(), reply.size(), 1000, n), HidIoStatus::Ok);
    EXPECT_EQ(n, reply.size());
    EXPECT_EQ(reply, InProcessReply(DeviceKind::Mouse, info));
    EXPECT_EQ(notification->Read(reply.data(), reply.size(), 0, n), HidIoStatus::Timeout);

    // A plain blocking read on the node waits in the fake until a report comes, whoever asked for it,
    // and gives way to a signal.
    {
        const int fd = open((Dev() + "/hidraw1").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::atomic<ssize_t> got{-2};
        std::thread reader([&] { got = read(fd, reply.data(), reply.size()); });
        std::this_thread::sleep_for(50ms);
        const bool written = command->Write(info.data(), info.size(), 1000, n) == HidIoStatus::Ok;
        const bool answered = written && Eventually([&] { return got.load() != -2; }, 10s);
        if (!answered) {
            fake_->Process().Signal(SIGTERM);  // frees the read, so the thread can be joined
        }
        reader.join();
        ASSERT_TRUE(written);
        ASSERT_TRUE(answered) << "the reply never reached the other open file";
        EXPECT_EQ(got.load(), 64);
        EXPECT_EQ(reply, InProcessReply(DeviceKind::Mouse, info));
        ASSERT_EQ(command->Read(reply.data(), reply.size(), 1000, n), HidIoStatus::Ok);

        struct sigaction wake {};
        struct sigaction previous {};
        wake.sa_handler = [](int) {};  // no SA_RESTART: the read must come back with EINTR
        sigaction(SIGUSR2, &wake, &previous);
        std::atomic<int> error{0};
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            const ssize_t r = read(fd, reply.data(), reply.size());
            error = r < 0 ? errno : 0;
            done = true;
        });
        // Again and again: a signal that comes before the read starts is lost.
        EXPECT_TRUE(Eventually([&] {
            pthread_kill(waiter.native_handle(), SIGUSR2);
            std::this_thread::sleep_for(20ms);
            return done.load();
        }));
        if (!done) {
            fake_->Process().Signal(SIGTERM);  // frees the read, so the thread can be joined
        }
        waiter.join();
        sigaction(SIGUSR2, &previous, nullptr);
        EXPECT_EQ(error.load(), EINTR);
        close(fd);
    }

    // A read without limit ends when the transport is closed.
    {
        CHidTransport transport(bus);
        ASSERT_TRUE(transport.Open(mouseCommand, true, true, true, false));
        std::atomic<int> result{-1};
        std::thread reader([&] { result = transport.ReadReport(reply.data(), reply.size(), -1, n); });
        std::this_thread::sleep_for(50ms);
        transport.Close();
        reader.join();
        EXPECT_EQ(result.load(), 0);
    }

    // Stopped in the middle of a transfer: a request is out with its reply unread, another channel waits
    // without limit. Both end with a failure, and the devices are gone.
    const std::string keyboardCommand = expected.back();
    auto keyboard = bus->Open(keyboardCommand, HidOpenFlags{});
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(command->Write(info.data(), info.size(), 1000, n), HidIoStatus::Ok);
    BackgroundRead waiter(keyboard);
    EXPECT_TRUE(fake_->Stop());
    EXPECT_EQ(waiter.Finish(), HidIoStatus::Failed);
    EXPECT_EQ(command->Read(reply.data(), reply.size(), 1000, n), HidIoStatus::Failed);
    EXPECT_EQ(command->Write(info.data(), info.size(), 1000, n), HidIoStatus::Failed);
    ASSERT_TRUE(bus->EnumeratePaths(paths));
    EXPECT_THAT(paths, ::testing::IsEmpty());
}

TEST_F(HidrawE2eTest, FirmwareFaultsReachTheBackend) {
    // On each device: the first device information reply comes late, the first memory write stalls, and
    // the device vanishes as the second memory read request arrives.
    ASSERT_TRUE(fake_->Start({"--kinds", "mouse,keyboard", "--fault", "delay=300:0x03:1", "--fault",
                              "stall:0x06:1", "--fault", "unplug:0x05:2"}));
    auto bus = platform::MakeSystemHidBus();
    const auto expected = ExpectedPaths({DeviceKind::Mouse, DeviceKind::Keyboard});
    const std::string path = Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col04";

    // A delayed reply wakes a waiting poll when it is due, and a later reply never overtakes it.
    const Report info = CommandRequest(CDeviceProtocol::kReadDeviceInfo, CDeviceProtocol::kDeviceInfoSize);
    const Report begin = CommandRequest(CDeviceProtocol::kBegin, 0);
    Report reply{};
    size_t n = 0;
    {
        const int fd = open((Dev() + "/hidraw1").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, info.data(), info.size()), 64);
        ASSERT_EQ(write(fd, begin.data(), begin.size()), 64);
        // Without limit: a poll with a timeout takes one more look when it expires, which would hide a
        // wake-up that never came.
        std::atomic<int> polled{-2};
        std::thread poller([&] {
            pollfd pfd{fd, POLLIN, 0};
            polled = poll(&pfd, 1, -1);
        });
        const bool woken = Eventually([&] { return polled.load() != -2; }, 10s);
        if (!woken) {
            fake_->Process().Signal(SIGTERM);  // the unplug ends the poll, so the thread can be joined
        }
        poller.join();
        ASSERT_TRUE(woken) << "the delayed reply never woke the poll";
        EXPECT_EQ(polled.load(), 1);
        EXPECT_EQ(read(fd, reply.data(), reply.size()), 64);
        EXPECT_EQ(reply, InProcessReply(DeviceKind::Mouse, info));
        EXPECT_EQ(read(fd, reply.data(), reply.size()), 64);
        EXPECT_EQ(reply[3], CDeviceProtocol::kBegin);
        close(fd);
    }

    // A stalled write holds its caller no longer than the caller's timeout. (Like a stalled endpoint,
    // it holds every later write to that node: the kernel passes one write of a file at a time.)
    auto stalled = bus->Open(expected.back(), HidOpenFlags{});
    ASSERT_NE(stalled, nullptr);
    const Report write = CommandRequest(CDeviceProtocol::kWriteMemory, 1, 0x80);
    EXPECT_EQ(stalled->Write(write.data(), write.size(), 200, n), HidIoStatus::Timeout);

    // The mouse vanishes in the middle of a chunked read: the command fails, a channel waiting without
    // limit is woken, its nodes and sysfs entries go, and the fake serves on.
    auto notification = bus->Open(Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col03", HidOpenFlags{});
    ASSERT_NE(notification, nullptr);
    BackgroundRead waiter(notification);
    {
        CDeviceProtocol protocol(bus);
        ASSERT_TRUE(protocol.OpenChannel(path));
        std::vector<uint8_t> memory(200);
        EXPECT_EQ(protocol.ReadMemory(memory, 0), CDeviceProtocol::kRefused);
    }
    EXPECT_EQ(waiter.Finish(), HidIoStatus::Failed);
    std::vector<std::string> keyboardPaths;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(keyboardPaths),
                 [](const std::string& p) { return p.find("vid_1209&pid_0001") != std::string::npos; });
    std::vector<std::string> paths;
    ASSERT_TRUE(bus->EnumeratePaths(paths));
    EXPECT_EQ(paths, keyboardPaths);
    EXPECT_FALSE(fs::exists(Dev() + "/hidraw1"));
    EXPECT_FALSE(fs::exists(work_ / "root" / "sys" / "class" / "hidraw" / "hidraw1"));
    EXPECT_FALSE(fs::exists(work_ / "root" / "sys" / "devices" / "fake" / "usb1" / "1-1"));
    EXPECT_TRUE(fake_->Process().Running());

    // Stopping lets the stalled write go, and the fake still ends cleanly.
    EXPECT_TRUE(fake_->Stop(SIGINT));
    EXPECT_EQ(stalled->Write(write.data(), write.size(), 5000, n), HidIoStatus::Failed);
}

TEST_F(HidrawE2eTest, CtlThroughTheTreeTracesWhatTheInProcessSimulatorTraces) {
    // Every memory read comes 20 ms late: invisible in the bytes, but it keeps a long read going.
    // The keyboard carries a test identity: the tree is simulated, so it is listed as --virtual lists it.
    ASSERT_TRUE(fake_->Start({"--kinds", "mouse,keyboard", "--fault", "delay=20:0x05"}));
    const fs::path traceFake = work_ / "fake.trace";
    const fs::path traceSim = work_ / "sim.trace";
    // None of these depends on what an earlier one left in the device's memory.
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"info"}, {"read-mem", "0x80", "40"}, {"write-mem", "0x80", "0a0b0c"}, {"key-table"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        fs::remove(traceFake);
        fs::remove(traceSim);
        std::vector<std::string> withTrace = {"--trace", traceFake.string()};
        withTrace.insert(withTrace.end(), args.begin(), args.end());
        const CtlRun throughTree = fake_->Ctl(withTrace);
        withTrace[1] = traceSim.string();
        const CtlRun inProcess = fake_->Ctl(withTrace, "mouse,keyboard");
        ASSERT_EQ(throughTree.code, 0) << throughTree.err;
        ASSERT_EQ(inProcess.code, 0) << inProcess.err;
        EXPECT_EQ(ReadText(traceFake), ReadText(traceSim));
        std::string expectedOut = inProcess.out;
        for (size_t at = 0; (at = expectedOut.find("/sim/", at)) != std::string::npos;) {
            expectedOut.replace(at, 4, Dev());
            at += Dev().size();
        }
        EXPECT_EQ(throughTree.out, expectedOut);
    }
    EXPECT_FALSE(ReadText(traceFake).empty());
    // The tree's device keeps its memory from one run to the next.
    EXPECT_EQ(fake_->Ctl({"read-mem", "0x80", "3"}).out, "0080: 0a 0b 0c\n");

    // Stopped while a long read is under way: the command ends with a clear error.
    Child ctl;
    const fs::path err = work_ / "long.err";
    fs::remove(traceFake);
    ASSERT_TRUE(
        ctl.Spawn({kCtl.string(), "--trace", traceFake.string(), "read-mem", "0", "0x10000"},
                  {"MOUSESORVEK_HID_ROOT=" + (work_ / "root").string(), "MOUSESORVEK_VIRTUAL_DEVICES="},
                  work_ / "long.out", err));
    ASSERT_TRUE(Eventually([&] { return fs::exists(traceFake) && fs::file_size(traceFake) > 4 * 192; }));
    ASSERT_TRUE(fake_->Stop());
    EXPECT_EQ(ctl.Wait(30s), 1);
    EXPECT_THAT(ReadText(err), HasSubstr("mousesorvekctl: error: ReadMemory failed"));
}

TEST_F(HidrawE2eTest, UnplugAfterStaleMountsAndASecondFake) {
    // --unplug-after: the devices go, the fake stays.
    ASSERT_TRUE(fake_->Start({"--unplug-after", "0"}));
    EXPECT_TRUE(Eventually([&] {
        std::error_code ec;
        return fs::is_empty(Dev(), ec) && fs::is_empty(work_ / "root" / "sys" / "class" / "hidraw", ec) &&
               !fs::exists(work_ / "root" / "sys" / "devices" / "fake" / "usb1" / "1-1");
    }));
    EXPECT_TRUE(fake_->Process().Running());
    EXPECT_EQ(fake_->Ctl({"list"}).code, 1);

    // A fake that dies leaves a stale mount: the next one says how to clear it, and starts once it is.
    fake_->Process().Signal(SIGKILL);
    ASSERT_TRUE(fake_->Process().Wait(10s).has_value());
    ASSERT_TRUE(fake_->Mounted());
    FakeTree second(work_ / "root");
    EXPECT_FALSE(second.Start({}));
    EXPECT_EQ(second.Process().Wait(10s), 1);
    EXPECT_THAT(second.Stderr(), HasSubstr("run 'fusermount3 -u " + Dev() + "'"));
    ASSERT_TRUE(fake_->Unmount());
    ASSERT_TRUE(fake_->Start({}));
    EXPECT_TRUE(fs::exists(work_ / "root" / "sys" / "class" / "hidraw" / "hidraw1"));

    // A second fake on a folder being served leaves the first alone.
    FakeTree third(work_ / "root");
    EXPECT_FALSE(third.Start({}));
    EXPECT_EQ(third.Process().Wait(10s), 1);
    EXPECT_THAT(third.Stderr(), HasSubstr("is already mounted"));
    EXPECT_EQ(fake_->Ctl({"info"}).code, 0);
    EXPECT_TRUE(fake_->Stop(SIGINT));
}

TEST_F(HidrawE2eTest, RejectsWhatItCannotServe) {
    const fs::path foreign = work_ / "foreign";
    fs::create_directories(foreign / "sys");
    const fs::path root = work_ / "root";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--kinds", "mouse,bogus", root.string()}, 2, "unknown device kind 'bogus'"},
        {{"--kinds", "mouse,mouse", root.string()}, 2, "given more than once"},
        {{"--unplug-after", "soon", root.string()}, 2, "bad --unplug-after 'soon'"},
        {{"--fault", "stall:0x100", root.string()}, 2, "the command is a byte"},
        {{"--fault", "delay", root.string()}, 2, "delay needs a value"},
        {{"--fault", "melt", root.string()}, 2, "unknown fault 'melt'"},
        {{"--kinds"}, 2, "--kinds needs a value"},
        {{}, 2, "no DIR given"},
        {{root.string(), foreign.string()}, 2, "one DIR only"},
        {{foreign.string()}, 1, "was not made by mousesorvek-fakehid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> argv = {kFake.string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child fake;
        ASSERT_TRUE(fake.Spawn(argv, {}, work_ / "out", work_ / "err"));
        EXPECT_EQ(fake.Wait(20s), c.code);
        const std::string err = ReadText(work_ / "err");
        EXPECT_TRUE(err.starts_with("mousesorvek-fakehid: error: ")) << err;
        EXPECT_THAT(err, HasSubstr(c.message));
    }
    // Nothing was made, nothing of someone else's touched.
    EXPECT_FALSE(fs::exists(root));
    EXPECT_FALSE(fs::exists(foreign / "dev"));
    EXPECT_TRUE(fs::is_empty(foreign / "sys"));
}

}  // namespace
