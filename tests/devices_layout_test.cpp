#include <gtest/gtest.h>

#include "devices/DeviceControls.h"
#include "devices_test_support.h"
#include "panels/CustomControls.h"
#include "panels/DeviceProfileUI.h"
#include "platform/Folders.h"
#include "ui/LayoutBuilder.h"
#include "ui_test_support.h"

namespace {

using namespace devicetest;

// The mouse on the shipped page layout, driven against the simulated mouse.
class MouseLayoutTest : public DeviceTest {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(panels::RegisterCustomControls()); }

    void SetUp() override {
        DeviceTest::SetUp();
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        const std::string main = (dir_ / "main.xml").string();
        std::ofstream(main) << uitest::WindowXml("800,572", R"(<VerticalLayout name="host"/>)");
        window = std::make_unique<uitest::TestWindow>(main);
        window->onCreate = [this](std::string_view element) -> std::unique_ptr<ui::Control> {
            if (element == "DeviceProfileUI") {
                ui::LayoutBuilder builder(window->GetPaintManager(), resources);
                return builder.Build(CDeviceProfileUI::kLayout, window.get());
            }
            if (auto device = devices::CreateDeviceControl(element)) {
                return device;
            }
            return panels::CreateCustomControl(element);
        };
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        ui::LayoutBuilder builder(window->GetPaintManager(), resources);
        auto page = builder.Build("XML\\DeviceXml\\mousedevice.xml", window.get());
        ASSERT_NE(page, nullptr) << builder.GetError();
        mouse = dynamic_cast<CHalvenorMouseDevice*>(page.get());
        ASSERT_NE(mouse, nullptr);
        window->Find<ui::VerticalLayout>("host")->Add(std::move(page));

        bus = sim::MakeVirtualBus({DeviceKind::Mouse});
        mouse->SetBus(bus);
        mouse->SetLayoutFile("XML\\DeviceXml\\mousedevice.xml");
        mouse->SetKeyCount(8);
        mouse->SetLightCount(7);
        mouse->SetDeviceFolderName("mouse");
        mouse->SetLightConfigName("vardo_light");
        mouse->SetModelIndex(1);
        mouse->BuildPanels();
    }
    void TearDown() override {
        if (mouse != nullptr) {
            mouse->StopThreads();
        }
        window.reset();
        DeviceTest::TearDown();
    }

    ui::ResourceManager resources;
    ui::DeterministicEventLoop loop;
    std::unique_ptr<uitest::TestWindow> window;
    CHalvenorMouseDevice* mouse = nullptr;
    std::shared_ptr<sim::SimBus> bus;
};

TEST_F(MouseLayoutTest, PageBindsAndFollowsTheDevice) {
    for (int k = 0; k < 8; ++k) {
        EXPECT_NE(mouse->GetKeyButton(k), nullptr) << k;
    }
    for (int l = 0; l < 7; ++l) {
        EXPECT_NE(mouse->GetLightButton(l), nullptr) << l;
    }
    EXPECT_FALSE(mouse->GetProfileBaseName().empty());  // the profile panel's current profile

    DeviceIdentityRow row;
    row.kind = DeviceKind::Mouse;
    row.path = bus->PathsOf(0)[4];
    ASSERT_TRUE(mouse->OpenCommandChannel(row));
    mouse->OnConnected();
    auto* slider = window->Find<ui::Slider>("DPI_slider_3");
    EXPECT_EQ(slider->GetMaxValue(), 91);
    EXPECT_EQ(slider->GetValue(), 61);
    EXPECT_EQ(window->Find<ui::Edit>("DPI_edit_3")->GetText(), "6400");
    EXPECT_EQ(window->Find<ui::List>("device_setkeyinfo_list")->GetCount(), 8);
    EXPECT_TRUE(window->Find<ui::Option>("polling_rate_option_3")->IsSelected());
    // The shipped profile's light mode 0, named from the shipped light names of model 1.
    EXPECT_EQ(window->Find<CDeviceKeyButtonUI>("logo")->GetToolTip(), "Logo");
    EXPECT_NE(mouse->KeyInfo().LogoText().find('\n'), std::string::npos);
    const std::string modeName =
        resources.Translate("light_mode_mouse_0", "text_test").value_or("light_mode_mouse_0");
    EXPECT_TRUE(mouse->KeyInfo().LogoText().ends_with(modeName)) << mouse->KeyInfo().LogoText();

    bus->Device(0)->ClearTranscript();
    ASSERT_TRUE(mouse->ApplyStageIndex(0, 20));
    EXPECT_EQ(bus->Device(0)->ReadMemory(15, 1)[0], 20);
    EXPECT_EQ(window->Find<ui::Edit>("DPI_edit_0")->GetText(), "2200");
}

}  // namespace
