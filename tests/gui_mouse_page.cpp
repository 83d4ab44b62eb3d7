// The mouse page of the real program under Xvfb, found through "mousesorvekctl ui tree" and driven with
// the pointer: what the user clicks reaches the simulated mouse's memory.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

class MousePageGuiTest : public guitest::SessionTest {
  protected:
    // One line of hex bytes from the running program's simulated mouse.
    std::string Memory(int address, int length) const {
        const auto run = session_->Tool(
            {MS_CTL_BINARY, "sim", "read-mem", "mouse", std::to_string(address), std::to_string(length)});
        std::string line = run.out;
        line.erase(line.find_last_not_of(" \n") + 1);
        return line;
    }
};

TEST_F(MousePageGuiTest, ClicksOnThePageChangeTheMousesMemory) {
    const fs::path trace = session_->Dir() / "wire.trace";
    auto program =
        session_->StartProgram({"--virtual", "mouse"}, {"MOUSESORVEK_HID_TRACE=" + trace.string()});
    ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }));
    // Connected and read: the active profile's record was asked for.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(trace).find("R 04 00 00 01 ") != std::string::npos; }));
    // The record's polling stage, byte 14 of profile 0: the simulated mouse starts at stage 3.
    ASSERT_TRUE(WaitUntil([&] { return Memory(14, 1) == "03"; })) << Memory(14, 1);

    // The resolution page shows first: its five stages lie inside the window.
    ASSERT_TRUE(session_->WaitForControl("DPI_slider_4"));
    const auto tree = session_->UiTree();
    const guitest::UiWindow* main = guitest::FindWindow(tree, "MainWnd");
    ASSERT_NE(main, nullptr);
    for (int stage = 0; stage < 5; ++stage) {
        const auto slider = guitest::FindControl(tree, "DPI_slider_" + std::to_string(stage), "MainWnd");
        ASSERT_TRUE(slider) << stage;
        EXPECT_TRUE(slider->visible) << stage;
        EXPECT_TRUE(slider->rect.Inside(main->rect)) << stage;
    }

    ASSERT_TRUE(session_->ClickControl("mouse_device_seting_option_1"));
    ASSERT_TRUE(session_->ClickControl("polling_rate_option_1"));
    EXPECT_TRUE(WaitUntil([&] { return Memory(14, 1) == "01"; })) << Memory(14, 1);

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    EXPECT_TRUE(code && *code == 0);
}

}  // namespace
