// The lighting tab of the mouse page in the real main window: what an edit does to the picture, the
// profile and the simulated mouse.
#include <gmock/gmock.h>

#include <functional>

#include "panels/KeyButtons.h"
#include "panels/LightControlUI.h"
#include "sim/Fault.h"
#include "tests/app_routes_fixture.h"
#include "ui/Button.h"
#include "ui/ColorPalette.h"
#include "ui/List.h"
#include "ui/Slider.h"

namespace {

using namespace windowtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the lighting tab of the mouse page and checks each edit three ways: the light buttons
// drawn on the mouse picture, the "LightInfo" section of the saved profile, and the settings
// record and command transcript of the simulated firmware. kSettingsWrite is the command sequence
// that one settings save produces: a begin, two memory writes and an end. LightRoutesTest opens
// the tab once per test and then clears the transcript, so each check sees only the commands its
// own action caused. Picture checks pump the event loop one clock tick at a time until the drawn
// state matches.
const Bytes kSettingsWrite{kBegin, kWriteMem, kWriteMem, kEnd};

class LightRoutesTest : public RoutesTest {
  protected:
    // Clicking the tab is what shows the panel. The cast yields null if the control found is of
    // another type, and that fails the assertion. The transcript is cleared last, so nothing sent
    // while the tab opened is counted against a test.
    void OpenLightingTab() {
        Find<ui::Option>("deng_Op_tab")->Click();
        light = dynamic_cast<CLightControlUI*>(window->FindControl("LightControlItem"));
        ASSERT_NE(light, nullptr);
        ASSERT_TRUE(light->IsVisibleInTree());
        firmware->ClearTranscript();
    }
    // Bytes 1-8 of the record: mode, brightness, 4 - speed, direction, multi-colour, red, green, blue.
    Bytes LightBytes() const {
        // Record() is copied once. The result takes the eight bytes at indexes 1 to 8, because
        // begin()+9 is an exclusive end, so byte 0 of the record is left out.
        const Bytes record = Record();
        return Bytes(record.begin() + 1, record.begin() + 9);
    }
    // Until done() holds, with the loop's clock moving as the picture's redraws need it.
    bool PumpPicture(const std::function<bool()>& done) {
        // Each pass moves the loop's clock by one tick before asking done(), so redraws timed on
        // that clock get the chance to run between checks.
        return PumpUntil([&] {
            loop.Advance(1);
            return done();
        });
    }
    // The picture's lights as drawn: the colour of light 0 and whether every light is dark.
    bool PictureShows(int colour) {
        // Only light 0 is checked. Its first light value must equal the colour and its second must
        // be above zero, so a light of the right colour that is drawn dark does not count.
        return PumpPicture([&] {
            const CDeviceKeyButtonUI* button = mouse->GetLightButton(0);
            return button->GetLightValue1() == colour && button->GetLightValue2() > 0;
        });
    }
    // Succeeds only once no light has a non-zero second value. With zero lights the loop does
    // nothing and it holds at once.
    bool PictureDark() {
        return PumpPicture([&] {
            for (int l = 0; l < mouse->GetLightCount(); ++l) {
                if (mouse->GetLightButton(l)->GetLightValue2() != 0) {
                    return false;
                }
            }
            return true;
        });
    }

