/*
 * Exercises the lighting panel as a device page includes it from the skin, beside a bare panel
 * with no layout. The fixture builds the window, fills the mode combo for a device kind and
 * discards setup notifications. The tests then show packed setting words, change modes and edit
 * colour entries. They check the values read back, which groups are enabled and visible, and that
 * none of this sends notifications. WordA and WordB build the two 32-bit words ShowLightInfo takes
 * and GetWordA and GetWordB return.
 */
#include <gtest/gtest.h>

#include "panels/CustomControls.h"
#include "panels/LightControlUI.h"
#include "platform/Folders.h"
#include "tests/profile_test_support.h"
#include "ui/Button.h"
#include "ui/ColorPalette.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Slider.h"
#include "ui_test_support.h"

namespace {

using Strings = std::vector<std::string>;

// Device kinds for SetLightDeviceKind; kWirelessMouse is a second mouse kind whose groups mode 2
// leaves as they were.
constexpr int kKeyboard = 1, kMouse = 2, kMousePad = 3, kWirelessMouse = 6, kHeadset = 7;

// The panel of the skin, as a device page includes it, and one whose layout lacks every control.
const char* kPageXml = R"(
<HorizontalLayout>
  <Include source="XML\CustomControlXML\LightControl.xml"/>
  <LightControl name="bare" width="10"/>
</HorizontalLayout>)";

// Packs mode, brightness, speed and fx one byte each from low to high; WordA(5, 3, 4, 0) is
// 0x00040305.
uint32_t WordA(int mode, int brightness, int speed, int fx) {
    return static_cast<uint32_t>(mode | brightness << 8 | speed << 16 | fx << 24);
}
// Packs the multi-colour flag, red, green and blue in the same order. Blue is cast before the
// shift because 255 << 24 does not fit in int. WordB(1, 64, 128, 255) is 0xFF804001.
uint32_t WordB(int multi, int red, int green, int blue) {
    return static_cast<uint32_t>(multi | red << 8 | green << 16) | static_cast<uint32_t>(blue) << 24;
}

class LightPanel : public profiletest::TempFolder {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(panels::RegisterCustomControls()); }

    void SetUp() override {
        TempFolder::SetUp();
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        WriteText("main.xml", uitest::WindowXml("400,420", kPageXml));
        Build();
    }
    void Build() {
        // Replaces the window and the panel pointer, so each call starts from the skin's initial
        // state; only custom controls come from the callback.
        window = std::make_unique<uitest::TestWindow>(Path("main.xml"));
        window->onCreate = [](std::string_view element) { return panels::CreateCustomControl(element); };
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        panel = window->Find<CLightControlUI>("LightControlItem");
        ASSERT_NE(panel, nullptr);
        // Fills twelve mouse modes, then drops the notes of building and filling so each test sees
        // only its own.
        Fill(kMouse, 12);
        window->TakeNotes();
    }
    void Fill(int kind, int modes) {
        panel->SetLightDeviceKind(kind);
        std::vector<std::string> names;
        for (int m = 0; m < modes; ++m) {
            names.push_back("light_mode_" + std::to_string(m));
        }
        // Every mode is visible; the last argument becomes the speed slider's maximum, as
        // HiddenModeKeepsItsNumber shows.
        panel->FillLightModes(names, std::vector<bool>(names.size(), true), 4, 4);
    }
    ui::Control* Group(const char* name) { return panel->FindSubControl(name); }

    ui::ResourceManager resources;
    ui::DeterministicEventLoop loop;
    std::unique_ptr<uitest::TestWindow> window;
    CLightControlUI* panel = nullptr;
};

TEST_F(LightPanel, ShowsACompleteSettingWithoutNotifications) {
    // Mode 5, brightness 3, speed 4, fx 0 and multi-colour 64/128/255 must reach every control.
    // That includes the palette as 0xFF4080FF with full alpha and the hex edit, and the words must
    // pack back unchanged.
    panel->ShowLightInfo(WordA(5, 3, 4, 0), WordB(1, 64, 128, 255));
    EXPECT_EQ(panel->GetLightMode(), 5);
    EXPECT_EQ(panel->GetBrightness(), 3);
    EXPECT_EQ(panel->GetSpeed(), 4);
    EXPECT_TRUE(window->Find<ui::Option>("deng_FXR_check")->IsSelected());
    EXPECT_FALSE(window->Find<ui::Option>("deng_FXL_check")->IsSelected());
    EXPECT_TRUE(panel->GetMultiColor());
    EXPECT_EQ(panel->GetRedText(), "64");
    EXPECT_EQ(panel->GetGreenText(), "128");
    EXPECT_EQ(panel->GetBlueText(), "255");
    EXPECT_EQ(panel->GetPaletteColor(), 0xFF4080FFu);
    EXPECT_EQ(window->Find<ui::Edit>("deng_edit_hex")->GetText(), "#4080FF");
    EXPECT_EQ(window->Find<ui::Control>("deng_colordp_btn")->GetBkColor(), 0xFF4080FFu);
    EXPECT_EQ(panel->GetWordA(), WordA(5, 3, 4, 0));
    EXPECT_EQ(panel->GetWordB(), WordB(1, 64, 128, 255));
    // Another setting over it, then a refill of the modes: still nothing the routes would take.
    panel->ShowLightInfo(WordA(1, 0, 0, 1), WordB(0, 1, 2, 3));
    // Neither a second setting, the same-mode flag nor a refill may leave a notification.
    panel->SetSameModeAvailable(1);
    Fill(kMouse, 12);
    EXPECT_EQ(window->TakeNotes(), Strings{});
}

