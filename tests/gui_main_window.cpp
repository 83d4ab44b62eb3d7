// The real program under Xvfb and openbox, driven and watched from outside with xdotool and xprop: one
// window, a second start that brings it back (the same window, above the others for a moment), leaving to
// the notification area (trayer) or minimising where there is none, the menus that end it, and a clean end
// on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/gui_session.h"

namespace {

using guitest::Process;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

// Generous: a guard against hanging, far above the two seconds a second start may take.
constexpr auto kExitLimit = 15s;

class MainWindowTest : public testing::Test {
  protected:
    void Open(bool withTray) {
        std::string why;
        if (!XSession::Available(why)) {
            GTEST_SKIP() << why;
        }
        session_ = std::make_unique<XSession>(withTray);
        ASSERT_EQ(session_->Error(), "");
        program_ = session_->StartProgram();
        ASSERT_TRUE(program_->Started());
        ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }))
            << "no window named MouseSorvek: " << session_->ProgramErrors(1);
    }
    void TearDown() override {
        if (program_ && program_->Running()) {
            program_->Signal(SIGTERM);
            program_->Wait(kExitLimit);
        }
    }

    void ClickControl(const std::string& name, int button = 1) {
        ASSERT_TRUE(session_->ClickControl(name, button, "MainWnd"))
            << name << " is not shown in the main window";
    }
    // Shown, not minimised and the window with the focus.
    bool InFront() const {
        const std::string window = session_->MainWindow();
        return session_->VisibleMainWindows().size() == 1 && session_->WmState(window) == "Normal" &&
               session_->ActiveWindow() == window;
    }
    bool Hidden() const {
        const std::string window = session_->MainWindow();
        return !window.empty() && !session_->IsViewable(window) && session_->WmState(window) == "";
    }
    bool Minimised() const { return session_->WmState(session_->MainWindow()) == "Iconic"; }

    // A second start hands over to the first and leaves with 0.
    void StartAgain() {
        auto second = session_->StartProgram();
        const auto code = second->Wait(kExitLimit);
        ASSERT_TRUE(code) << "the second start did not end";
        EXPECT_EQ(*code, 0);
    }
    // Opens a menu of the program (the pointer's right button on a window of its own) and picks its last
    // item, "exit", with the keyboard.
    void ExitThroughMenu(const std::function<void()>& openMenu) {
        const std::string before = session_->VisibleProgramWindows();
        openMenu();
        ASSERT_TRUE(WaitUntil([&] { return session_->VisibleProgramWindows() != before; }))
            << "no menu opened";
        session_->Tool({"xdotool", "key", "Up", "Return"});
        const auto code = program_->Wait(kExitLimit);
        ASSERT_TRUE(code) << "exit from the menu did not end the program";
        EXPECT_EQ(*code, 0);
    }

    std::unique_ptr<XSession> session_;
    std::unique_ptr<Process> program_;
};

class WithNotificationArea : public MainWindowTest {
  protected:
    void SetUp() override { Open(true); }
};

class WithoutNotificationArea : public MainWindowTest {
  protected:
    void SetUp() override { Open(false); }
};

TEST_F(WithNotificationArea, SecondStartBringsTheHiddenWindowBackInFront) {
    ClickControl("closebtn");
    ASSERT_TRUE(WaitUntil([&] { return Hidden(); })) << "the close button hides to the notification area";
    StartAgain();
    EXPECT_TRUE(WaitUntil([&] { return InFront(); }));
    EXPECT_TRUE(program_->Running());
}

TEST_F(WithNotificationArea, TrayIconTogglesTheWindowAndItsMenuExits) {
    const std::string tray = session_->TrayWindow();
    ASSERT_NE(tray, "");
    ClickControl("closebtn");
    ASSERT_TRUE(WaitUntil([&] { return Hidden(); }));
    session_->Click(tray, 1);
    ASSERT_TRUE(WaitUntil([&] { return InFront(); })) << "a left click on the icon brings it back";
    session_->Click(tray, 1);
    ASSERT_TRUE(WaitUntil([&] { return Hidden(); })) << "a second left click hides it";
    ExitThroughMenu([&] { session_->Click(tray, 3); });
}