    // Set by OpenLightingTab and null until then.
    CLightControlUI* light = nullptr;
};

// The cases run in order on one panel, so each case's expected bytes build on the state the
// previous cases left.
TEST_F(LightRoutesTest, EveryEditIsShownKeptAndWrittenOnce) {
    Connect();
    OpenLightingTab();
    struct Case {
        const char* what;
        std::function<void()> act;
        Bytes bytes;  // 1-8 of the record afterwards
    };
    // Worked: speed slider 3 goes out as byte 4 - 3 = 1, a red of 300 is held at 255, and the hex
    // pasted with blanks is read without them.
    const std::vector<Case> cases = {
        {"mode picked",
         [&] { Find<ui::Combo>("light_combo_modeSelect")->SelectItem(1); },
         {1, 4, 2, 0, 1, 255, 0, 0}},
        {"brightness slider",
         [&] { Find<ui::Slider>("deng_light_slider")->SetValueAsUser(2); },
         {1, 2, 2, 0, 1, 255, 0, 0}},
        {"speed slider",
         [&] { Find<ui::Slider>("deng_speed_slider")->SetValueAsUser(3); },
         {1, 2, 1, 0, 1, 255, 0, 0}},
        {"direction", [&] { Find("deng_FXL_check")->Click(); }, {1, 2, 1, 1, 1, 255, 0, 0}},
        {"seven colours off", [&] { Find("deng_7color_check")->Click(); }, {1, 2, 1, 1, 0, 255, 0, 0}},
        {"swatch", [&] { Find("color_option_3")->Click(); }, {1, 2, 1, 1, 0, 0x00, 0xFF, 0x00}},
        {"palette",
         [&] { Find<ui::ColorPalette>("deng_Color_Pallet")->PickColor(0xFF0080FF); },
         {1, 2, 1, 1, 0, 0x00, 0x80, 0xFF}},
        {"typed colour", [&] { Type("deng_edit_hex", "#00ff00"); }, {1, 2, 1, 1, 0, 0x00, 0xFF, 0x00}},
        {"pasted colour with blanks",
         [&] { Type("deng_edit_hex", " 123456 "); },
         {1, 2, 1, 1, 0, 0x12, 0x34, 0x56}},
        {"red above 255", [&] { Type("deng_edit_R", "300"); }, {1, 2, 1, 1, 0, 0xFF, 0x34, 0x56}},
        {"blue", [&] { Type("deng_edit_B", "7"); }, {1, 2, 1, 1, 0, 0xFF, 0x34, 0x07}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each act, so Commands() holds this edit's writes alone, and matching one
        // kSettingsWrite shows the edit was written exactly once.
        firmware->ClearTranscript();
        c.act();
        EXPECT_EQ(Commands(), kSettingsWrite);
        EXPECT_EQ(LightBytes(), c.bytes);
        const Json::Value info = Profile()["LightInfo"];
        EXPECT_EQ(info["SelectItem"].asInt(), c.bytes[0]);
        EXPECT_EQ(info["Light"].asInt(), c.bytes[1]);
        // The profile keeps the slider's speed while the record keeps 4 minus it, so byte 1 in the
        // speed case reads back as Speed 3. The multi-colour byte 4 has no profile field checked
        // here.
        EXPECT_EQ(info["Speed"].asInt(), 4 - c.bytes[2]);
        EXPECT_EQ(info["Fx"].asInt(), c.bytes[3]);
        EXPECT_EQ(info["Red"].asInt(), c.bytes[5]);
        EXPECT_EQ(info["Green"].asInt(), c.bytes[6]);
        EXPECT_EQ(info["Blue"].asInt(), c.bytes[7]);
    }
    // After the last case the colour is red 0xFF, green 0x34 and blue 0x07. The green entry shows
    // it in decimal, since 0x34 is 52.
    EXPECT_EQ(Find("deng_edit_hex")->GetText(), "#FF3407") << "every colour entry shows the colour";
    EXPECT_EQ(Find("deng_edit_G")->GetText(), "52");

    // Entries that hold nothing new, or no colour, send nothing; a bad colour is replaced by the one shown.
    for (const auto& [edit, text] :
         std::vector<std::pair<std::string, std::string>>{{"deng_edit_hex", "#FF3407"},
                                                          {"deng_edit_hex", "#12345"},
                                                          {"deng_edit_hex", "red"},
                                                          {"deng_edit_G", "52"},
                                                          {"deng_edit_G", ""}}) {
        // The first and fourth entries repeat what is already shown. "#12345" has five digits,
        // "red" is no hex colour and the empty green is no number. Each must send nothing and
        // leave "#FF3407" in the hex entry.
        SCOPED_TRACE(edit + " " + text);
        firmware->ClearTranscript();
        Type(edit, text);
        EXPECT_THAT(Commands(), IsEmpty());
        EXPECT_EQ(Find("deng_edit_hex")->GetText(), "#FF3407");
    }
}

TEST_F(LightRoutesTest, DragsPreviewOnThePictureAndWriteOnceOnRelease) {
    Connect();
    OpenLightingTab();
    Find<ui::Combo>("light_combo_modeSelect")->SelectItem(5);  // static: the colour shows as it is
    Find("color_option_0")->Click();
    firmware->ClearTranscript();
    // The profile text is snapshotted after setup, so the drag's preview can be compared with the
    // file byte for byte.
    const std::string profile = CJsonFile().ReadTextFile(mouse->ProfilePath());

    auto* slider = Find<ui::Slider>("deng_light_slider");
    slider->BeginDrag();
    // The drag passes several values and ends on 1. Only the last value is expected on the picture
    // and in the record.
    for (int v : {0, 1, 2, 1}) {
        slider->DragTo(v);
    }
    EXPECT_TRUE(PumpPicture([&] { return mouse->GetLightButton(0)->GetLightValue2() == 80; }))
        << "brightness level 1 on the picture while dragged";
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_EQ(CJsonFile().ReadTextFile(mouse->ProfilePath()), profile) << "a preview is not kept";
    // Releasing the slider commits the last value: one settings write, and brightness byte 1.
    slider->EndDrag();
    EXPECT_EQ(Commands(), kSettingsWrite);
    EXPECT_EQ(LightBytes()[1], 1);

    firmware->ClearTranscript();
    auto* palette = Find<ui::ColorPalette>("deng_Color_Pallet");
    const ui::Rect field = palette->FieldRect();
    // The press lands one third across the top edge of the field, and the move goes two thirds
    // across at mid-height. The check below only needs the colour under the pointer to differ from
    // 0xFFFF0000.
    ui::UiEvent down{ui::EventType::ButtonDown, {field.x + field.w / 3, field.y}};
    palette->DoEvent(down);
    ui::UiEvent move{ui::EventType::MouseMove, {field.x + 2 * field.w / 3, field.y + field.h / 2}};
    palette->DoEvent(move);
    const uint32_t dragged = palette->GetSelectColor();
    EXPECT_NE(dragged, 0xFFFF0000u);
    // The palette colour carries another byte above its RGB. Masking with 0xFFFFFF leaves the
    // 24-bit value that the picture's light is compared with.
    EXPECT_TRUE(PictureShows(static_cast<int>(dragged & 0xFFFFFF))) << "previewed while dragged";
    EXPECT_EQ(Find("deng_edit_hex")->GetText(), ui::RgbText(dragged)) << "the entries follow the drag";
    EXPECT_THAT(Commands(), IsEmpty());
    ui::UiEvent up{ui::EventType::ButtonUp, move.point};
    palette->DoEvent(up);
    EXPECT_EQ(Commands(), kSettingsWrite);
    // Expected: mode 5, brightness 1, speed byte 2, direction 0 and multi-colour 1, then red,
    // green and blue taken from bits 16-23, 8-15 and 0-7 of the dragged value.
    EXPECT_THAT(LightBytes(),
                ElementsAre(5, 1, 2, 0, 1, (dragged >> 16) & 0xFF, (dragged >> 8) & 0xFF, dragged & 0xFF));
}

TEST_F(LightRoutesTest, ModeChangeReachesThePictureWithoutWaitingForAFrame) {
    Connect();
    OpenLightingTab();
    Find<ui::Slider>("deng_speed_slider")->SetValueAsUser(0);  // the slowest frames: 56 ms apart
    Find("color_option_5")->Click();
    // Mode 7 must show every light dark with the colour row hidden. Picking mode 5 afterwards must
    // bring the colour row back and show colour_option_5 as 0x0000FF on light 0.
    Find<ui::Combo>("light_combo_modeSelect")->SelectItem(7);
    EXPECT_TRUE(PictureDark());
    EXPECT_FALSE(Find("deng_color_layout")->IsVisible()) << "off has no colour";
    Find<ui::Combo>("light_combo_modeSelect")->SelectItem(5);
    EXPECT_TRUE(Find("deng_color_layout")->IsVisible());
    EXPECT_TRUE(PictureShows(0x0000FF));
}

TEST_F(LightRoutesTest, AWriteTheMouseDoesNotTakeIsReported) {
    Connect();
    OpenLightingTab();
    struct Case {
        const char* what;
        sim::Fault fault;
        int mode;
    };
    // The three faults are a 0xFF status on a memory write, no answer to a memory write, and a
    // 0xFE status on the begin. Each round picks a different mode, so every selection is a change
    // that leads to a write.
    for (const Case& c : {Case{"refused", sim::Fault::Status(0xFF, kWriteMem), 4},
                          Case{"not answered", sim::Fault::NoAnswer(kWriteMem, 1), 3},
                          Case{"begin refused", sim::Fault::Status(0xFE, kBegin), 2}}) {
        SCOPED_TRACE(c.what);
        // The shown boxes and the faults are reset each round, so one round's report or fault
        // cannot satisfy the next. The queued "confirm_btn" answers the report box.
        boxes_->shown.clear();
        boxes_->answers = {"confirm_btn"};
        firmware->ClearFaults();
        firmware->InjectFault(c.fault);
        Find<ui::Combo>("light_combo_modeSelect")->SelectItem(c.mode);
        // Waits until any box appears, since the report may come after the selection returns.
        ASSERT_TRUE(PumpUntil([&] { return !boxes_->shown.empty(); }));
        EXPECT_THAT(boxes_->shown[0], testing::HasSubstr("could not be written"));
        EXPECT_EQ(Profile()["LightInfo"]["SelectItem"].asInt(), c.mode) << "the profile keeps the choice";
    }
    // With the faults gone, a write that goes through must show no box, checked once the loop is
    // idle.
    firmware->ClearFaults();
    boxes_->shown.clear();
    Find<ui::Combo>("light_combo_modeSelect")->SelectItem(1);
    loop.RunUntilIdle();
    EXPECT_THAT(boxes_->shown, IsEmpty()) << "a write the mouse takes is not reported";
}

TEST_F(LightRoutesTest, FillingThePanelFromTheMouseWritesNothing) {
    Connect();
    OpenLightingTab();
    // The mouse changed its lighting itself, with bytes out of every range.
    firmware->WriteMemory(1, Bytes{30, 9, 7, 5, 3, 0x10, 0x20, 0x30});
    mouse->ReloadFromDevice();
    loop.RunUntilIdle();
    // Filling the panel from these bytes must not cause any memory write, even for the values it
    // corrects.
    for (uint8_t command : Commands()) {
        EXPECT_NE(command, kWriteMem);
    }
    // Worked: mode 30 is shown as 0, brightness 9 as 4 and speed byte 7 as speed 0. The non-zero
    // direction and multi-colour bytes are shown as on, and the colour stays 0x10, 0x20, 0x30.
    EXPECT_EQ(light->GetLightMode(), 0);
    EXPECT_EQ(light->GetBrightness(), 4);
    EXPECT_EQ(light->GetSpeed(), 0);
    EXPECT_TRUE(light->GetFxDirection());
    EXPECT_TRUE(light->GetMultiColor());
    EXPECT_EQ(Find("deng_edit_hex")->GetText(), "#102030");
    const Json::Value info = Profile()["LightInfo"];
    EXPECT_EQ(info["SelectItem"].asInt(), 0);
    EXPECT_EQ(info["Light"].asInt(), 4);
    EXPECT_EQ(info["Speed"].asInt(), 0);
    // The next edit sends the bytes the mouse has, not the ones it reported.
    firmware->ClearTranscript();
    Find("color_option_7")->Click();
    // Speed 0 goes out as byte 4 - 0 = 4, and colour_option_7 goes out as white. The record
    // carries the corrected values, not 30, 9 and 7.
    EXPECT_THAT(LightBytes(), ElementsAre(0, 4, 4, 1, 1, 0xFF, 0xFF, 0xFF));
    // The diagnostics log no item-select event of the mode combo and no change event of the
    // seven-colour check, so filling the panel did not pass through those notifications.
    EXPECT_EQ(Diagnostics().find("itemselect light_combo_modeSelect"), std::string::npos);
    EXPECT_EQ(Diagnostics().find("selectchanged deng_7color_check"), std::string::npos);
}

// Effect m of the list the combo names is the effect that plays: the configuration's lists of the two
// model indexes hold different effects, so taking the steps from the other list shows another colour.
TEST_F(LightRoutesTest, CustomEffectIsNamedAndPlayedFromTheSameEntry) {
    // The configuration and the light files are written under dir_ before Connect, so the panel
    // reads them when it opens.
    const fs::path folder = dir_ / "config" / "MouseSorvek" / "mouse";
    fs::create_directories(folder);
    const auto effect = [](const char* name, const char* guid) {
        Json::Value e;
        e["LightName"] = name;
        e["Guid"] = guid;
        return e;
    };
    Json::Value config;
    // List 0 holds one effect and list 1 holds two. The combo showing two items, with "Meadow"
    // second, shows that it takes list 1.
    config["LightInfo"][0].append(effect("Wrong list", "red"));
    config["LightInfo"][1].append(effect("Sea", "blue"));
    config["LightInfo"][1].append(effect("Meadow", "green"));
    ASSERT_EQ(CJsonFile().WriteJsonFile(config, (folder / "vardo_light.config").string()), 0);
    for (const auto& [guid, rgb] : std::vector<std::pair<std::string, std::array<int, 3>>>{
             {"red", {255, 0, 0}}, {"blue", {0, 0, 255}}, {"green", {0, 255, 0}}}) {
        Json::Value step;
        step["LEDREGMode"] = 5;  // static
        step["LEDBrightness"] = 4;
        step["LEDSpeed"] = 2;
        step["red"] = rgb[0];
        step["green"] = rgb[1];
        step["blue"] = rgb[2];
        // Each guid file holds one static step at brightness 4 lasting 60000, and its colour tells
        // which entry was played.
        step["Time"] = 60000;
        Json::Value light;
        light["LEDEffectList"].append(step);
        ASSERT_EQ(CJsonFile().WriteJsonFile(light, (folder / (guid + ".light")).string()), 0);
    }
    Connect();
    OpenLightingTab();
    auto* custom = Find<ui::Combo>("light_combo_custommodeSelect");
    EXPECT_TRUE(Find("lightcustom_layout")->IsVisible());
    ASSERT_EQ(custom->GetCount(), 2);
    EXPECT_EQ(custom->GetItemAt(1)->GetText(), "Meadow");
    EXPECT_FALSE(Find("lightcustom_hint")->IsVisible());

    custom->SelectItem(1);
    EXPECT_TRUE(PictureShows(0x00FF00));
    // Picking a custom effect clears the mode combo, stores SelectItem 13 in the profile and sends
    // mode 0, while the picture plays the chosen effect's green.
    EXPECT_TRUE(Find("lightcustom_hint")->IsVisible()) << "the panel says the mouse does not play it";
    EXPECT_EQ(Find<ui::Combo>("light_combo_modeSelect")->GetCurSel(), -1);
    EXPECT_EQ(Profile()["LightInfo"]["SelectItem"].asInt(), 13);
    EXPECT_EQ(LightBytes()[0], 0) << "the mouse gets mode 0";

    // A mode picked afterwards clears the custom choice and the hint, and goes to the mouse as
    // mode byte 2.
    Find<ui::Combo>("light_combo_modeSelect")->SelectItem(2);
    EXPECT_EQ(custom->GetCurSel(), -1);
    EXPECT_FALSE(Find("lightcustom_hint")->IsVisible());
    EXPECT_EQ(LightBytes()[0], 2);
}

// With every row of the panel shown, no two of its controls overlap and none leaves its parent.
TEST_F(LightRoutesTest, EveryRowOfThePanelFitsItsPage) {
    Connect();
    OpenLightingTab();
    // These rows are forced visible so the check covers the panel at its fullest.
    for (const char* name : {"lightcustom_layout", "lightcustom_hint", "deng_same_mode"}) {
        Find(name)->SetVisible(true);
    }
    // Both states of the profile menu are checked. The spread button is clicked only when the menu
    // is not already in the wanted state, and the layout is updated so positions match the new
    // visibility before LayoutFaults reads them.
    for (const bool menuOpen : {false, true}) {
        if (Find("profile_menu_layout")->IsVisible() != menuOpen) {
            Find("profile_fun_spread_btn")->Click();
        }
        window->GetPaintManager().UpdateLayout();
        SCOPED_TRACE(menuOpen ? "menu open" : "menu shut");
        EXPECT_THAT(LayoutFaults(*Find("mouse_light_page")), IsEmpty());
    }
}

}  // namespace