TEST_F(LightPanel, HiddenModeKeepsItsNumber) {
    // Mode b is hidden but stays row 1, so index 2 still means c; the speed maximum of 2 comes
    // from the last argument.
    panel->FillLightModes({"a", "b", "c"}, {true, false, true}, 4, 2);
    auto* combo = window->Find<ui::Combo>("light_combo_modeSelect");
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_FALSE(combo->GetItemAt(1)->IsVisible());
    EXPECT_EQ(combo->GetItemAt(2)->GetTextId(), "c");
    panel->SelectLightMode(2);
    EXPECT_EQ(panel->GetLightMode(), 2);
    EXPECT_EQ(window->Find<ui::Slider>("deng_speed_slider")->GetMaxValue(), 2);
}

// Which groups a mode leaves usable and in view: modes set one after the other, the state after the last.
TEST_F(LightPanel, ModeDecidesWhichGroupsAreUsableAndShown) {
    struct Case {
        const char* what;
        int kind;
        std::vector<int> modes;
        const char* group;
        bool enabled;
        bool visible;
    };
    // Modes apply in order and only the final state is checked. A mouse going from off (7) to
    // ripple (9) must show and enable the colours, and a keyboard leaving mode 8 hides the custom
    // group yet keeps it enabled.
    const std::vector<Case> cases = {
        {"keyboard custom colours", kKeyboard, {8}, "lightcustom_layout", true, true},
        {"keyboard other mode", kKeyboard, {8, 3}, "lightcustom_layout", true, false},
        {"keyboard static keeps speed off", kKeyboard, {3}, "deng_speed_layout", false, true},
        {"mouse spectrum", kMouse, {2}, "deng_color_layout", false, false},
        {"mouse static", kMouse, {5}, "deng_speed_layout", false, false},
        {"mouse off to ripple shows colours", kMouse, {7, 9}, "deng_color_layout", true, true},
        {"mouse off to ripple shows the edits", kMouse, {7, 9}, "RGB_Edit", true, true},
        {"mouse off to blink shows seven colours", kMouse, {7, 8}, "deng_7color_check", true, true},
        {"mouse four-colour hides colours", kMouse, {0, 10}, "colorpallet_layout", false, false},
        {"mouse custom effect", kMouse, {7, 12}, "deng_light_layout", false, true},
        {"pad static", kMousePad, {3}, "deng_speed_layout", false, true},
        {"headset off", kHeadset, {0, 8}, "deng_light_layout", false, true},
        {"second mouse kind leaves the layout", kWirelessMouse, {2}, "deng_color_layout", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window per case, filled with 25 modes so every listed mode exists.
        Build();
        Fill(c.kind, 25);
        for (int mode : c.modes) {
            panel->UpdateLightLayout(mode);
        }
        ui::Control* group = Group(c.group);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->IsEnabled(), c.enabled);
        EXPECT_EQ(group->IsVisible(), c.visible);
    }
}

TEST_F(LightPanel, SameModeSwitchShowsOnlyWhereOfferedAndFlagged) {
    for (int kind : {kKeyboard, kMouse, kMousePad, kHeadset}) {
        Fill(kind, 25);
        for (uint8_t flag : {0, 1}) {
            panel->SetSameModeAvailable(flag);
            for (int mode = 0; mode < 26; ++mode) {
                panel->UpdateLightLayout(mode);
                // Offered modes per kind: keyboard 0 to 3, 17 and 24; mouse 8; pad and headset 1
                // to 4 and 8. The switch shows only with the flag set and the mode offered, and
                // never on keyboard mode 0.
                const bool offered = (kind == kKeyboard && (mode <= 3 || mode == 17 || mode == 24)) ||
                                     (kind == kMouse && mode == 8) ||
                                     ((kind == kMousePad || kind == kHeadset) && mode >= 1 && mode <= 4) ||
                                     ((kind == kMousePad || kind == kHeadset) && mode == 8);
                const bool shouldShow = flag != 0 && offered && !(kind == kKeyboard && mode == 0);
                EXPECT_EQ(Group("deng_same_mode")->IsVisible(), shouldShow)
                    << kind << " " << mode << " " << int(flag);
            }
        }
    }
}

