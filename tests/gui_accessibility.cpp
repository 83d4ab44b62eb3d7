// The real program under Xvfb as a screen reader sees it: a private D-Bus session with the accessibility
// bus, walked with pyatspi (tests/helpers/atspi_tree.py), and driven from the keyboard alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::Process;
using guitest::ReadFile;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

// One shown object of the accessibility tree as the walker prints it.
struct AtspiObject {
    int depth = 0;
    std::string role;
    std::string name;
    std::string states;
    std::string value;  // "-": none
    std::string min;
    std::string max;
    std::string actions;
    std::string extents;  // "X,Y,W,H" on the screen

    bool Has(const std::string& state) const {
        return ("," + states + ",").find("," + state + ",") != std::string::npos;
    }
};

std::vector<AtspiObject> ParseAtspi(const std::string& text) {
    std::vector<AtspiObject> objects;
    for (const std::string& line : guitest::Lines(text)) {
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) {
            f.push_back(field);
        }
        if (f.size() == 9) {
            objects.push_back({std::stoi(f[0]), f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
        }
    }
    return objects;
}

std::string Extents(const guitest::UiControl& control) {
    const auto& r = control.rect;
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h);
}

// Keys typed from now on go to the window: the window manager made it active and X gave it the input focus.
void FocusWindow(const XSession& session, const std::string& window) {
    session.Tool({"xdotool", "windowactivate", "--sync", window});
    ASSERT_TRUE(WaitUntil([&] {
        const std::string focus = session.Tool({"xdotool", "getwindowfocus"}).out;
        return session.ActiveWindow() == window && focus.substr(0, focus.find('\n')) == window;
    }));
}

class AccessibilityGuiTest : public guitest::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const char* path :
             {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"}) {
            if (fs::exists(path)) {
                launcher_ = path;
            }
        }
        ASSERT_FALSE(launcher_.empty()) << "at-spi2-core is not installed (scripts/install-deps installs it)";
        ASSERT_EQ(std::system("/usr/bin/python3 -c 'import pyatspi' 2>/dev/null"), 0)
            << "python3-pyatspi is not installed (scripts/install-deps installs it)";
        // A session bus of the test's own: the address comes on the pipe once it listens.
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        bus_ = std::make_unique<Process>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=3"},
            session_->Env(), session_->Dir() / "dbus.out", session_->Dir() / "dbus.err", fds[1]);
        close(fds[1]);
        std::string address;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        close(fds[0]);
        ASSERT_FALSE(address.empty()) << ReadFile(session_->Dir() / "dbus.err");
        env_ = {"DBUS_SESSION_BUS_ADDRESS=" + address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
        busLauncher_ = std::make_unique<Process>(std::vector<std::string>{launcher_, "--launch-immediately"},
                                                 session_->Env(env_), session_->Dir() / "launcher.out",
                                                 session_->Dir() / "launcher.err");
    }

    void TearDown() override {
        // The launcher ends the accessibility bus it started; killed outright it would leave it running.
        for (auto* process : {&program_, &busLauncher_, &bus_}) {
            if (*process != nullptr) {
                (*process)->Signal(SIGTERM);
                (*process)->Wait(10s);
                process->reset();
            }
        }
    }

    void StartProgram() {
        program_ = session_->StartProgram({"--virtual", "mouse"},
                                          {env_[0], env_[1], "MOUSESORVEK_HID_TRACE=" + Trace().string()});
        ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }));
        ASSERT_TRUE(session_->WaitForControl("DPI_slider_4"));
    }

    fs::path Trace() const { return session_->Dir() / "wire.trace"; }

    // The program's shown objects on the accessibility bus (only the focused ones with `focus`).
    std::vector<AtspiObject> Walk(bool focus = false) const {
        std::vector<std::string> argv{"/usr/bin/python3", MS_SOURCE_DIR "/tests/helpers/atspi_tree.py",
                                      "mousesorvek"};
        if (focus) {
            argv.push_back("focus");
        }
        Process walker(argv, session_->Env(env_), session_->Dir() / "walk.out", session_->Dir() / "walk.err");
        const auto code = walker.Wait(30s);
        return code == 0 ? ParseAtspi(ReadFile(session_->Dir() / "walk.out")) : std::vector<AtspiObject>{};
    }

    std::string Memory(int address, int length) const {
        const auto run = session_->Tool(
            {MS_CTL_BINARY, "sim", "read-mem", "mouse", std::to_string(address), std::to_string(length)});
        return run.out;
    }

    std::string launcher_;
    std::vector<std::string> env_;
    std::unique_ptr<Process> bus_;
    std::unique_ptr<Process> busLauncher_;
    std::unique_ptr<Process> program_;
};

