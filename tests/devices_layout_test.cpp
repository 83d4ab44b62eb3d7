/*
 * Builds the shipped mouse page inside a scripted test window and drives its mouse object against
 * a simulated bus. SetUp writes a window file holding one host layout and routes custom element
 * names through a creation hook to the panel layouts, device controls or custom controls. It then
 * builds the mouse page, hangs it under the host layout and configures the mouse before
 * BuildPanels. Each test connects by opening the command channel on the bus's fifth path and
 * calling OnConnected, then checks what the page shows, what the simulated firmware received and
 * what the profile keeps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/DeviceControls.h"
#include "devices_test_support.h"
#include "panels/CustomControls.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "platform/Folders.h"
#include "ui/LayoutBuilder.h"
#include "ui_test_support.h"

namespace {

using namespace devicetest;

// The mouse on the shipped page layout, driven against the simulated mouse.
class MouseLayoutTest : public DeviceTest {
  protected:
    // Custom controls are registered once for the whole suite, before any window or page is built;
    // if registration fails, every test in the suite fails at set-up.
    static void SetUpTestSuite() { ASSERT_TRUE(panels::RegisterCustomControls()); }

    void SetUp() override {
        DeviceTest::SetUp();
        // The skin folder is set before LoadIndex, so the index is looked up under the data
        // folder's skin directory.
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        // The window file goes into the fixture's temporary directory and declares an 800 by 572
        // window whose only child is the empty vertical layout named host.
        const std::string main = (dir_ / "main.xml").string();
        std::ofstream(main) << uitest::WindowXml("800,572", R"(<VerticalLayout name="host"/>)");
        window = std::make_unique<uitest::TestWindow>(main);
        // The hook tests the three panel names first, then asks the device factory, and passes any
        // other name to the custom-control factory. Each panel gets its own builder on the
        // window's paint manager, so the window must already exist when the hook runs.
        window->onCreate = [this](std::string_view element) -> std::unique_ptr<ui::Control> {
            if (element == "DeviceProfileUI") {
                ui::LayoutBuilder builder(window->GetPaintManager(), resources);
                return builder.Build(CDeviceProfileUI::kLayout, window.get());
            }
            if (element == "KeySetControlUI") {
                ui::LayoutBuilder builder(window->GetPaintManager(), resources);
                return builder.Build(CKeySetControlUI::kLayout, window.get());
            }
            if (element == "MacroSetControlUI") {
                ui::LayoutBuilder builder(window->GetPaintManager(), resources);
                return builder.Build(CMacroControlUI::kLayout, window.get());
            }
            if (auto device = devices::CreateDeviceControl(element)) {
                return device;
            }
            return panels::CreateCustomControl(element);
        };
        // Create runs the hook for main.xml, and its paint manager is what the page builder below
        // draws on.
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        ui::LayoutBuilder builder(window->GetPaintManager(), resources);
        auto page = builder.Build("XML\\DeviceXml\\mousedevice.xml", window.get());
        ASSERT_NE(page, nullptr) << builder.GetError();
        // The root of the page file must be the mouse device class; any other root makes the cast
        // null and the next assertion fails.
        mouse = dynamic_cast<CHalvenorMouseDevice*>(page.get());
        ASSERT_NE(mouse, nullptr);
        // The window takes ownership of the page here, so mouse is only a borrowed pointer that
        // stays valid until window is reset.
        window->Find<ui::VerticalLayout>("host")->Add(std::move(page));

        // A virtual bus with one mouse; the same bus object serves the page and the firmware
        // checks in every test.
        bus = sim::MakeVirtualBus({DeviceKind::Mouse});
        mouse->SetBus(bus);
        mouse->SetLayoutFile("XML\\DeviceXml\\mousedevice.xml");
        mouse->SetKeyCount(8);
        mouse->SetLightCount(7);
        mouse->SetDeviceFolderName("mouse");
        mouse->SetLightConfigName("vardo_light");
        mouse->SetModelIndex(1);
        // BuildPanels comes last, after the bus, layout file, counts, folder, light configuration
        // and model index it depends on are all set.
        mouse->BuildPanels();
    }
    // StopThreads runs before window.reset because the window owns the mouse object. The null
    // check covers a SetUp that failed before the cast.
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
    // Non-owning pointer into the page held by window; null until SetUp's cast succeeds.
    CHalvenorMouseDevice* mouse = nullptr;
    // Shared with the mouse through SetBus, so the tests can inspect the simulated firmware the
    // mouse talks to.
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
    // The lighting takes no edit before the connection has shown the profile's lighting in it.
    auto* lightMode = window->Find<ui::Combo>("light_combo_modeSelect");
    auto* lightSpeed = window->Find<ui::Slider>("deng_speed_slider");
    // Before OnConnected both lighting controls are disabled in the tree, and a click on the mode
    // combo does not open its list.
    EXPECT_FALSE(lightMode->IsEnabledInTree());
    EXPECT_FALSE(lightSpeed->IsEnabledInTree());
    lightMode->Click();
    EXPECT_FALSE(lightMode->IsDropped());

    DeviceIdentityRow row;
    row.kind = DeviceKind::Mouse;
    // Path index 4 of device 0 is the command path used by every test in these files.
    row.path = bus->PathsOf(0)[4];
    ASSERT_TRUE(mouse->OpenCommandChannel(row));
    mouse->OnConnected();
    EXPECT_TRUE(lightMode->IsEnabledInTree());
    EXPECT_EQ(lightMode->GetCurSel(), 0) << "the profile's mode";
    auto* slider = window->Find<ui::Slider>("DPI_slider_3");
    // The resolution slider has 92 positions (0 to 91); the profile's stage 3 sits at position 61,
    // which the edit shows as 6400.
    EXPECT_EQ(slider->GetMaxValue(), 91);
    EXPECT_EQ(slider->GetValue(), 61);
    EXPECT_EQ(window->Find<ui::Edit>("DPI_edit_3")->GetText(), "6400");
    // One key-list row per key, matching SetKeyCount(8).
    EXPECT_EQ(window->Find<ui::List>("device_setkeyinfo_list")->GetCount(), 8);
    EXPECT_TRUE(window->Find<ui::Option>("polling_rate_option_3")->IsSelected());
    // The shipped profile's light mode 0, named from the shipped light names of model 1.
    EXPECT_EQ(window->Find<CDeviceKeyButtonUI>("logo")->GetToolTip(), "Logo");
    // The logo text holds at least one line break and ends with the light mode's name. Translate
    // falls back to the raw key when the language has no entry for it.
    EXPECT_NE(mouse->KeyInfo().LogoText().find('\n'), std::string::npos);
    const std::string modeName =
        resources.Translate("light_mode_mouse_0", "text_test").value_or("light_mode_mouse_0");
    EXPECT_TRUE(mouse->KeyInfo().LogoText().ends_with(modeName)) << mouse->KeyInfo().LogoText();

    // The transcript is cleared so the check below reads only what ApplyStageIndex caused.
    bus->Device(0)->ClearTranscript();
    ASSERT_TRUE(mouse->ApplyStageIndex(0, 20));
    // Stage 0's resolution index lives at firmware memory byte 15: applying index 20 stores 20
    // there, and the edit shows 2200.
    EXPECT_EQ(bus->Device(0)->ReadMemory(15, 1)[0], 20);
    EXPECT_EQ(window->Find<ui::Edit>("DPI_edit_0")->GetText(), "2200");
}

TEST_F(MouseLayoutTest, PickedKeyIsEditedKeptAndWrittenOnApply) {
    DeviceIdentityRow row;
    row.kind = DeviceKind::Mouse;
    row.path = bus->PathsOf(0)[4];
    ASSERT_TRUE(mouse->OpenCommandChannel(row));
    mouse->OnConnected();
    sim::Firmware& firmware = *bus->Device(0);
    // A copy of the table before any edit, used to build the expected table after the write.
    const Bytes factory = firmware.KeyAssignments();
    auto* panel = window->Find<CKeySetControlUI>("KeySetControlItem");
    ASSERT_NE(panel, nullptr);
    auto* functions = window->Find<ui::Combo>("keyset_function_combo");
    auto* media = window->Find<ui::Combo>("keyset_media_combo");
    EXPECT_FALSE(panel->IsKeySetPanelShown());
    // The choices are named from the key tables in the current language.
    EXPECT_EQ(media->GetItemAt(6)->GetText(), mouse->Translate("media_vol_add"));

    // The wheel button holds its own code: the default page.
    mouse->SelectKey(2);
    // Picking a key opens the key-set panel and shows the page of the key's current code; nothing
    // is marked unwritten yet.
    EXPECT_TRUE(panel->IsKeySetPanelShown());
    EXPECT_EQ(panel->SelectedPage(), keyset::kPageDefault);
    EXPECT_FALSE(mouse->HasUnwrittenKeys());

    // Volume up: kept in the key list and the profile at once, sent with Apply only.
    functions->SelectItem(panel->FindFunctionEntry(keyset::kPageMedia), false, false);
    // Entry 6 of the media combo is the volume-up choice checked against the translation above.
    media->SelectItem(6, false, false);
    firmware.ClearTranscript();
    // Apply only updates the key list, the profile and the unwritten mark; the empty transcript
    // shows nothing was sent.
    ASSERT_TRUE(mouse->ApplyKeyAssignment());
    EXPECT_TRUE(firmware.Transcript().empty());
    const std::array<uint8_t, 3> volumeUp{0x30, 0xE9, 0x00};
    EXPECT_EQ(mouse->Keys()[2].assignment, volumeUp);
    EXPECT_EQ(mouse->Profile().GetKeyList()[2].assignment, volumeUp);
    EXPECT_TRUE(mouse->IsKeyUnwritten(2));
    EXPECT_FALSE(mouse->IsKeyUnwritten(1));
    EXPECT_EQ(mouse->KeyInfo().AssignmentText(2), media->GetItemAt(6)->GetText());

    // Only WriteKeyAssignments sends the table, with command 0x09 (kWriteKeys in the mouse tests),
    // and it clears every unwritten mark.
    const auto written = mouse->WriteKeyAssignments();
    EXPECT_TRUE(written.written);
    EXPECT_EQ(written.macros, 0);
    EXPECT_THAT(Commands(firmware), testing::Contains(0x09));
    Bytes expected = factory;
    // Each key has 3 bytes in the table, so key 2's code goes at offset 3 × 2 = 6 of the factory
    // copy.
    std::copy(volumeUp.begin(), volumeUp.end(), expected.begin() + 3 * 2);
    EXPECT_EQ(firmware.KeyAssignments(), expected);
    EXPECT_FALSE(mouse->HasUnwrittenKeys());
    // Reloading from the saved file shows the new code reached the profile file as well.
    mouse->LoadProfile();  // from the saved file
    EXPECT_EQ(mouse->Keys()[2].assignment, volumeUp);

    // A table the mouse refuses leaves the key marked, and says so.
    functions->SelectItem(panel->FindFunctionEntry(keyset::kPageSystem), false, false);
    window->Find<ui::Combo>("keyset_system_combo")->SelectItem(1, false, false);
    ASSERT_TRUE(mouse->ApplyKeyAssignment());
    // A status of 0xFE on the 0x09 command makes the write fail; the firmware table stays as after
    // the first write and key 2 stays marked.
    firmware.InjectFault(sim::Fault::Status(0xFE, 0x09));
    EXPECT_FALSE(mouse->WriteKeyAssignments().written);
    EXPECT_TRUE(mouse->IsKeyUnwritten(2));
    EXPECT_EQ(firmware.KeyAssignments(), expected);
    // Faults are cleared so the rest of the test talks to a working device.
    firmware.ClearFaults();

    // Cancel brings back the code the key had when it was picked, on screen and in the profile.
    mouse->SelectKey(3);
    // Key 3 is picked, edited and applied, then cancelled. The expected code is the one key 3 held
    // when picked, and the panel goes back to the default page.
    functions->SelectItem(panel->FindFunctionEntry(keyset::kPageMedia), false, false);
    media->SelectItem(0, false, false);
    ASSERT_TRUE(mouse->ApplyKeyAssignment());
    ASSERT_TRUE(mouse->CancelKeyAssignment());
    const std::array<uint8_t, 3> forward{0x10, 0x10, 0x00};
    EXPECT_EQ(mouse->Keys()[3].assignment, forward);
    EXPECT_EQ(mouse->Profile().GetKeyList()[3].assignment, forward);
    EXPECT_EQ(panel->SelectedPage(), keyset::kPageDefault);
    EXPECT_FALSE(mouse->IsKeyUnwritten(3));
}

TEST_F(MouseLayoutTest, NumbersAreShownAsTheyWillBeSentAndUnknownCodesAreKept) {
    DeviceIdentityRow row;
    row.kind = DeviceKind::Mouse;
    row.path = bus->PathsOf(0)[4];
    ASSERT_TRUE(mouse->OpenCommandChannel(row));
    mouse->OnConnected();
    auto* panel = window->Find<CKeySetControlUI>("KeySetControlItem");
    auto* functions = window->Find<ui::Combo>("keyset_function_combo");
    mouse->SelectKey(4);
    functions->SelectItem(panel->FindFunctionEntry(keyset::kPageWheel), false, false);
    window->Find<ui::Combo>("keyset_mousewheel_combo")->SelectItem(1, false, false);
    // The three edits get out-of-range or empty text; Apply clamps them and writes the clamped
    // numbers back: 300 becomes 127, 20 becomes 15 and empty becomes 0.
    window->Find<ui::Edit>("keyset_mousewheel_num_edit")->SetText("300");
    window->Find<ui::Edit>("keyset_mousewheel_delay_edit")->SetText("20");
    window->Find<ui::Edit>("keyset_mousewheel_speed_edit")->SetText("");
    ASSERT_TRUE(mouse->ApplyKeyAssignment());
    EXPECT_EQ(window->Find<ui::Edit>("keyset_mousewheel_num_edit")->GetText(), "127");
    EXPECT_EQ(window->Find<ui::Edit>("keyset_mousewheel_delay_edit")->GetText(), "15");
    EXPECT_EQ(window->Find<ui::Edit>("keyset_mousewheel_speed_edit")->GetText(), "0");
    // The three-byte code built from the wheel choice and those clamped numbers.
    const std::array<uint8_t, 3> wheel{0x12, 0xF0, 0x81};
    EXPECT_EQ(mouse->Keys()[4].assignment, wheel);

    // A code from the profile that no table knows: shown as unknown, and kept through a pick and a write.
    std::vector<KeyAssignment> keys = mouse->Keys();
    // A code unknown to every key table is put into key 5 and goes through a save and a reload, so
    // it arrives from the profile file.
    keys[5].assignment = {0x55, 0x12, 0x34};
    mouse->Profile().SetKeyList(keys);
    mouse->SaveProfile();
    mouse->LoadProfile();
    mouse->SelectKey(5);
    EXPECT_EQ(panel->SelectedPage(), keyset::kPageUnknown);
    const std::string unknown = mouse->Translate("keyset_unknown");
    // The unknown text is the translated label followed by the code's three bytes in hex,
    // space-separated, in parentheses.
    EXPECT_EQ(window->Find<ui::Control>(CKeySetControlUI::kUnknownText)->GetText(), unknown + " (55 12 34)");
    EXPECT_EQ(panel->ReadAssignment(), (KeyCode{0x55, 0x12, 0x34}));
    ASSERT_TRUE(mouse->WriteKeyAssignments().written);
    const Bytes table = bus->Device(0)->KeyAssignments();
    // Key 5's slot spans bytes 3 × 5 = 15 to 17 of the firmware table; the unknown code is written
    // there unchanged.
    EXPECT_EQ(Bytes(table.begin() + 15, table.begin() + 18), (Bytes{0x55, 0x12, 0x34}));
}

}  // namespace
