// "mousesorvekctl sim" against the real program under Xvfb: the simulated mouse of the running program
// is unplugged, plugged in again and its resolution button pressed from outside, and the window and
// the device traffic follow as they would for the real device.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/ctl_runner.h"
#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;
using guitest::Screenshot;
using guitest::ShareDiffering;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

// ReadMemory of the active profile number: the first thing a reload asks after a 0x401.
constexpr const char* kReloadStart = "W 04 06 00 05 01 00 00 ";
// The answer to End: the reading that follows a connection is done.
constexpr const char* kConnected = "R 04 00 00 02 ";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class SimGui : public guitest::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        trace_ = session_->Dir() / "trace";
    }

    // The tool as a user runs it, next to the program: the same runtime folder.
    ctltest::CtlRun Sim(const std::string& args) const {
        return ctltest::RunCtl(session_->Dir(), "sim " + args,
                               "XDG_RUNTIME_DIR=" + (session_->Dir() / "runtime").string());
    }

    std::unique_ptr<guitest::Process> Start(const std::vector<std::string>& env) {
        auto program = session_->StartProgram({}, env);
        EXPECT_TRUE(program->Started());
        EXPECT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }))
            << "no window named MouseSorvek";
        return program;
    }

    static void End(guitest::Process& program) {
        program.Signal(SIGTERM);
        const auto code = program.Wait(15s);
        EXPECT_TRUE(code && *code == 0);
    }

    Screenshot Shot() const { return session_->Capture(session_->MainWindow()); }

    fs::path trace_;
};

void ExpectRefused(const ctltest::CtlRun& run, const std::string& why, const std::string& args) {
    EXPECT_EQ(run.code, 1) << args;
    EXPECT_TRUE(run.out.empty()) << args << ": " << run.out;
    EXPECT_EQ(run.err.rfind("mousesorvekctl: error: ", 0), 0u) << args << ": " << run.err;
    EXPECT_NE(run.err.find(why), std::string::npos) << args << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
}

// Short names: the socket path of the test's runtime folder must fit a UNIX address.
TEST_F(SimGui, MouseGoesAndComes) {
    ExpectRefused(Sim("read-mem mouse 0 1"), "mousesorvek is not running", "without a program");

    // What the window shows without a device: the program on an empty hidraw tree, which has no
    // simulated devices of its own to play.
    fs::create_directories(session_->Dir() / "hid" / "sys" / "class" / "hidraw");
    fs::create_directories(session_->Dir() / "hid" / "dev");
    Screenshot noDevice;
    {
        auto program = Start({"MOUSESORVEK_HID_ROOT=" + (session_->Dir() / "hid").string()});
        std::this_thread::sleep_for(500ms);
        noDevice = Shot();
        ExpectRefused(Sim("unplug mouse"), "has no simulated devices", "on a hidraw tree");
        End(*program);
    }
    ASSERT_GT(noDevice.width, 0);

    auto program = Start({"MOUSESORVEK_VIRTUAL_DEVICES=mouse", "MOUSESORVEK_HID_TRACE=" + trace_.string()});
    ASSERT_TRUE(WaitUntil([&] { return Count(ReadFile(trace_), kConnected) == 1; })) << "never connected";
    ASSERT_TRUE(WaitUntil([&] { return ShareDiffering(Shot(), noDevice) > 0.1; }))
        << "the mouse page never showed";
    ExpectRefused(Sim("unplug keyboard"), "has no simulated keyboard (it simulates: mouse)",
                  "unplug keyboard");
    ExpectRefused(Sim("read-mem mouse 0xffff 2"), "past the end of the device memory",
                  "read-mem past the end");
    ExpectRefused(Sim("read-mem mouse 0 4097"), "bad length 4097", "read-mem too long");

    auto run = Sim("unplug mouse");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "unplugged mouse\n");
    double differing = 1;
    EXPECT_TRUE(WaitUntil([&] { return (differing = ShareDiffering(Shot(), noDevice)) < 0.01; }))
        << "the window does not say that no device is connected; differing " << differing;
    ExpectRefused(Sim("unplug mouse"), "the simulated mouse is already unplugged", "unplug twice");

    run = Sim("plug mouse");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "plugged mouse\n");
    EXPECT_TRUE(WaitUntil([&] { return Count(ReadFile(trace_), kConnected) == 2; })) << "not connected again";
    EXPECT_TRUE(WaitUntil([&] { return ShareDiffering(Shot(), noDevice) > 0.1; }))
        << "the entry did not come back";
    ExpectRefused(Sim("plug mouse"), "the simulated mouse is already plugged in", "plug twice");

    // The button moves the active profile's stage (byte 19 of record 0) on, and the device's 0x401 makes
    // the replugged program read its settings again.
    run = Sim("read-mem mouse 19 0x1");
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(run.out.size(), 3u) << run.out;
    const int before = std::stoi(run.out, nullptr, 16);
    const int after = (before + 1) % 5;
    const size_t reloads = Count(ReadFile(trace_), kReloadStart);
    run = Sim("press-dpi mouse");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "mouse resolution stage " + std::to_string(after) + "\n");
    run = Sim("read-mem mouse 19 1");
    EXPECT_EQ(run.out, "0" + std::to_string(after) + "\n");
    EXPECT_TRUE(WaitUntil([&] { return Count(ReadFile(trace_), kReloadStart) > reloads; }))
        << "the program did not read the device again";

    // Stages 0-3, the active stage, stage 4: one line, two digits a byte.
    run = Sim("read-mem mouse 15 6");
    EXPECT_EQ(run.code, 0);
    ASSERT_EQ(run.out.size(), 6u * 3) << run.out;
    EXPECT_EQ(run.out.substr(12, 3), "0" + std::to_string(after) + " ") << run.out;
    End(*program);
}

}  // namespace