TEST_F(AccessibilityGuiTest, ControlsHaveRolesAndNames) {
    StartProgram();
    std::vector<AtspiObject> objects;
    // The page is filled once the mouse has been read: its five stage sliders carry the mouse's values.
    ASSERT_TRUE(WaitUntil([&] {
        objects = Walk();
        int sliders = 0;
        for (const AtspiObject& o : objects) {
            sliders += o.role == "slider" && o.name.starts_with("Resolution of stage") ? 1 : 0;
        }
        return sliders == 5;
    })) << ReadFile(session_->Dir() / "walk.err");

    int operable = 0;
    for (const AtspiObject& o : objects) {
        if (o.actions.empty() && o.value == "-") {
            continue;
        }
        ++operable;
        EXPECT_NE(o.role, "filler") << o.name << " at " << o.extents;
        EXPECT_NE(o.name, "") << o.role << " at " << o.extents;
        if (o.role == "slider") {
            EXPECT_NE(o.value, "-") << o.name;
            EXPECT_LE(std::stod(o.min), std::stod(o.value)) << o.name;
            EXPECT_LE(std::stod(o.value), std::stod(o.max)) << o.name;
            EXPECT_LT(std::stod(o.min), std::stod(o.max)) << o.name;
        }
    }
    // The title buttons, the device entry, the profile bar, the tabs, the picture's keys, the stages.
    EXPECT_GT(operable, 30);
    for (const char* expected : {"push button\tLeft button", "page tab\tResolution", "combo box\tPROFILE",
                                 "check box\tUse this stage", "push button\tMinimise"}) {
        bool found = false;
        for (const AtspiObject& o : objects) {
            found = found || o.role + "\t" + o.name == expected;
        }
        EXPECT_TRUE(found) << expected;
    }
}

// The names are the language's the user chose: the layout's "accname" and the picture's keys alike.
TEST_F(AccessibilityGuiTest, NamesAreInTheChosenLanguage) {
    fs::create_directories(session_->Dir() / "config" / "MouseSorvek");
    std::ofstream(session_->Dir() / "config" / "MouseSorvek" / "settings.json")
        << "{ \"language\" : 2052 }\n";
    StartProgram();
    std::vector<AtspiObject> objects;
    auto shown = [&](const std::string& role, const std::string& name) {
        return std::any_of(objects.begin(), objects.end(),
                           [&](const AtspiObject& o) { return o.role == role && o.name == name; });
    };
    EXPECT_TRUE(WaitUntil([&] {
        objects = Walk();
        return shown("slider", "第 1 档分辨率") && shown("push button", "左键");
    })) << ReadFile(session_->Dir() / "walk.out");
}

TEST_F(AccessibilityGuiTest, TabReachesAStageRightStepsIt) {
    StartProgram();
    const auto slider = session_->WaitForControl("DPI_slider_0");
    ASSERT_TRUE(slider);
    const std::string main = session_->MainWindow();
    ASSERT_FALSE(main.empty());
    FocusWindow(*session_, main);

    // Tab from the window's first control until the focus is on the first stage's slider.
    std::optional<AtspiObject> focused;
    std::string last;
    for (int presses = 0; presses < 60 && !focused; ++presses) {
        session_->Tool({"xdotool", "key", "Tab"});
        // A press is through once the bus shows another control (not the window) focused.
        std::optional<AtspiObject> now;
        ASSERT_TRUE(WaitUntil([&] {
            now.reset();
            for (const AtspiObject& o : Walk(true)) {
                if (o.depth > 0 && o.extents != last) {
                    now = o;
                }
            }
            return now.has_value();
        })) << "the focus stayed at "
            << last;
        last = now->extents;
        if (now->extents == Extents(*slider)) {
            focused = now;
        }
    }
    ASSERT_TRUE(focused) << "Tab never reached DPI_slider_0 at " << Extents(*slider);
    EXPECT_EQ(focused->role, "slider");
    EXPECT_EQ(focused->name, "Resolution of stage 1");

    const std::string before = Memory(0, 64);
    const size_t mark = ReadFile(Trace()).size();
    session_->Tool({"xdotool", "key", "Right"});
    ASSERT_TRUE(WaitUntil([&] { return Memory(0, 64) != before; }));
    // One step: the value the bus reports moved by one, and the mouse got one download.
    ASSERT_TRUE(WaitUntil([&] {
        for (const AtspiObject& o : Walk(true)) {
            if (o.extents == Extents(*slider)) {
                return std::stod(o.value) == std::stod(focused->value) + 1;
            }
        }
        return false;
    }));
    const std::string trace = ReadFile(Trace()).substr(mark);
    int downloads = 0;
    for (const std::string& line : guitest::Lines(trace)) {
        downloads += line.rfind("W 04 ", 0) == 0 && line.size() > 13 && line.substr(11, 2) == "01" ? 1 : 0;
    }
    EXPECT_EQ(downloads, 1) << trace;
}

// The keyboard alone answers a dialog: Tab or Shift+Tab to a button, Space or Return presses it; Escape
// cancels.
using KeyboardGuiTest = guitest::SessionTest;

TEST_F(KeyboardGuiTest, DialogsAnswerTheKeyboard) {
    struct Case {
        std::vector<std::string> keys;
        int answer;
    };
    const Case cases[] = {{{"Escape"}, 0}, {{"shift+Tab", "space"}, 1}, {{"Tab", "Tab", "Return"}, 0}};
    for (const Case& c : cases) {
        Process box({MS_MESSAGE_BOX_BINARY}, session_->Env(), session_->Dir() / "box.out",
                    session_->Dir() / "box.err");
        ASSERT_TRUE(session_->WaitForControl("confirm_btn", XSession::Usable, "MsgWnd"));
        std::string window;
        ASSERT_TRUE(WaitUntil([&] {
            const auto found = guitest::Lines(
                session_->Tool({"xdotool", "search", "--onlyvisible", "--class", "^mousesorvek-message-box$"})
                    .out);
            window = found.size() == 1 ? found.front() : "";
            return !window.empty();
        }));
        FocusWindow(*session_, window);
        for (const std::string& key : c.keys) {
            session_->Tool({"xdotool", "key", key});
        }
        EXPECT_EQ(box.Wait(20s), c.answer) << c.keys.front() << ": " << ReadFile(session_->Dir() / "box.err");
    }
}

}  // namespace
