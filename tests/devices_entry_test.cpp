#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devices_test_support.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "sim/DeviceSpec.h"
#include "ui_test_support.h"

namespace {

using namespace devicetest;

class Redraws : public ui::IRenderObserver {
  public:
    void ControlInvalidated(ui::Control* c) override {
        if (c == watched) {
            ++count;
        }
    }
    ui::Control* watched = nullptr;
    std::atomic<int> count{0};
};

const char* kEntryXml = R"(
<VerticalLayout>
  <Control name="preview"/>
  <DeviceOption name="entry" height="40">
    <Option name="device_select" group="devices"/>
  </DeviceOption>
</VerticalLayout>)";

// The mouse driven by its selector entry, as the window does: the entry's timers connect it and
// reload it on the device's request, and its frames redraw the picture.
class MouseEntryTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        skin.Write("main.xml", uitest::WindowXml("400,300", kEntryXml));
        window.onCreate = [](std::string_view name) { return panels::CreateCustomControl(name); };
        window.GetPaintManager().SetRenderObserver(&redraws);
        ASSERT_TRUE(window.Create(loop, skin.resources)) << window.GetError();
        window.ShowWindow(true);
        entry = dynamic_cast<CDeviceOptionUI*>(window.FindControl("entry"));
        ASSERT_NE(entry, nullptr);
        redraws.watched = window.FindControl("preview");

        bus = sim::MakeVirtualBus({DeviceKind::Mouse});
        device = std::make_unique<CHalvenorMouseDevice>(bus);
        device->SetLayoutFile("XML/DeviceXml/mousedevice.xml");
        device->SetKeyCount(8);
        device->SetLightCount(7);
        device->SetDeviceFolderName("mouse");
        device->SetLightConfigName("vardo_light");
        device->SetProfileBaseName("first");
        BuildMousePage(*device);
        device->BindDevicePicture();
        DeviceIdentityRow row;
        row.kind = DeviceKind::Mouse;
        row.path = bus->PathsOf(0)[4];
        ASSERT_TRUE(device->OpenCommandChannel(row));
        ASSERT_TRUE(device->OpenNotificationChannel(bus->PathsOf(0)[3]));
    }
    void TearDown() override {
        device.reset();
        window.GetPaintManager().SetRenderObserver(nullptr);
        DeviceTest::TearDown();
    }

    // Runs the loop (and its timers) until `done` or 10 s of real time.
    bool Pump(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            loop.RunUntilIdle();
            if (done()) {
                return true;
            }
            loop.Advance(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    uitest::TempSkin skin;
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window{"main.xml"};
    Redraws redraws;
    CDeviceOptionUI* entry = nullptr;
    std::shared_ptr<sim::SimBus> bus;
    std::unique_ptr<CHalvenorMouseDevice> device;
};

TEST_F(MouseEntryTest, EntryConnectsReloadsAndShowsTheFrames) {
    entry->AttachDevice(device.get());
    entry->SetPreviewControl(redraws.watched);
    entry->SelectEntry(true);
    entry->StartRefresh();
    loop.Advance(600);
    EXPECT_EQ(bus->Device(0)->Transcript().size(), 4u);  // the connection sequence ran

    // Frames of the lighting thread reach the picture's light buttons through the entry's redraw.
    const int before = redraws.count;
    EXPECT_TRUE(Pump([&] { return redraws.count > before + 2; }));
    CDeviceKeyButtonUI* light = device->GetLightButton(0);
    const lighting::LightValue shown{static_cast<uint8_t>(light->GetLightValue1() >> 16),
                                     static_cast<uint8_t>(light->GetLightValue1() >> 8),
                                     static_cast<uint8_t>(light->GetLightValue1()),
                                     static_cast<uint8_t>(light->GetLightValue2())};
    EXPECT_NE(shown, (lighting::LightValue{255, 255, 255, 255}));  // no longer the bound white

    // The device's resolution button: the notification asks for a reload 500 ms later.
    ASSERT_TRUE(bus->Device(0)->PressResolutionButton());
    EXPECT_TRUE(Pump([&] { return device->ActiveStage() == 2; }));

    // Dropping the entry first leaves the device without one.
    entry->AttachDevice(nullptr);
    device->StopThreads();
}

}  // namespace
