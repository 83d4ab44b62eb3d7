// The look attributes: which controls take them, what each state shows, and the shared table a window
// imports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_test_support.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Look.h"

namespace {

using uitest::TempSkin;

std::string WindowWith(const std::string& body, const std::string& head = "") {
    return "<Window size=\"200,100\">" + head + "<VerticalLayout name=\"root\">" + body +
           "</VerticalLayout></Window>";
}

// Each element is built in a fresh skin and manager, so one case's failure cannot affect the next.
// Button takes hot and pushed colours but not selected ones, Option takes selected ones, and Label
// takes neither. borderround accepts one or two non-negative numbers separated by a comma.
TEST(UiLook, ControlsTakeTheLookOfTheStatesTheyHave) {
    struct Case {
        std::string element;
        std::string error;  // after "main.xml:1: ", empty when it builds
    };
    const std::vector<Case> cases = {
        {R"(<Control borderround="6" bkcolor2="#161A22" disabledbkcolor="#222734" focusbordercolor="#0099FF"/>)",
         ""},
        {R"(<Button hotbkcolor="#111111" pushedbkcolor="#222222" hotbordercolor="#333333" pushedbordercolor="#444444"/>)",
         ""},
        {R"(<Option selectedbkcolor="#111111" selectedbordercolor="#222222" hotbkcolor="#333333"/>)", ""},
        {R"(<Control borderround="4,8"/>)", ""},
        {R"(<Label hotbkcolor="#111111"/>)", "unknown attribute 'hotbkcolor' on <Label>"},
        {R"(<Button selectedbkcolor="#111111"/>)", "unknown attribute 'selectedbkcolor' on <Button>"},
        {R"(<Control borderround="-1"/>)", "bad value '-1' for 'borderround' on <Control>"},
        {R"(<Control borderround="4,x"/>)", "bad value '4,x' for 'borderround' on <Control>"},
        {R"(<Button hotbkcolor="blue"/>)", "bad value 'blue' for 'hotbkcolor' on <Button>"},
    };
    for (const Case& c : cases) {
        TempSkin skin;
        skin.Write("main.xml", WindowWith(c.element));
        ui::PaintManager manager;
        ui::LayoutBuilder builder(manager, skin.resources);
        // Success is judged only by Build returning a root; the error text is compared whole,
        // prefixed by the skin path of main.xml.
        const bool built = builder.Build("main.xml") != nullptr;
        EXPECT_EQ(built, c.error.empty()) << c.element;
        if (!c.error.empty()) {
            EXPECT_EQ(builder.GetError(), skin.Path("main.xml") + ":1: " + c.error) << c.element;
        }
    }
}

// The normal colour is passed in as kBk rather than stored in the Look. With no state, Background
// gives the gradient from kBk to bkColor2, and any state colour gives a flat fill with both ends
// equal. The cases set the priority: disabled over selected over pushed over hot. Pushed has no
// border colour of its own, so it shows the hot border. No disabled border is set, so disabled
// shows the normal one.
TEST(UiLook, EachStateShowsItsColourAndFallsBackToTheNormalOne) {
    ui::Look look;
    look.bkColor2 = 0xff000002;
    look.hotBkColor = 0xff000010;
    look.pushedBkColor = 0xff000020;
    look.selectedBkColor = 0xff000030;
    look.disabledBkColor = 0xff000040;
    look.hotBorderColor = 0xff000110;
    look.selectedBorderColor = 0xff000130;
    constexpr uint32_t kBk = 0xff000001;
    constexpr uint32_t kBorder = 0xff000100;
    struct Case {
        const char* what;
        ui::LookState state;
        ui::Fill fill;
        uint32_t border;
    };
    const std::vector<Case> cases = {
        {"normal: the gradient", {}, {kBk, 0xff000002}, kBorder},
        {"hot", {.hot = true}, {0xff000010, 0xff000010}, 0xff000110},
        {"pushed", {.hot = true, .pushed = true}, {0xff000020, 0xff000020}, 0xff000110},
        {"selected", {.selected = true}, {0xff000030, 0xff000030}, 0xff000130},
        {"selected stays selected under the pointer",
         {.hot = true, .selected = true},
         {0xff000030, 0xff000030},
         0xff000130},
        {"disabled beats every other state",
         {.enabled = false, .hot = true, .selected = true},
         {0xff000040, 0xff000040},
         kBorder},
        {"focus changes no colour (the ring is drawn apart)", {.focused = true}, {kBk, 0xff000002}, kBorder},
    };
    for (const Case& c : cases) {
        // Background and Border get the same state, so fill and border are checked for one state
        // together.
        EXPECT_EQ(look.Background(c.state, kBk), c.fill) << c.what;
        EXPECT_EQ(look.Border(c.state, kBorder), c.border) << c.what;
    }

    // Unset state colours show the normal ones; a pressed button without its own colour looks hot.
    ui::Look hotOnly;
    hotOnly.hotBkColor = 0xff000010;
    // The disabled case gives a flat kBk rather than a gradient, because hotOnly has no bkColor2.
    // A normal colour of 0 stays 0 even in a state whose colour is unset.
    EXPECT_EQ(hotOnly.Background({.pushed = true}, kBk), (ui::Fill{0xff000010, 0xff000010}));
    EXPECT_EQ(hotOnly.Background({.enabled = false}, kBk), (ui::Fill{kBk, kBk}));
    EXPECT_EQ(hotOnly.Background({.selected = true}, 0), (ui::Fill{0, 0}));
    // A gradient needs a first colour: bkcolor2 alone paints nothing.
    ui::Look endOnly;
    endOnly.bkColor2 = 0xff000002;
    EXPECT_EQ(endOnly.Background({}, 0), (ui::Fill{0, 0}));
}

// Events are sent straight to the Button at its centre, with no window or loop involved.
TEST(UiLook, ButtonsReportTheStateTheyArePaintedIn) {
    TempSkin skin;
    skin.Write("main.xml",
               WindowWith(R"(<Button name="b" height="20"/><Option name="o" group="g" height="20"/>)"
                          R"(<Option name="p" group="g" height="20" enabled="false"/>)"));
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    manager.AttachRoot(builder.Build("main.xml"));
    manager.SetClientSize({200, 100});
    auto* b = static_cast<ui::Button*>(manager.FindControl("b"));
    auto* o = static_cast<ui::Option*>(manager.FindControl("o"));

    ui::UiEvent enter{ui::EventType::MouseEnter, b->GetPos().Center()};
    b->DoEvent(enter);
    ui::UiEvent down{ui::EventType::ButtonDown, b->GetPos().Center()};
    b->DoEvent(down);
    // The ButtonDown alone does not give the focus, so focused becomes true only after SetFocus.
    const ui::LookState pressed = b->GetLookState();
    EXPECT_TRUE(pressed.hot && pressed.pushed && pressed.focused == false && pressed.enabled);
    b->SetFocus();
    EXPECT_TRUE(b->GetLookState().focused);

    // Activate selects the Option in its group. Its disabled neighbour "p" reports enabled false
    // from enabled="false".
    o->Activate();
    EXPECT_TRUE(o->GetLookState().selected);
    EXPECT_FALSE(manager.FindControl("p")->GetLookState().enabled);
}

// A focus change repaints both controls, so focus images and rings follow the focus.
TEST(UiLook, FocusChangesRepaintTheOldAndTheNewControl) {
    // The observer keeps every name in the order the manager reports changes, duplicates included.
    struct Changes : ui::IRenderObserver {
        void ControlChanged(ui::Control* control) override { names.push_back(control->GetName()); }
        std::vector<std::string> names;
    } changes;
    TempSkin skin;
    skin.Write("main.xml", WindowWith(R"(<Button name="a"/><Button name="b"/>)"));
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    manager.AttachRoot(builder.Build("main.xml"));
    manager.SetRenderObserver(&changes);
    manager.FindControl("a")->SetFocus();
    manager.FindControl("b")->SetFocus();
    // "a" appears twice: once when it takes the focus and once when it loses it, and the loss
    // comes before "b" takes the focus.
    EXPECT_EQ(changes.names, (std::vector<std::string>{"a", "a", "b"}));
    // The observer is detached before the test ends, so the manager keeps no pointer to the local
    // object.
    manager.SetRenderObserver(nullptr);
}

// Tab visits what can take the focus and is shown and enabled, in tree order, round the end.
TEST(UiLook, TabWalksTheFocusableControlsInTreeOrder) {
    TempSkin skin;
    skin.Write("main.xml",
               WindowWith(R"(<Button name="a"/><Label name="label"/><Button name="hidden" visible="false"/>
<HorizontalLayout enabled="false"><Button name="disabled"/></HorizontalLayout><Edit name="e"/>
<TabLayout selectedid="0"><Container><Button name="shown_page"/></Container><Container><Button name="other_page"/></Container></TabLayout>
<Button name="z"/>)"));
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    manager.AttachRoot(builder.Build("main.xml"));
    ASSERT_NE(manager.GetRoot(), nullptr) << builder.GetError();
    std::vector<std::string> forwards;
    for (int i = 0; i < 5; ++i) {
        forwards.push_back(manager.MoveFocus(false)->GetName());
    }
    EXPECT_EQ(forwards, (std::vector<std::string>{"a", "e", "shown_page", "z", "a"}));
    // Going backwards from "a" wraps to "z", and the move also sets the manager's focus.
    EXPECT_EQ(manager.MoveFocus(true)->GetName(), "z");
    EXPECT_EQ(manager.GetFocus()->GetName(), "z");

    // With no root there is nothing to visit, and MoveFocus returns null.
    ui::PaintManager empty;
    EXPECT_EQ(empty.MoveFocus(false), nullptr);
}

// The import in main.xml is written with backslashes and still resolves. theme.xml imports
// colours.xml in turn, so fonts, defaults and styles come through two levels. A single borderround
// value rounds both corners' axes, giving 6 by 6.
TEST(UiLook, AWindowImportsTheSharedFontsStylesAndDefaults) {
    TempSkin skin;
    skin.Write("XML/Common/theme.xml", R"(<Window>
  <Font id="4" name="Inter" size="16"/>
  <Import source="XML/Common/colours.xml"/>
  <Default name="Label" value="textcolor=&quot;#E6E8EE&quot;"/>
</Window>)");
    skin.Write(
        "XML/Common/colours.xml",
        R"(<Window><Style name="panel" value="bkcolor=&quot;#1B1F29&quot; borderround=&quot;6&quot;"/></Window>)");
    skin.Write("main.xml", WindowWith(R"(<Label name="l"/><Control name="c" style="panel"/>)",
                                      R"(<Import source="XML\Common\theme.xml"/>)"));
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    manager.AttachRoot(builder.Build("main.xml"));
    ASSERT_NE(manager.GetRoot(), nullptr) << builder.GetError();
    EXPECT_EQ(manager.GetFont(4)->size, 16);
    EXPECT_EQ(manager.FindControl("l")->GetTextColor(), 0xffe6e8eeu);
    EXPECT_EQ(manager.FindControl("c")->GetBkColor(), 0xff1b1f29u);
    EXPECT_EQ(manager.FindControl("c")->GetLook().round, (ui::Size{6, 6}));
}

// Each case writes its own t.xml. A file that imports itself exceeds the nesting bound, and that
// message carries no file line, so it is matched as a substring.
TEST(UiLook, AnImportedFileHoldsTheSharedTableOnly) {
    struct Case {
        std::string imported;  // the file "t.xml"
        std::string error;     // expected error, skin paths as "{t}" and "{m}"
    };
    const std::vector<Case> cases = {
        {"<Window><Label/></Window>", "{t}:1: <Label> in an imported file (fonts, defaults and styles only)"},
        {R"(<Window size="1,1"/>)", "{t}:1: an imported file is a <Window> without attributes"},
        {"<Label/>", "{t}:1: an imported file is a <Window> without attributes"},
        {R"(<Window><Import source="t.xml"/></Window>)", "layouts import each other too deeply"},
        {R"(<Window><Style name="x"/></Window>)", "{t}:1: <Style> needs name and value"},
    };
    for (const Case& c : cases) {
        TempSkin skin;
        skin.Write("t.xml", c.imported);
        skin.Write("main.xml", WindowWith("", R"(<Import source="t.xml"/>)"));
        ui::PaintManager manager;
        ui::LayoutBuilder builder(manager, skin.resources);
        EXPECT_EQ(builder.Build("main.xml"), nullptr) << c.imported;
        std::string expected = c.error;
        // Only errors tied to t.xml have a known full text; the path is put in place of the "{t}"
        // marker before an exact compare.
        if (auto at = expected.find("{t}"); at != std::string::npos) {
            expected.replace(at, 3, skin.Path("t.xml"));
            EXPECT_EQ(builder.GetError(), expected) << c.imported;
        } else {
            EXPECT_NE(builder.GetError().find(expected), std::string::npos) << builder.GetError();
        }
    }
    TempSkin skin;
    skin.Write("main.xml", WindowWith("", R"(<Import source="missing.xml"/>)"));
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    EXPECT_EQ(builder.Build("main.xml"), nullptr);
    // rfind from position 0 tests a prefix: a missing import is named by its path and ": ", with
    // no line number.
    EXPECT_EQ(builder.GetError().rfind(skin.Path("missing.xml") + ": ", 0), 0u) << builder.GetError();
}

}  // namespace
