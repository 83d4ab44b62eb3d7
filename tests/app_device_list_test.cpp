// The device list in the main window on the real skin: the scan worker finds simulated devices on an
// in-process bus and the window shows, hides and selects their entries and pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/MainWnd.h"
#include "devices/MouseDevice.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "sim/SimBus.h"
#include "ui/Container.h"
#include "ui/DeterministicEventLoop.h"
#include "ui/ResourceManager.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class QuietDesktop : public ui::IDesktopServices {
  public:
    bool HasNotificationArea() const override { return true; }
    void ShowTrayIcon(const std::string&, const std::string&, std::function<void(ui::TrayClick)>) override {}
    void RemoveTrayIcon() override {}
    void PopupMenu(const ui::Menu&, std::optional<ui::Point>,
                   std::function<void(const ui::MenuCommand&)>) override {}
    std::optional<std::string> OpenFileDialog(ui::WindowBase*, const ui::FileDialogOptions&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileDialog(ui::WindowBase*, const ui::FileDialogOptions&) override {
        return std::nullopt;
    }
};

// A bus whose interfaces cannot be listed, as when the hidraw folder cannot be read.
class UnlistableBus : public IHidBus {
  public:
    bool EnumeratePaths(std::vector<std::string>&) override { return false; }
    std::shared_ptr<IHidChannel> Open(const std::string&, const HidOpenFlags&) override { return nullptr; }
};

class DeviceListTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / ("device_list_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        diag::SetTarget((dir_ / "diag.log").string());
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        std::string error;
        ASSERT_TRUE(resources.LoadIndex(&error)) << error;
        panels::RegisterCustomControls();
    }
    void TearDown() override {
        window.reset();
        diag::SetTarget("");
        fs::remove_all(dir_);
    }

    // Starts the window on `bus` and waits for the first scan to show it.
    void Start() {
        window = std::make_unique<CMainWnd>(desktop);
        window->UseDeviceBus({windowBus, true});
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        window->ShowWindow(true);
        EXPECT_FALSE(window->IsVisible()) << "hidden until the first scan has looked at every interface";
        ASSERT_TRUE(PumpUntil([&] { return window->IsVisible(); }));
        list = window->GetDeviceList();
        ASSERT_NE(list, nullptr);
    }

    // Delivers what the scan worker sends until done() holds; a guard against hanging, not a measurement.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            loop.RunUntilIdle();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    bool NoDeviceShown() const { return window->FindControl("No_device_Link")->IsVisible(); }
    int SelectedPage(const char* tab) const {
        return dynamic_cast<ui::TabLayout*>(window->FindControl(tab))->GetCurSel();
    }
    std::string Diagnostics() const {
        std::ifstream in(dir_ / "diag.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    ui::DeterministicEventLoop loop;
    ui::ResourceManager resources;
    QuietDesktop desktop;
    std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
    std::shared_ptr<IHidBus> windowBus = bus;
    std::unique_ptr<CMainWnd> window;
    app::DeviceList* list = nullptr;
};

TEST_F(DeviceListTest, WithoutDevicesTheWindowSaysSoAfterTheFirstScan) {
    Start();
    // The mouse has a page whether or not it is plugged in; its entry stays hidden.
    ASSERT_EQ(list->EntryCount(), 1);
    EXPECT_FALSE(list->Entry(0)->IsLinked());
    EXPECT_EQ(list->LinkedCount(), 0);
    EXPECT_EQ(list->CurrentDevice(), nullptr);
    EXPECT_TRUE(NoDeviceShown());
    EXPECT_EQ(SelectedPage("device_switch"), 0);
}

TEST_F(DeviceListTest, BusThatCannotBeListedStillLetsTheWindowShow) {
    windowBus = std::make_shared<UnlistableBus>();
    Start();
    EXPECT_TRUE(NoDeviceShown());
    EXPECT_NE(Diagnostics().find("device scan: the HID interfaces cannot be listed"), std::string::npos);
}

TEST_F(DeviceListTest, MouseComesGoesAndComesBackWithItsEntryAndPage) {
    const size_t index = bus->Attach(DeviceKind::Mouse);
    const std::shared_ptr<sim::Firmware> firmware = bus->Device(index);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 1; }));
    CDeviceOptionUI* entry = list->Entry(0);
    EXPECT_TRUE(entry->IsLinked());
    EXPECT_TRUE(entry->IsEntrySelected()) << "the first device is selected";
    EXPECT_EQ(entry->GetIconKind(), 2);
    auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(list->CurrentDevice());
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(mouse->IsCommandChannelOpen());
    EXPECT_FALSE(NoDeviceShown());
    auto* pages = dynamic_cast<ui::TabLayout*>(window->FindControl("device_switch"));
    EXPECT_EQ(pages->GetItemAt(pages->GetCurSel()), mouse) << "the mouse page is shown";

    // The entry's refresh timer reads the mouse into its page.
    loop.Advance(panels::kRefreshDelayMs);
    EXPECT_EQ(window->FindControl("DPI_edit_3")->GetText(), "6400");  // the simulated mouse's stage 3

    firmware->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 0; }));
    EXPECT_FALSE(entry->IsLinked());
    EXPECT_FALSE(mouse->IsCommandChannelOpen());
    EXPECT_EQ(list->CurrentDevice(), nullptr);
    EXPECT_TRUE(NoDeviceShown());
    EXPECT_EQ(SelectedPage("device_switch"), 0);

    window->ShowWindow(false);
    firmware->Replug();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 1; }));
    EXPECT_TRUE(entry->IsEntrySelected());
    EXPECT_EQ(list->CurrentDevice(), mouse);
    EXPECT_TRUE(mouse->IsCommandChannelOpen());
    EXPECT_FALSE(NoDeviceShown());
    EXPECT_TRUE(window->IsVisible()) << "an arrival brings the window up";
}

TEST_F(DeviceListTest, ScanWorkerEndsWithTheWindow) {
    bus->Attach(DeviceKind::Mouse);
    Start();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 1; }));
    window->Close();
    loop.RunUntilIdle();
    ASSERT_TRUE(window->IsDestroyed());
    const std::string log = Diagnostics();
    EXPECT_NE(log.find("抓取设备线程设定退出"), std::string::npos) << log;
    // Slot 0 ended within its wait rather than being joined late.
    EXPECT_NE(log.find("所有对象处于激发状态\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("超时"), std::string::npos) << log;
}

}  // namespace