TEST_F(LightPanel, CustomEffectsShowOnlyWhenListedAndReadBackAsTheirMode) {
    // The custom group starts hidden and shows once FillCustomLights gets a non-empty list.
    EXPECT_FALSE(Group("lightcustom_layout")->IsVisible());
    panel->FillCustomLights({"Sea", "Meadow"});
    EXPECT_TRUE(Group("lightcustom_layout")->IsVisible());
    // With Build's 12 modes, mode 13 reads as custom entry 1. The standard mode then reads -1 and
    // the hint shows, while word A still carries 13.
    panel->ShowLightInfo(WordA(13, 2, 2, 0), WordB(0, 0, 0, 0));
    EXPECT_EQ(panel->GetLightMode(), -1);
    EXPECT_EQ(panel->GetCustomLight(), 1);
    EXPECT_TRUE(Group("lightcustom_hint")->IsVisible());
    EXPECT_EQ(panel->GetWordA() & 0xFF, 13u);
    // Picking a standard mode clears the custom choice and hides the hint.
    panel->SelectLightMode(4);
    EXPECT_EQ(panel->GetCustomLight(), -1);
    EXPECT_FALSE(Group("lightcustom_hint")->IsVisible());
    panel->FillCustomLights({});
    EXPECT_FALSE(Group("lightcustom_layout")->IsVisible());
    // The keyboard's combo holds its colour sets, which this panel does not fill.
    Fill(kKeyboard, 25);
    panel->FillCustomLights({"Sea"});
    EXPECT_EQ(window->Find<ui::Combo>("light_combo_custommodeSelect")->GetCount(), 0);
    EXPECT_EQ(window->TakeNotes(), Strings{});
}

TEST_F(LightPanel, ColourEntriesTakeWhatTheyCanAndShowTheColourAgain) {
    // Cases run in order on one panel, each starting from the colour the one before left,
    // beginning at 0xFF102030.
    panel->SetPaletteColor(0xFF102030);
    struct Case {
        const char* edit;
        const char* text;
        uint32_t colour;
    };
    // Red 300 clamps to 255, and an empty entry changes nothing. Hex takes either letter case,
    // surrounding whitespace and a 0x prefix, while five digits or non-hex letters leave the
    // colour as it was.
    const std::vector<Case> cases = {
        {"deng_edit_R", "300", 0xFFFF2030},         {"deng_edit_R", "", 0xFFFF2030},
        {"deng_edit_G", "7", 0xFFFF0730},           {"deng_edit_hex", "#00ff00", 0xFF00FF00},
        {"deng_edit_hex", "\t0000FF ", 0xFF0000FF}, {"deng_edit_hex", "#0000F", 0xFF0000FF},
        {"deng_edit_hex", "0x0000ff", 0xFF0000FF},  {"deng_edit_hex", "#GG0000", 0xFF0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.text);
        window->Find<ui::Edit>(c.edit)->SetText(c.text);
        if (std::string(c.edit) == "deng_edit_hex") {
            panel->TakeHexEdit();
        } else {
            // Character 10 of the edit name is its channel letter: R gives 0, G gives 1, anything
            // else 2.
            panel->TakeComponentEdit(c.edit[10] == 'R' ? 0 : c.edit[10] == 'G' ? 1 : 2);
        }
        // After each entry the hex and red edits are rewritten from the resulting colour.
        EXPECT_EQ(panel->GetPaletteColor(), c.colour);
        EXPECT_EQ(window->Find<ui::Edit>("deng_edit_hex")->GetText(), ui::RgbText(c.colour));
        EXPECT_EQ(panel->GetRedText(), std::to_string((c.colour >> 16) & 0xFF));
    }
    // Preset 3 is green; an index past the presets reads 0.
    EXPECT_EQ(panel->GetPresetColor(3), 0xFF00FF00u);
    EXPECT_EQ(panel->GetPresetColor(99), 0u);
}

TEST_F(LightPanel, MissingControlsReadAsNothing) {
    auto* bare = window->Find<CLightControlUI>("bare");
    bare->SetLightDeviceKind(kMouse);
    bare->FillLightModes({"a"}, {true}, 4, 4);
    bare->ShowLightInfo(WordA(1, 2, 3, 1), WordB(1, 2, 3, 4));
    // Without controls the getters fall back to -1 for mode and custom light, 0 for levels, empty
    // text and opaque black, and TakeHexEdit returns false.
    EXPECT_EQ(bare->GetLightMode(), -1);
    EXPECT_EQ(bare->GetCustomLight(), -1);
    EXPECT_EQ(bare->GetBrightness(), 0);
    EXPECT_EQ(bare->GetSpeed(), 0);
    EXPECT_EQ(bare->GetRedText(), "");
    EXPECT_EQ(bare->GetPaletteColor(), 0xFF000000u);
    EXPECT_EQ(bare->GetPresetColor(0), 0u);
    EXPECT_FALSE(bare->GetMultiColor());
    EXPECT_FALSE(bare->TakeHexEdit());
}

}  // namespace
