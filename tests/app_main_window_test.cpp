// The main window on the real skin with a desktop of the test's own: leaving to the notification area and
// coming back, the tray menu, the messages of other processes, and the builder's own elements.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MainWnd.h"
#include "app/StartupMessages.h"
#include "panels/CustomControls.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "sim/SimBus.h"
#include "ui/Container.h"
#include "ui/DeterministicEventLoop.h"
#include "ui/Menu.h"
#include "ui/ResourceManager.h"

namespace {

namespace fs = std::filesystem;

// Records what the window asks of the desktop so tests can act as the user: the tray icon's path,
// tooltip and click handler, every menu popped up with the handler for its commands, and a switch
// for whether a notification area exists. Both file dialogs return nullopt, as if cancelled.
class FakeDesktop : public ui::IDesktopServices {
  public:
    bool HasNotificationArea() const override { return hasTray; }
    void ShowTrayIcon(const std::string& path, const std::string& tip,
                      std::function<void(ui::TrayClick)> onClick) override {
        iconPath = path;
        tooltip = tip;
        click = std::move(onClick);
    }
    // Only the handler is cleared, and the path and tooltip stay, so tests treat an empty `click`
    // as the icon being gone.
    void RemoveTrayIcon() override { click = nullptr; }
    void PopupMenu(const ui::Menu& menu, std::optional<ui::Point> at,
                   std::function<void(const ui::MenuCommand&)> onCommand) override {
        // A position given here fails the test but the menu is still recorded, so the checks that
        // follow still run.
        EXPECT_FALSE(at.has_value()) << "menus of the main window open at the cursor";
        menus.push_back(menu);
        // Only the latest handler is kept, so `choose` answers whichever menu opened last.
        choose = std::move(onCommand);
    }
    std::optional<std::string> OpenFileDialog(ui::WindowBase*, const ui::FileDialogOptions&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileDialog(ui::WindowBase*, const ui::FileDialogOptions&) override {
        return std::nullopt;
    }

    // On by default, so the window made in SetUp puts up a tray icon; cases switch it off before
    // acting.
    bool hasTray = true;
    std::string iconPath;
    std::string tooltip;
    std::function<void(ui::TrayClick)> click;
    std::vector<ui::Menu> menus;
    std::function<void(const ui::MenuCommand&)> choose;
};

class MainWindowTest : public testing::Test {
  protected:
    // Order matters: the user folder is set before the window exists, and the skin index and the
    // custom controls are ready before Create builds the layout.
    void SetUp() override {
        // The window remembers its language in the user folder: a folder of the test's own.
        userFolder_ = fs::path(testing::TempDir()) / ("main_window_user_" + std::to_string(getpid()));
        // The folder name carries the process id, so two runs of this binary at once do not share
        // a user folder.
        setenv("XDG_CONFIG_HOME", userFolder_.c_str(), 1);
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        std::string error;
        ASSERT_TRUE(resources.LoadIndex(&error)) << error;
        panels::RegisterCustomControls();
        window = std::make_unique<CMainWnd>(desktop);
        window->UseDeviceBus({std::make_shared<sim::SimBus>(), true});
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        window->ShowWindow(true);
        // Shown by the device scan's first pass; a guard against hanging, not a measurement.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Runs the loop until it is idle and then sleeps 2 ms in real time, so work from outside
        // the loop can arrive; after 20 s the loop gives up and the assertion below fails.
        while (!window->IsVisible() && std::chrono::steady_clock::now() < end) {
            loop.RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(window->IsVisible());
        // This spell ends here, so each test starts with the window no longer top-most, which
        // ExpectBroughtToFront relies on.
        loop.Advance(10);  // the brief top-most spell of that first showing
    }

    // Fails when no tray icon was registered; running until idle lets the work the click posts
    // finish before the caller checks.
    void TrayClick(ui::TrayClick which) {
        ASSERT_TRUE(desktop.click) << "no tray icon";
        desktop.click(which);
        loop.RunUntilIdle();
    }
    // Brought to the front: shown, restored and top-most for 10 ms only.
    void ExpectBroughtToFront() {
        EXPECT_TRUE(window->IsVisible());
        EXPECT_FALSE(window->IsMinimized());
        EXPECT_TRUE(window->IsTopMost());
        // 9 ms and then 1 ms bracket the boundary: the window is still top-most at 9 ms and no
        // longer at 10 ms.
        loop.Advance(9);
        EXPECT_TRUE(window->IsTopMost());
        loop.Advance(1);
        EXPECT_FALSE(window->IsTopMost());
    }

    // The window is destroyed before its user folder is removed.
    void TearDown() override {
        window.reset();
        fs::remove_all(userFolder_);
    }

    fs::path userFolder_;
    ui::DeterministicEventLoop loop;
    ui::ResourceManager resources;
    FakeDesktop desktop;
    // Declared last, so it is destroyed before the loop, the resources and the desktop it was
    // built with.
    std::unique_ptr<CMainWnd> window;
};

// A left click hides a shown window and a second one brings it back; a minimised window is brought
// back by the same click rather than hidden.
TEST_F(MainWindowTest, TrayIconHidesAndBringsBackTheWindow) {
    EXPECT_EQ(desktop.tooltip, "MouseSorvek");
    // The icon path must name a file that exists.
    EXPECT_TRUE(fs::is_regular_file(desktop.iconPath)) << desktop.iconPath;

    TrayClick(ui::TrayClick::Left);
    EXPECT_FALSE(window->IsVisible());
    TrayClick(ui::TrayClick::Left);
    ExpectBroughtToFront();
    // No device is linked, so the placeholder says so.
    ASSERT_NE(window->FindControl("No_device_Link"), nullptr);
    EXPECT_TRUE(window->FindControl("No_device_Link")->IsVisible());

    window->Minimize();
    TrayClick(ui::TrayClick::Left);
    ExpectBroughtToFront();
}

// With a notification area, close hides the window. Without one, close minimises it. The minimise
// button minimises either way. No case destroys the window.
TEST_F(MainWindowTest, TitleButtonsHideToTheNotificationAreaOrMinimise) {
    struct Case {
        const char* button;
        bool hasTray;
        bool visible;
        bool minimized;
    };
    for (const Case& c : {Case{"closebtn", true, false, false}, Case{"closebtn", false, true, true},
                          Case{"minbtn", true, true, true}}) {
        SCOPED_TRACE(std::string(c.button) + (c.hasTray ? " with" : " without") + " a notification area");
        desktop.hasTray = c.hasTray;
        // Each case starts shown and restored, so the previous case's result does not carry over.
        window->ShowWindow(true);
        window->Restore();
        ui::Control* button = window->FindControl(c.button);
        ASSERT_NE(button, nullptr);
        button->Click();
        loop.RunUntilIdle();
        EXPECT_EQ(window->IsVisible(), c.visible);
        EXPECT_EQ(window->IsMinimized(), c.minimized);
        EXPECT_FALSE(window->IsDestroyed());
    }
}

// A display change lays the window out again and leaves it where the user can still find it: a minimised
// window goes to the notification area, or stays minimised where there is none.
TEST_F(MainWindowTest, DisplayChangeLeavesTheWindowWhereItCanBeFound) {
    enum class State { Shown, Minimised, Hidden };
    struct Case {
        const char* name;
        State before;
        bool hasTray;
        bool visible;
        bool minimized;
    };
    // Only a minimised window with a tray changes state, becoming hidden and no longer minimised;
    // a hidden window stays hidden, and without a tray a minimised window stays minimised but
    // visible.
    for (const Case& c : {Case{"shown", State::Shown, false, true, false},
                          Case{"shown, tray", State::Shown, true, true, false},
                          Case{"minimised", State::Minimised, false, true, true},
                          Case{"minimised, tray", State::Minimised, true, false, false},
                          Case{"hidden, tray", State::Hidden, true, false, false}}) {
        SCOPED_TRACE(c.name);
        desktop.hasTray = c.hasTray;
        window->ShowWindow(c.before != State::Hidden);
        if (c.before == State::Minimised) {
            window->Minimize();
        } else {
            window->Restore();
        }
        window->SetMonitorRect({0, 0, 1366, 768});
        window->HandleMessage(ui::kMsgDisplayChange);
        loop.RunUntilIdle();
        EXPECT_EQ(window->IsVisible(), c.visible);
        EXPECT_EQ(window->IsMinimized(), c.minimized);
        // Every case is recentred on the 1366-wide monitor: half the width left over, rounded down
        // by integer division.
        EXPECT_EQ(window->GetWindowRect().x, (1366 - CMainWnd::kDesignWidth) / 2) << "laid out all the same";
    }
}

// A registered message posted to a hidden window brings it to the front and is written to the
// diagnostics file, which the test then reads back.
TEST_F(MainWindowTest, InstanceMessageFromASecondStartBringsTheWindowBack) {
    const fs::path log = fs::path(testing::TempDir()) / ("main_window_" + std::to_string(getpid()) + ".log");
    fs::remove(log);
    diag::SetTarget(log.string());
    // Registering the instance name gives the number a second start would post; the window must
    // recognise that number.
    const uint32_t message = ui::MessageRegistry::Register(app::kInstanceName);
    window->ShowWindow(false);
    window->PostMessage(message, 0, 1);
    loop.RunUntilIdle();
    diag::SetTarget("");
    ExpectBroughtToFront();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The log line must carry the message's number.
    EXPECT_NE(text.str().find("软件标示 " + std::to_string(message) + "，0d1d\n"), std::string::npos)
        << text.str();
    fs::remove(log);
}

// Starts with light control on. wParam 1 with lParam 0 turns it off and with lParam 1 turns it on.
// Any other wParam, or lParam 2 or -1, leaves it as it was: after (1,1) turns it on, (0,0) and
// (1,-1) keep it on until (1,0) turns it off.
TEST_F(MainWindowTest, LightControlCommandTakesOnlyWParamOne) {
    const uint32_t command = app::RegisterGuidMessages().lightControl;
    struct Case {
        uintptr_t wParam;
        intptr_t lParam;
        bool after;
    };
    EXPECT_TRUE(window->IsLightControl());
    for (const Case& c : {Case{1, 0, false}, Case{1, 2, false}, Case{0, 1, false}, Case{2, 1, false},
                          Case{1, 1, true}, Case{0, 0, true}, Case{1, -1, true}, Case{1, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.wParam) + "," + std::to_string(c.lParam));
        window->HandleMessage(command, c.wParam, c.lParam);
        EXPECT_EQ(window->IsLightControl(), c.after);
    }
}

// A right click on the tray opens the menu only after the timer, and the title bar opens the same
// menu directly. An unknown command is ignored, and exit destroys the window, quits the loop and
// removes the icon.
TEST_F(MainWindowTest, TrayMenuShowsOnlyWorkingItemsAndExitEndsTheLoop) {
    TrayClick(ui::TrayClick::Right);
    EXPECT_TRUE(desktop.menus.empty()) << "the menu opens from a 10 ms timer";
    // This is the loop's own clock; 10 ms fires the timer that opens the menu.
    loop.Advance(10);
    ASSERT_EQ(desktop.menus.size(), 1u);
    const ui::Menu& menu = desktop.menus.back();
    ASSERT_NE(menu.FindItem("exit"), nullptr);
    EXPECT_TRUE(menu.FindItem("exit")->visible);
    ASSERT_NE(menu.FindItem("about_menu"), nullptr);
    EXPECT_TRUE(menu.FindItem("about_menu")->visible);
    // The settings window comes later: no dead item until then.
    ASSERT_NE(menu.FindItem("setwnd_menu"), nullptr);
    EXPECT_FALSE(menu.FindItem("setwnd_menu")->visible);

    // The title bar's own menu is the same one, for desktops without a notification area.
    ui::Control* titleBar = nullptr;
    // A depth-first search with a stack, last child first; it stops at the first control that has
    // the context menu enabled.
    std::vector<ui::Control*> pending{window->GetPaintManager().GetRoot()};
    while (!pending.empty() && titleBar == nullptr) {
        ui::Control* control = pending.back();
        pending.pop_back();
        if (control->IsContextMenuEnabled()) {
            titleBar = control;
        } else if (auto* container = dynamic_cast<ui::Container*>(control)) {
            for (int i = 0; i < container->GetCount(); ++i) {
                pending.push_back(container->GetItemAt(i));
            }
        }
    }
    ASSERT_NE(titleBar, nullptr) << "no control of the layout opens the menu";
    ui::UiEvent contextMenu{ui::EventType::ContextMenu};
    // No clock advance is needed here: running until idle is enough for the second menu.
    titleBar->DoEvent(contextMenu);
    loop.RunUntilIdle();
    ASSERT_EQ(desktop.menus.size(), 2u);

    // `choose` holds the title bar menu's handler, the last one opened.
    desktop.choose({"nothing_of_ours", "", ""});
    loop.RunUntilIdle();
    EXPECT_FALSE(window->IsDestroyed());
    desktop.choose({"exit", "", ""});
    loop.RunUntilIdle();
    EXPECT_TRUE(window->IsDestroyed());
    EXPECT_TRUE(loop.IsQuitting());
    EXPECT_FALSE(desktop.click) << "the tray icon goes with the window";
}

// The builder matches element names without regard to case. Some names make a class of another
// name (HalvenorMouseDevice makes HalvenorUSBDevice). Names it does not handle, Button among them,
// give null.
TEST_F(MainWindowTest, BuilderMakesItsOwnElementsInAnyCase) {
    struct Case {
        const char* element;
        const char* made;  // class, null for nothing
    };
    for (const Case& c :
         {Case{"circleprogress", "CircleProgress"}, Case{"SELECTPANEL", "SelectPanel"},
          Case{"DeviceKeyButton", "DeviceKeyButton"}, Case{"handimgbutton", "HandImgButton"},
          Case{"HandImgSelectButton", "HandImgSelectButton"}, Case{"RedioMacroButton", "RedioMacroButton"},
          Case{"comboeditcontainerelement", "ComboEditContainerElement"}, Case{"DeviceOption", nullptr},
          Case{"HalvenorMouseDevice", "HalvenorUSBDevice"}, Case{"DeviceProfileUI", "DeviceProfile"},
          Case{"keysetcontrolui", "KeySetControl"}, Case{"MpDevicePower", nullptr}, Case{"Button", nullptr},
          Case{"", nullptr}}) {
        SCOPED_TRACE(c.element);
        auto control = window->CreateControl(c.element);
        if (c.made == nullptr) {
            EXPECT_EQ(control, nullptr);
        } else {
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->GetClass(), c.made);
        }
    }
}

}  // namespace
