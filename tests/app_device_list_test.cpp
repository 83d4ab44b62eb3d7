// The device list in the main window on the real skin: the scan worker finds simulated devices on an
// in-process bus and the window shows, hides and selects their entries and pages.
#include "tests/app_window_fixture.h"
#include "ui/Container.h"

namespace {

using namespace windowtest;
using DeviceListTest = WindowTest;

TEST_F(DeviceListTest, WithoutDevicesTheWindowSaysSoAfterTheFirstScan) {
    Start();
    // The mouse and the keyboard have their pages whether or not they are plugged in; their entries stay
    // hidden.
    ASSERT_EQ(list->EntryCount(), 2);
    EXPECT_FALSE(list->Entry(0)->IsLinked());
    EXPECT_FALSE(list->Entry(1)->IsLinked());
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
