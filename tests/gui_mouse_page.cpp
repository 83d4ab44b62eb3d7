// The mouse page of the real program under Xvfb, driven with the pointer: what the user clicks reaches the
// simulated mouse's memory.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <utility>

#include "tests/app_window_fixture.h"
#include "tests/gui_session.h"
#include "ui/Button.h"

namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

// The same window built here on the same skin, with a simulated mouse, tells where the page's controls
// are: the program's renderer puts every control at the rectangle this layout gives it.
class MousePageGuiTest : public windowtest::WindowTest {
  protected:
    void SetUp() override {
        std::string why;
        if (!XSession::Available(why)) {
            GTEST_SKIP() << why;
        }
        WindowTest::SetUp();
        session_ = std::make_unique<XSession>(false);
        ASSERT_EQ(session_->Error(), "");
    }

    // The model's window laid out for the session's 1280 x 800 screen with the mouse's page shown.
    void LayOut() {
        bus->Attach(DeviceKind::Mouse);
        Start();
        window->SetMonitorRect({0, 0, 1280, 800});
        ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 1; }));
        loop.Advance(panels::kRefreshDelayMs);
    }
    std::pair<int, int> Centre(const std::string& name) const {
        const ui::Control* control = window->FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        const ui::Rect r = control != nullptr ? control->GetPos() : ui::Rect{};
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    // One line of hex bytes from the running program's simulated mouse.
    std::string Memory(int address, int length) const {
        const auto run = session_->Tool(
            {MS_CTL_BINARY, "sim", "read-mem", "mouse", std::to_string(address), std::to_string(length)});
        std::string line = run.out;
        line.erase(line.find_last_not_of(" \n") + 1);
        return line;
    }

    std::unique_ptr<XSession> session_;
};

TEST_F(MousePageGuiTest, ClicksOnThePageChangeTheMousesMemory) {
    LayOut();
    const auto pollingPage = Centre("mouse_device_seting_option_1");
    dynamic_cast<ui::Option*>(window->FindControl("mouse_device_seting_option_1"))->Selected(true);
    const auto polling1 = Centre("polling_rate_option_1");
    ASSERT_GT(polling1.first, 0);

    const fs::path trace = session_->Dir() / "wire.trace";
    auto program =
        session_->StartProgram({"--virtual", "mouse"}, {"MOUSESORVEK_HID_TRACE=" + trace.string()});
    ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }));
    const std::string main = session_->MainWindow();
    // Connected and read: the active profile's record was asked for.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(trace).find("R 04 00 00 01 ") != std::string::npos; }));
    // The record's polling stage, byte 14 of profile 0: the simulated mouse starts at stage 3.
    ASSERT_TRUE(WaitUntil([&] { return Memory(14, 1) == "03"; })) << Memory(14, 1);

    session_->Click(main, 1, pollingPage);
    session_->Click(main, 1, polling1);
    EXPECT_TRUE(WaitUntil([&] { return Memory(14, 1) == "01"; })) << Memory(14, 1);

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    EXPECT_TRUE(code && *code == 0);
}

}  // namespace