TEST_F(WithNotificationArea, StartAndSigtermWriteTheirDiagnostics) {
    program_->Signal(SIGTERM);
    const auto code = program_->Wait(kExitLimit);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    const std::string diag = guitest::ReadFile(session_->DiagFile());
    // The input hook's twenty registrations (nineteen names) come before the instance message.
    EXPECT_EQ(diag.rfind("软件标示：" + std::to_string(0xC000 + 19) + "\n", 0), 0u) << diag;
    const size_t destroyed = diag.find("退出测试\n");
    ASSERT_NE(destroyed, std::string::npos) << diag;
    // Slot 0 is the device scan and slot 2 the update check: each ends on the stop (saying so from its own
    // thread, so at any point of the list) and is found finished; the others are empty.
    std::string rest = diag.substr(destroyed + std::string("退出测试\n").size());
    for (const std::string line : {"抓取设备线程设定退出\n", "获取更新线程退出\n"}) {
        const size_t at = rest.find(line);
        ASSERT_NE(at, std::string::npos) << line << rest;
        rest.erase(at, line.size());
    }
    std::string slots;
    for (int i = 0; i < 20; ++i) {
        slots +=
            i == 0 || i == 2 ? std::string("所有对象处于激发状态\n") : "错误\n" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(rest, slots) << "every slot is waited for, in order, after the window went";
}

TEST_F(WithoutNotificationArea, ClosingMinimisesAndTheWindowComesBack) {
    ClickControl("closebtn");
    ASSERT_TRUE(WaitUntil([&] { return Minimised(); })) << "nowhere to hide: the close button minimises";
    // Restored by the window manager, as a task bar would; the program must notice to minimise again.
    session_->Tool({"xdotool", "windowactivate", session_->MainWindow()});
    ASSERT_TRUE(WaitUntil([&] { return InFront(); }));
    ClickControl("closebtn");
    ASSERT_TRUE(WaitUntil([&] { return Minimised(); }));
    StartAgain();
    EXPECT_TRUE(WaitUntil([&] { return InFront(); }));
}

// Top-most is a state the window manager keeps for the window it already has: no new window, no flicker.
TEST_F(WithoutNotificationArea, SecondStartRaisesTheSameWindow) {
    const std::string window = session_->MainWindow();
    ASSERT_NE(window, "");
    const auto changes = session_->Dir() / "state.spy";
    // Line by line as they come: xprop's output to a file is otherwise held back until it ends.
    Process spy({"stdbuf", "-oL", "xprop", "-spy", "-id", window, "_NET_WM_STATE"}, session_->Env(), changes,
                session_->Dir() / "spy.err");
    ASSERT_TRUE(
        WaitUntil([&] { return guitest::ReadFile(changes).find("_NET_WM_STATE") != std::string::npos; }));
    const size_t before = guitest::ReadFile(changes).size();
    StartAgain();
    // Above the others, then an ordinary window again: each change is a line. xprop reads the state only
    // after it heard of a change, and the window is above the others for a moment only, so on a busy machine
    // both lines may already read the ordinary state: two changes ending in it are what is asserted.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string seen = guitest::ReadFile(changes).substr(before);
        const std::string ordinary = "_NET_WM_STATE(ATOM) = \n";
        return std::count(seen.begin(), seen.end(), '\n') >= 2 && seen.size() >= ordinary.size() &&
               seen.compare(seen.size() - ordinary.size(), ordinary.size(), ordinary) == 0;
    })) << guitest::ReadFile(changes)
        << guitest::ReadFile(session_->Dir() / "spy.err");
    EXPECT_TRUE(WaitUntil([&] { return session_->MainWindow() == window; }))
        << "the same window, not a new one";
    EXPECT_TRUE(WaitUntil([&] { return InFront(); }));
}

TEST_F(WithoutNotificationArea, TitleBarMenuExits) {
    ExitThroughMenu([&] { ClickControl("title_bar", 3); });
}

