// What a screen reader learns of the model (roles, names in the current language) and what the keyboard
// alone does with it: Tab stops, option groups, sliders, combos and lists.
#include <gtest/gtest.h>

#include <set>

#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "ui/Keys.h"
#include "ui/List.h"
#include "ui/Slider.h"
#include "ui_test_support.h"

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kLayout = R"(
<VerticalLayout name="root">
  <HorizontalLayout name="bar">
    <Button name="ok_btn" textid="t_ok"/>
    <Button name="icon_btn" resourcetext="true" tooltip="t_tip"/>
    <Option name="tab_0" group="tabs" selected="true" textid="t_tab0" accrole="tab"/>
    <Option name="tab_1" group="tabs" textid="t_tab1" accrole="tab"/>
    <Option name="tab_2" group="tabs" textid="t_tab2" accrole="tab" visible="false"/>
    <Option name="tab_3" group="tabs" textid="t_tab3" accrole="tab"/>
  </HorizontalLayout>
  <HorizontalLayout name="stage">
    <CheckBox name="use_check"/>
    <Label name="use_label" textid="t_use"/>
    <Label name="number" text="1"/>
    <Slider name="stage_slider" accname="t_stage" min="0" max="91" value="10"/>
    <Label name="speed_label" textid="t_speed"/>
    <Slider name="speed_slider" min="200" max="900" step="10" value="500"/>
  </HorizontalLayout>
  <Control name="light" bkimage="light.svg" mouse="false"/>
  <Button name="lamp" accname="t_lamp" mouse="false"/>
  <Combo name="mode_combo">
    <ListLabelElement name="mode_0" text="A"/>
    <ListLabelElement name="mode_1" text="B" enabled="false"/>
    <ListLabelElement name="mode_2" text="C"/>
  </Combo>
  <List name="keys">
    <ListContainerElement name="row_0"><Label text="Left"/><Label text="Click"/></ListContainerElement>
    <ListContainerElement name="row_1"><Label text="Right"/><Label text="Menu"/></ListContainerElement>
  </List>
</VerticalLayout>)";

class UiAccessibility : public ::testing::Test {
  protected:
    void SetUp() override {
        skin.Write("layout.xml", uitest::WindowXml("400,300", kLayout));
        skin.Write("lan_en.xml", R"(<Language name="English">
  <Text id="t_ok" value="OK"/><Text id="t_tip" value="Settings"/><Text id="t_tab0" value="Lighting"/>
  <Text id="t_tab1" value="Keys"/><Text id="t_tab2" value="Macros"/><Text id="t_tab3" value="System"/>
  <Text id="t_use" value="Use this stage"/><Text id="t_stage" value="Resolution of stage 1"/>
  <Text id="t_speed" value="Pointer speed"/><Text id="t_lamp" value="Wheel light"/></Language>)");
        skin.Write("lan_cn.xml", R"(<Language name="Chinese">
  <Text id="t_stage" value="第 1 档分辨率"/></Language>)");
        ASSERT_TRUE(skin.resources.LoadLanguage("lan_en.xml"));
        ASSERT_TRUE(window.Create(loop, skin.resources)) << window.GetError();
        window.GetPaintManager().SetClientSize({400, 300});
    }
    ui::Control* Find(const char* name) { return window.Find<ui::Control>(name); }
    void Key(int key) {
        ui::Control* focus = window.GetPaintManager().GetFocus();
        ASSERT_NE(focus, nullptr);
        ui::UiEvent event{ui::EventType::KeyDown, {}, key, 0, 0, 0, 0};
        focus->DoEvent(event);
    }
    std::string Tab(bool backwards = false) {
        ui::Control* focus = window.GetPaintManager().MoveFocus(backwards);
        return focus != nullptr ? focus->GetName() : "-";
    }

    uitest::TempSkin skin;
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window{"layout.xml"};
};

