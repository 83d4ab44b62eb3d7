/*
 * Checks CHalvenorUSBDevice on its own. It covers binding of named key and light buttons in its
 * picture panel, bounds on light values, which tab pages a function type selects, and where
 * profile and light files go. It also covers how the notification reader counts reports and stops
 * on close. Controls are added by name with AddNamed, and the device finds them by those names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devices_test_support.h"
#include "ui/Container.h"

namespace {

using namespace devicetest;

class DeviceBaseTest : public DeviceTest {};

TEST_F(DeviceBaseTest, PictureBindsNumberedKeysAndLightsWithinTheCounts) {
    CHalvenorUSBDevice device;
    device.SetLayoutFile("XML/DeviceXml/mousedevice.xml");
    device.SetKeyCount(8);
    device.SetLightCount(7);
    auto* picture = AddNamed<CSelectPanelUI>(device, "picture");
    auto* inner = AddNamed<ui::HorizontalLayout>(*picture, "row");
    auto* key7 = AddNamed<CDeviceKeyButtonUI>(*inner, "key_7");
    AddNamed<CDeviceKeyButtonUI>(*picture, "key_9");
    AddNamed<CDeviceKeyButtonUI>(*picture, "key_x");
    auto* light3 = AddNamed<CDeviceKeyButtonUI>(*picture, "light_3");
    auto* logo = AddNamed<CDeviceKeyButtonUI>(*picture, "logo");
    // Binding searches nested layouts: key_7 inside the row is found. key_9 is past the key count
    // of 8 and key_x has no number, so neither binds.
    device.BindDevicePicture();

    EXPECT_EQ(device.GetKeyButton(7), key7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(device.GetKeyButton(k), nullptr) << k;
    }
    EXPECT_EQ(device.GetKeyButton(9), nullptr);
    EXPECT_EQ(device.GetLightButton(3), light3);
    // A bound light starts white at full value and switched on. A control not named light_N stays
    // off.
    EXPECT_EQ(light3->GetLightValue1(), 0xFFFFFF);
    EXPECT_EQ(light3->GetLightValue2(), 255);
    EXPECT_TRUE(light3->IsLightOn());
    EXPECT_FALSE(logo->IsLightOn());

    CHalvenorUSBDevice bare;
    bare.SetKeyCount(8);
    bare.SetLightCount(7);
    // Without a panel named picture, binding resets both counts to 0.
    bare.BindDevicePicture();
    EXPECT_EQ(bare.GetKeyCount(), 0);
    EXPECT_EQ(bare.GetLightCount(), 0);
}

TEST_F(DeviceBaseTest, LightValuesOutsideTheCountAreIgnored) {
    CHalvenorUSBDevice device;
    device.SetLightCount(3);
    // Only indexes 0 to count-1 are stored, so 3 and -1 are dropped and read back as 0.
    device.SetLightValue(2, 0x11223344);
    device.SetLightValue(3, 0x55);
    device.SetLightValue(-1, 0x55);
    EXPECT_EQ(device.GetLightValue(2), 0x11223344u);
    EXPECT_EQ(device.GetLightValue(3), 0u);
    EXPECT_EQ(device.GetLightValue(-1), 0u);
    // Setting the count again, even to the same value, clears the stored values.
    device.SetLightCount(3);
    EXPECT_EQ(device.GetLightValue(2), 0u);
}

struct PageCase {
    DeviceKind kind;
    int type;
    int page;
    int keyPage;  // -1: unchanged
};

TEST_F(DeviceBaseTest, FunctionPageSelectsTheTabsOfItsType) {
    // Each case gives the device_function_switch page a type selects and the key page it selects,
    // with -1 where the key page must stay on 3. For type 4, MousePad and WirelessMouse go to page
    // 0 while Mouse and Keyboard go to page 3.
    const std::vector<PageCase> cases = {
        {DeviceKind::Mouse, 2, 0, 1},    {DeviceKind::Mouse, 6, 0, 1},
        {DeviceKind::Mouse, 3, 1, -1},   {DeviceKind::Mouse, 8, 1, -1},
        {DeviceKind::Mouse, 4, 3, -1},   {DeviceKind::Keyboard, 4, 3, -1},
        {DeviceKind::MousePad, 4, 0, 2}, {DeviceKind::WirelessMouse, 4, 0, 2},
        {DeviceKind::Mouse, 7, 0, 2},    {DeviceKind::Mouse, 5, 2, -1},
        {DeviceKind::Mouse, 1, 0, 0},    {DeviceKind::Mouse, 9, 0, 0},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " type " + std::to_string(c.type));
        CHalvenorUSBDevice device;
        device.SetKind(c.kind);
        auto* pages = AddNamed<ui::TabLayout>(device, "device_function_switch");
        auto* keyPages = AddNamed<ui::TabLayout>(device, "device_key_function_switch");
        for (int i = 0; i < 4; ++i) {
            AddNamed<ui::Control>(*pages, "p" + std::to_string(i));
            AddNamed<ui::Control>(*keyPages, "k" + std::to_string(i));
        }
        // Starting the key pages on 3 lets an unchanged selection be told apart from a chosen one.
        keyPages->SelectItem(3);
        device.SetFunctionPage(c.type);
        EXPECT_EQ(device.GetFunctionPage(), c.type);
        EXPECT_EQ(pages->GetCurSel(), c.page);
        EXPECT_EQ(keyPages->GetCurSel(), c.keyPage < 0 ? 3 : c.keyPage);
    }
}

TEST_F(DeviceBaseTest, FileLocationsCreateTheUserFolder) {
    CHalvenorUSBDevice device;
    device.SetDeviceFolderName("mouse");
    device.SetProfileBaseName("20260101");
    device.SetLightConfigName("vardo_light");
    // The user folder is created by the first path call, not by the setters.
    EXPECT_FALSE(fs::exists(UserFolder("mouse")));
    EXPECT_EQ(device.ProfilePath(), UserFolder("mouse") + "20260101.Json");
    EXPECT_TRUE(fs::is_directory(UserFolder("mouse")));
    EXPECT_EQ(device.LightConfigPath(), UserFolder("mouse") + "vardo_light.config");
    // The default profile lies in the default data folder under the device folder name.
    EXPECT_EQ(device.DefaultProfilePath(), device.DefaultDataFolder() + "mouse.Json");
}

// A read that waits without limit is cut short by the close, also after the device went away.
TEST_F(DeviceBaseTest, NotificationReaderCountsAndEndsOnClose) {
    auto bus = sim::MakeVirtualBus({DeviceKind::Mouse});
    auto firmware = bus->Device(0);
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug);
        CHalvenorUSBDevice device(bus);
        // Path index 3 of the simulated mouse is opened as the notification collection.
        ASSERT_TRUE(device.OpenNotificationChannel(bus->PathsOf(0)[3]));
        ASSERT_TRUE(firmware->SendNotification(0x404));
        // Waits up to 10 s for the reader thread to count the 0x404 report; 0x401 must stay at 0.
        for (int i = 0; i < 1000 && device.NotificationCount(0x404) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(device.NotificationCount(0x404), 1u);
        EXPECT_EQ(device.NotificationCount(0x401), 0u);
        if (unplug) {
            firmware->Unplug();
        }
        // Closing must end the reader even after Unplug. Replug readies the firmware for the next
        // round.
        device.CloseNotificationChannel();
        EXPECT_FALSE(device.Notification().IsOpen());
        firmware->Replug();
    }
    // Across both rounds, the log must never contain the first string and must contain the second.
    const std::string diag = Diagnostics();
    EXPECT_EQ(diag.find("超时"), std::string::npos);
    EXPECT_NE(diag.find("线程退出：：对象处于激发状态"), std::string::npos);
}

}  // namespace