TEST(ProgramStartTest, OptionsAreCheckedBeforeAnyWindow) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;
        const char* err;
    };
    const auto dir = std::filesystem::path(testing::TempDir()) / ("gui_options_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : std::vector<Case>{
             {{"--help"}, 0, "usage: mousesorvek", ""},
             {{"--version"}, 0, "MouseSorvek " MOUSESORVEK_VERSION "\n", ""},
             {{"--bogus"}, 2, "", "unknown option '--bogus'"},
             {{"--virtual"}, 2, "", "--virtual needs"},
             {{"--virtual", "mouse,mouse"}, 2, "", "more than once"},
             {{"--virtual", "trackball"}, 2, "", "unknown device kind 'trackball'"},
         }) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> argv{MS_PROGRAM_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // No display at all: none of these may need one.
        Process program(argv, guitest::CleanEnvironment({}), dir / "out", dir / "err");
        const auto code = program.Wait(kExitLimit);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, c.code);
        EXPECT_NE(guitest::ReadFile(dir / "out").find(c.out), std::string::npos)
            << guitest::ReadFile(dir / "out");
        EXPECT_NE(guitest::ReadFile(dir / "err").find(c.err), std::string::npos)
            << guitest::ReadFile(dir / "err");
    }
    std::filesystem::remove_all(dir);
}

// The window manager takes the window once, when the first look at the bus is done. A window put on screen
// and withdrawn again at start may be taken by a busy window manager after the withdrawal, swallowing the
// showing that follows: the window then never appears.
TEST(ProgramStartTest, TheWindowManagerTakesTheWindowOnce) {
    std::string why;
    if (!XSession::Available(why)) {
        GTEST_SKIP() << why;
    }
    XSession session(false);
    ASSERT_EQ(session.Error(), "");
    // The window manager's list of the windows it manages, each change a line.
    const auto changes = session.Dir() / "clients.spy";
    Process spy({"stdbuf", "-oL", "xprop", "-root", "-spy", "_NET_CLIENT_LIST"}, session.Env(), changes,
                session.Dir() / "spy.err");
    ASSERT_TRUE(
        WaitUntil([&] { return guitest::ReadFile(changes).find("_NET_CLIENT_LIST") != std::string::npos; }));
    auto program = session.StartProgram({"--virtual", "mouse"});
    ASSERT_TRUE(WaitUntil([&] { return session.VisibleMainWindows().size() == 1; }))
        << session.ProgramErrors(1);
    // As xprop writes it: "... window id # 0x600006, 0x800003".
    const std::string id = fmt::format(" {:#x},", std::stoul(session.MainWindow()));
    std::vector<bool> listed;
    ASSERT_TRUE(WaitUntil([&] {
        listed.clear();
        for (const std::string& line : guitest::Lines(guitest::ReadFile(changes))) {
            listed.push_back((line + ",").find(id) != std::string::npos);
        }
        return !listed.empty() && listed.back();
    })) << guitest::ReadFile(changes);
    EXPECT_TRUE(std::is_partitioned(listed.begin(), listed.end(), [](bool in) { return !in; }))
        << "taken, let go and taken again:\n"
        << guitest::ReadFile(changes);
}

TEST(ProgramStartTest, MissingSkinIsAClearErrorNotABlankWindow) {
    std::string why;
    if (!XSession::Available(why)) {
        GTEST_SKIP() << why;
    }
    XSession session(false);
    ASSERT_EQ(session.Error(), "");
    const auto data = session.Dir() / "data";
    std::filesystem::create_directories(data / "DefaultData");
    auto program = session.StartProgram({}, {"MOUSESORVEK_DATA_DIR=" + data.string()});
    // The same words in a dialog, for a start from the desktop's menu; it waits to be acknowledged.
    ASSERT_TRUE(WaitUntil([&] { return session.VisibleMainWindows().size() == 1; }));
    EXPECT_EQ(session.WmState(session.MainWindow()), "Normal");
    session.Tool({"xdotool", "key", "Return"});
    const auto code = program->Wait(kExitLimit);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    const std::string errors = session.ProgramErrors(1);
    EXPECT_NE(errors.find("mousesorvek: error: the skin folder " + (data / "skin/").string()),
              std::string::npos)
        << errors;
}

}  // namespace
