// "mousesorvekctl ui tree" against the real program under Xvfb: the windows it lists are the ones on the
// screen, where the screen has them, and menus and drop-downs come and go as they open and close.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/ctl_runner.h"
#include "tests/gui_session.h"

namespace {

using guitest::FindControl;
using guitest::FindWindow;
using guitest::ScreenRect;
using guitest::UiWindow;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

class UiTreeGui : public guitest::SessionTest {
  protected:
    void TearDown() override {
        if (program_ && program_->Running()) {
            program_->Signal(SIGTERM);
            EXPECT_EQ(program_->Wait(15s), 0);
        }
    }

    // Where the X server has the window's inside, in screen pixels.
    ScreenRect XGeometry(const std::string& window) const {
        const std::string info = session_->Tool({"xwininfo", "-id", window}).out;
        ScreenRect r;
        for (const auto& [label, value] :
             {std::pair{"Absolute upper-left X:", &r.x}, std::pair{"Absolute upper-left Y:", &r.y},
              std::pair{"Width:", &r.w}, std::pair{"Height:", &r.h}}) {
            const size_t at = info.find(label);
            if (at != std::string::npos) {
                std::sscanf(info.c_str() + at + std::string(label).size(), "%d", value);
            }
        }
        return r;
    }
    // The tree once `holds` holds for it.
    std::vector<UiWindow> TreeWhen(const std::function<bool(const std::vector<UiWindow>&)>& holds) const {
        std::vector<UiWindow> tree;
        WaitUntil([&] { return holds(tree = session_->UiTree()); });
        return tree;
    }
    static std::vector<std::string> Classes(const std::vector<UiWindow>& tree) {
        std::vector<std::string> classes;
        for (const UiWindow& window : tree) {
            classes.push_back(window.cls);
        }
        return classes;
    }
    static bool Lists(const std::vector<UiWindow>& tree, const std::vector<std::string>& classes) {
        return Classes(tree) == classes;
    }

    std::unique_ptr<guitest::Process> program_;
};

TEST_F(UiTreeGui, ListsTheShownWindowsWhereTheScreenHasThem) {
    const auto none = ctltest::RunCtl(session_->Dir(), "ui tree",
                                      "XDG_RUNTIME_DIR=" + (session_->Dir() / "runtime").string());
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.empty()) << none.out;
    EXPECT_NE(none.err.find("mousesorvek is not running"), std::string::npos) << none.err;
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;

    program_ = session_->StartProgram({"--virtual", "mouse"});
    ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }));
    auto tree = TreeWhen([](const auto& t) { return FindControl(t, "device_profile_combo").has_value(); });
    ASSERT_EQ(Classes(tree), std::vector<std::string>{"MainWnd"});
    const UiWindow& main = tree.front();
    const ScreenRect x = XGeometry(session_->MainWindow());
    EXPECT_EQ(std::tie(main.rect.x, main.rect.y, main.rect.w, main.rect.h), std::tie(x.x, x.y, x.w, x.h));
    ASSERT_FALSE(main.controls.empty());
    EXPECT_EQ(main.controls.front().depth, 0);
    EXPECT_EQ(std::tie(main.controls.front().rect.x, main.controls.front().rect.y), std::tie(x.x, x.y))
        << "the root fills the window";
    const auto title = FindControl(tree, "title_text");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "MouseSorvek");
    EXPECT_TRUE(title->visible && title->enabled);
    // A page that is not shown hides its controls, rectangles and all.
    const auto polling = FindControl(tree, "polling_rate_option_1");
    ASSERT_TRUE(polling);
    EXPECT_FALSE(polling->visible);

    // A popup menu is a window while it is open.
    ASSERT_TRUE(session_->ClickControl("title_bar", 3));
    tree = TreeWhen([](const auto& t) { return FindWindow(t, "Menu") != nullptr; });
    const UiWindow* menu = FindWindow(tree, "Menu");
    ASSERT_NE(menu, nullptr);
    const auto exit = FindControl(tree, "exit", "Menu");
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->cls, "MenuItem");
    EXPECT_EQ(exit->text, "Exit");
    EXPECT_TRUE(exit->rect.Inside(menu->rect));
    session_->Tool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(Lists(TreeWhen([](const auto& t) { return Lists(t, {"MainWnd"}); }), {"MainWnd"}));

    // So is a combo's drop-down, with the combo's rows; choosing one closes it.
    const auto combo = FindControl(tree, "device_profile_combo");
    ASSERT_TRUE(combo);
    ASSERT_TRUE(session_->ClickControl("device_profile_combo"));
    tree = TreeWhen([](const auto& t) { return FindWindow(t, "ComboDropDown") != nullptr; });
    const UiWindow* dropDown = FindWindow(tree, "ComboDropDown");
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(Classes(tree), (std::vector<std::string>{"MainWnd", "ComboDropDown"}));
    ASSERT_FALSE(dropDown->controls.empty());
    const auto& row = dropDown->controls.front();
    EXPECT_EQ(row.text, combo->text);
    EXPECT_TRUE(row.rect.Inside(dropDown->rect));
    const auto [rowX, rowY] = row.rect.Centre();
    session_->Tool({"xdotool", "mousemove", std::to_string(rowX), std::to_string(rowY), "click", "1"});
    EXPECT_TRUE(Lists(TreeWhen([](const auto& t) { return Lists(t, {"MainWnd"}); }), {"MainWnd"}));

    // Out of sight (minimised where there is no notification area), it is no longer shown.
    ASSERT_TRUE(session_->ClickControl("closebtn", 1, "MainWnd"));
    EXPECT_TRUE(WaitUntil([&] {
        const auto run = session_->Tool({MS_CTL_BINARY, "ui", "tree"});
        return run.code == 0 && run.out.empty();
    }));
}

}  // namespace