TEST_F(UiAccessibility, RolesAndNamesFollowKindAttributesAndNeighbours) {
    struct Case {
        const char* control;
        ui::AccessRole role;
        const char* name;
    };
    const Case cases[] = {
        {"ok_btn", ui::AccessRole::PushButton, "OK"},                       // its text
        {"icon_btn", ui::AccessRole::PushButton, "Settings"},               // its tooltip
        {"tab_1", ui::AccessRole::PageTab, "Keys"},                         // "accrole" over the radio button
        {"use_check", ui::AccessRole::CheckBox, "Use this stage"},          // the label after a check box
        {"stage_slider", ui::AccessRole::Slider, "Resolution of stage 1"},  // "accname" over the "1" before
        {"speed_slider", ui::AccessRole::Slider, "Pointer speed"},          // the label before it
        {"light", ui::AccessRole::Image, ""},
        {"lamp", ui::AccessRole::PushButton, "Wheel light"},
        {"mode_combo", ui::AccessRole::ComboBox, ""},  // "A" is its value; no label beside it
        {"keys", ui::AccessRole::List, ""},
        {"row_1", ui::AccessRole::ListItem, "Right Menu"},  // the labels inside it
        {"bar", ui::AccessRole::Pane, ""},
    };
    for (const Case& c : cases) {
        const ui::Control* control = Find(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(ui::AccessRoleOf(*control), c.role) << c.control;
        EXPECT_EQ(ui::AccessibleName(*control), c.name) << c.control;
    }
    ui::Control probe;
    EXPECT_EQ(probe.SetAttribute("accrole", "spinner"), ui::AttrResult::BadValue);
}

// The name is a text of the language: a language change shows it anew, and the renderer is told.
TEST_F(UiAccessibility, ALanguageChangeRenames) {
    struct Changes : ui::IRenderObserver {
        void ControlChanged(ui::Control* control) override { names.insert(control->GetName()); }
        std::set<std::string> names;
    } changes;
    window.GetPaintManager().SetRenderObserver(&changes);
    ASSERT_TRUE(skin.resources.LoadLanguage("lan_cn.xml"));
    skin.resources.ReloadTexts();
    window.GetPaintManager().SetRenderObserver(nullptr);
    EXPECT_EQ(ui::AccessibleName(*Find("stage_slider")), "第 1 档分辨率");
    EXPECT_TRUE(changes.names.count("stage_slider"));
    EXPECT_TRUE(changes.names.count("lamp"));
}

// Tab stops: each control a mouse user operates, an option group once (its selected member), nothing the
// mouse cannot use; Shift+Tab walks back.
TEST_F(UiAccessibility, TabStopsAtEveryOperableControlAndOnceAtAGroup) {
    Strings forward;
    for (int i = 0; i < 8; ++i) {
        forward.push_back(Tab());
    }
    EXPECT_EQ(forward, (Strings{"ok_btn", "icon_btn", "tab_0", "use_check", "stage_slider", "speed_slider",
                                "mode_combo", "keys"}));
    EXPECT_EQ(Tab(), "ok_btn");
    EXPECT_EQ(Tab(true), "keys");
    EXPECT_EQ(Tab(true), "mode_combo");
}

// The arrows move the choice of a group (skipping a hidden member, round at the ends) and the focus
// with it; Tab then leaves the group from there.
TEST_F(UiAccessibility, ArrowsMoveAnOptionGroupsChoice) {
    Find("tab_0")->SetFocus();
    window.TakeNotes();
    Key(ui::kKeyRight);
    EXPECT_TRUE(window.Find<ui::Option>("tab_1")->IsSelected());
    Key(ui::kKeyRight);
    EXPECT_TRUE(window.Find<ui::Option>("tab_3")->IsSelected());
    EXPECT_EQ(window.GetPaintManager().GetFocus(), Find("tab_3"));
    Key(ui::kKeyDown);
    EXPECT_TRUE(window.Find<ui::Option>("tab_0")->IsSelected());
    Key(ui::kKeyLeft);
    EXPECT_TRUE(window.Find<ui::Option>("tab_3")->IsSelected());
    const Strings notes = window.TakeNotes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "click:tab_3"), 2);
    EXPECT_EQ(Tab(), "use_check");
    EXPECT_EQ(Tab(true), "tab_3");
}

// One notification per press, so the device is written once a press: a step, a page (a tenth of the
// range, at least a step), the ends; nothing past them.
TEST_F(UiAccessibility, SliderKeysMoveAStepOrAPageAPress) {
    auto* stage = window.Find<ui::Slider>("stage_slider");
    auto* speed = window.Find<ui::Slider>("speed_slider");
    struct Case {
        ui::Slider* slider;
        int key;
        int value;
    };
    const Case cases[] = {
        {stage, ui::kKeyRight, 11},    {stage, ui::kKeyLeft, 10},  {stage, ui::kKeyPageUp, 19},
        {stage, ui::kKeyPageDown, 10}, {stage, ui::kKeyEnd, 91},   {stage, ui::kKeyUp, 91},
        {speed, ui::kKeyPageUp, 570},  {speed, ui::kKeyDown, 560}, {speed, ui::kKeyHome, 200},
    };
    for (const Case& c : cases) {
        c.slider->SetFocus();
        window.TakeNotes();
        const int before = c.slider->GetValue();
        Key(c.key);
        EXPECT_EQ(c.slider->GetValue(), c.value) << c.slider->GetName() << " key " << c.key;
        const Strings expected =
            c.value == before ? Strings{} : Strings{"valuechanged:" + c.slider->GetName()};
        EXPECT_EQ(window.TakeNotes(), expected) << c.slider->GetName() << " key " << c.key;
    }
}

// A closed combo takes the arrows as a choice (past a disabled row); Space opens it. A list moves its
// selection and Return activates the selected row.
TEST_F(UiAccessibility, CombosAndListsFromTheKeyboard) {
    auto* combo = window.Find<ui::Combo>("mode_combo");
    combo->SelectItem(0, false, false);
    combo->SetFocus();
    window.TakeNotes();
    Key(ui::kKeyDown);
    EXPECT_EQ(combo->GetCurSel(), 2);
    Key(ui::kKeyDown);
    EXPECT_EQ(combo->GetCurSel(), 2);
    Key(ui::kKeyHome);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(window.TakeNotes(), (Strings{"itemselect:mode_combo", "itemselect:mode_combo"}));
    Key(' ');
    EXPECT_TRUE(combo->IsDropped());
    EXPECT_EQ(window.TakeNotes(), (Strings{"dropdown:mode_combo"}));

    auto* list = window.Find<ui::List>("keys");
    list->SetFocus();
    Key(ui::kKeyDown);
    EXPECT_EQ(list->GetCurSel(), 0);
    Key(ui::kKeyEnd);
    EXPECT_EQ(list->GetCurSel(), 1);
    window.TakeNotes();
    Key(ui::kKeyReturn);
    EXPECT_EQ(window.TakeNotes(), (Strings{"itemactivate:row_1", "return:row_1"}));
}

}  // namespace
