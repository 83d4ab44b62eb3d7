// The device list in the real program under Xvfb: a simulated mouse appears in the window as its entry
// and page, and the device is talked to as soon as it is found.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;
using guitest::Screenshot;
using guitest::ShareDiffering;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

class DeviceListGuiTest : public guitest::SessionTest {
  protected:
    // Runs the program with simulated devices of `kinds` until its window shows, pictures the window once
    // `ready` holds, and ends it.
    Screenshot RunAndCapture(const std::string& kinds, const std::function<bool()>& ready) {
        auto program =
            session_->StartProgram({"--virtual", kinds}, {"MOUSESORVEK_HID_TRACE=" + trace_.string()});
        EXPECT_TRUE(program->Started());
        EXPECT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }))
            << "no window named MouseSorvek";
        EXPECT_TRUE(WaitUntil(ready));
        // The entry's page and picture are drawn from the device's answers.
        std::this_thread::sleep_for(500ms);
        Screenshot shot = session_->Capture(session_->MainWindow());
        program->Signal(SIGTERM);
        const auto code = program->Wait(15s);
        EXPECT_TRUE(code && *code == 0);
        return shot;
    }

    fs::path trace_;
};

TEST_F(DeviceListGuiTest, SimulatedMouseGetsItsEntryAndPage) {
    trace_ = session_->Dir() / "mouse.trace";
    // The device is asked for its state over the command channel as soon as it is connected.
    const auto connected = [&] {
        const std::string wire = ReadFile(trace_);
        return wire.find("W 04 01 ") != std::string::npos && wire.find("R 04 00 00 01 ") != std::string::npos;
    };
    const Screenshot withMouse = RunAndCapture("mouse", connected);
    ASSERT_GT(withMouse.width, 0);

    // A mouse pad has no page yet: the window says no device is connected.
    trace_ = session_->Dir() / "mousepad.trace";
    const Screenshot without = RunAndCapture("mousepad", [] { return true; });
    ASSERT_EQ(without.width, withMouse.width);
    EXPECT_EQ(ReadFile(trace_).find("W 04 01 "), std::string::npos)
        << "nothing talks to a device without page";
    EXPECT_GT(ShareDiffering(withMouse, without), 0.1) << "the mouse page is not what the window shows";
}

}  // namespace
