// The program's popup menu, About window and message box on the screen of Xvfb and openbox, with and
// without a compositor: what the screen shows over each is the skin's background (a window that draws
// nothing, or black, fails), and they answer the keyboard and the pointer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/AboutWnd.h"
#include "app/MsgWnd.h"
#include "platform/Folders.h"
#include "tests/gui_session.h"
#include "ui/Control.h"
#include "ui/DeterministicEventLoop.h"
#include "ui/Menu.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace {

using guitest::Process;
using guitest::Screenshot;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

constexpr auto kExitLimit = 15s;
// Most of each is its background; text, images and a highlighted item take the rest.
constexpr double kBackgroundShare = 0.4;

struct Desktop {
    const char* name;
    bool compositor;
};
constexpr Desktop kDesktops[] = {{"no compositor", false}, {"xcompmgr", true}};

struct Band {
    uint32_t from = 0;
    uint32_t to = 0;
};

using guitest::Lines;

class DialogsOnScreen : public testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!XSession::Available(why)) {
            GTEST_SKIP() << why;
        }
        resources_.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources_.LoadIndex());
        ASSERT_TRUE(resources_.LoadLanguage("lan_en.xml"));
    }

    // A session of its own; the compositor, when asked for, runs before any window of the program maps.
    std::unique_ptr<XSession> OpenDesktop(const Desktop& desktop) {
        auto session = std::make_unique<XSession>(false);
        EXPECT_EQ(session->Error(), "");
        if (desktop.compositor) {
            EXPECT_TRUE(guitest::OnPath("xcompmgr"))
                << "xcompmgr is not installed (scripts/install-deps installs it)";
            compositor_ =
                std::make_unique<Process>(std::vector<std::string>{"xcompmgr"}, session->Env(),
                                          session->Dir() / "xcompmgr.out", session->Dir() / "xcompmgr.err");
            // It announces itself with a window of its name once it composites.
            EXPECT_TRUE(WaitUntil([&] {
                return !session->Tool({"xdotool", "search", "--name", "^xcompmgr$"}).out.empty();
            })) << guitest::ReadFile(session->Dir() / "xcompmgr.err");
        }
        return session;
    }

    // The background a window's layout gives its root: bkcolor, down to bkcolor2 where it is a gradient.
    template <class Window>
    Band WindowBackground() {
        ui::DeterministicEventLoop loop;
        Window window;
        EXPECT_TRUE(window.Create(loop, resources_)) << window.GetError();
        const ui::Control* root = window.GetPaintManager().GetRoot();
        const uint32_t to = root->GetLook().bkColor2;
        return {root->GetBkColor(), to != 0 ? to : root->GetBkColor()};
    }

    Band MenuBackground() {
        std::string error;
        const auto menu = ui::Menu::Load(resources_, "menu.xml", &error);
        EXPECT_TRUE(menu) << error;
        const uint32_t color = menu ? menu->GetLook().bkColor : 0;
        return {color, color};
    }

    // Waits for the window to be drawn, for as long as a window may take to appear; its share of the
    // background then.
    static double DrawnShare(const XSession& session, const std::string& window, Band background) {
        double share = 0;
        WaitUntil([&] {
            share = session.Capture(window).ShareBetween(background.from, background.to);
            return share >= kBackgroundShare;
        });
        return share;
    }

    ui::ResourceManager resources_;
    std::unique_ptr<Process> compositor_;
};

TEST_F(DialogsOnScreen, MenuAndAboutShowTheSkinsColours) {
    const Band menuBackground = MenuBackground();
    const Band aboutBackground = WindowBackground<CAboutWnd>();
    for (const Desktop& desktop : kDesktops) {
        SCOPED_TRACE(desktop.name);
        auto session = OpenDesktop(desktop);
        auto program = session->StartProgram();
        ASSERT_TRUE(WaitUntil([&] { return session->VisibleMainWindows().size() == 1; }))
            << session->ProgramErrors(1);
        const std::string main = session->MainWindow();

        const auto before = Lines(session->VisibleProgramWindows());
        ASSERT_TRUE(session->ClickControl("title_bar", 3, "MainWnd"));
        std::string menu;
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& window : Lines(session->VisibleProgramWindows())) {
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    menu = window;
                }
            }
            return !menu.empty();
        })) << "no menu opened";
        EXPECT_GE(DrawnShare(*session, menu, menuBackground), kBackgroundShare) << "the menu";

        session->Tool({"xdotool", "key", "Down", "Return"});  // "About", the first item
        std::string about;
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& window : session->VisibleMainWindows()) {
                if (window != main) {
                    about = window;
                }
            }
            return !about.empty();
        })) << "no About window opened";
        EXPECT_GE(DrawnShare(*session, about, aboutBackground), kBackgroundShare) << "the About window";

        EXPECT_TRUE(session->ClickControl("closebtn", 1, "AboutWnd"));
        EXPECT_TRUE(
            WaitUntil([&] { return session->VisibleMainWindows() == std::vector<std::string>{main}; }));
        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(kExitLimit), 0);
        compositor_.reset();
    }
}

// Nothing in the program opens a message box yet: a host of the tests shows it the way the program will.
TEST_F(DialogsOnScreen, MessageBoxShowsTheSkinsColours) {
    const Band background = WindowBackground<CMsgWnd>();
    for (const Desktop& desktop : kDesktops) {
        SCOPED_TRACE(desktop.name);
        auto session = OpenDesktop(desktop);
        Process box({MS_MESSAGE_BOX_BINARY}, session->Env(), session->Dir() / "box.out",
                    session->Dir() / "box.err");
        std::string window;
        ASSERT_TRUE(WaitUntil([&] {
            const auto found = Lines(
                session->Tool({"xdotool", "search", "--onlyvisible", "--class", "^mousesorvek-message-box$"})
                    .out);
            window = found.size() == 1 ? found.front() : "";
            return !window.empty();
        })) << guitest::ReadFile(session->Dir() / "box.err");
        EXPECT_GE(DrawnShare(*session, window, background), kBackgroundShare);

        EXPECT_TRUE(session->ClickControl("confirm_btn", 1, "MsgWnd"));
        EXPECT_EQ(box.Wait(kExitLimit), 1) << guitest::ReadFile(session->Dir() / "box.err");
        compositor_.reset();
    }
}

}  // namespace
