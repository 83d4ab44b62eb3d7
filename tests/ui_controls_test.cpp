/*
 * Exercises the sample skin's controls through a test window driven by a deterministic event loop,
 * checking both the controls' state and the notifications they raise. Each fixture test loads the
 * skin index, creates the XML_SAMPLE window, then looks controls up by name and acts on them from
 * code, as a user would, or through raw events. Notifications are gathered as "type:name" strings
 * and drained with Notes(), so a test clears them before the step it checks. The last tests cover
 * the free colour and name helpers, which need no window.
 */
#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "ui/Button.h"
#include "ui/ColorPalette.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Names.h"
#include "ui/Slider.h"
#include "ui_test_support.h"

namespace {

using Strings = std::vector<std::string>;

// The sample skin in a window on the deterministic loop.
class UiControls : public ::testing::Test {
  protected:
    // An ASSERT failure here stops the test before its body runs, so no test body runs against a
    // window that failed to load or create.
    void SetUp() override {
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        ASSERT_TRUE(window.Create(loop, resources)) << window.GetError();
    }
    template <typename T>
    T* Find(const char* name) {
        return window.Find<T>(name);
    }
    // Returns the notifications gathered since the last call and clears them; calling it and
    // ignoring the result drops the earlier ones.
    Strings Notes() { return window.TakeNotes(); }

    ui::ResourceManager resources;
    ui::DeterministicEventLoop loop;
    // Declared after the resources and the loop, the window is destroyed before both of them.
    uitest::TestWindow window{"XML_SAMPLE"};
};

TEST_F(UiControls, CodeChangesNotifyOnlyWhenAsked) {
    auto* option = Find<ui::Option>("check");
    auto* combo = Find<ui::Combo>("mode_combo");
    auto* slider = Find<ui::Slider>("DPI_slider_3");
    auto* edit = Find<ui::Edit>("value_edit");
    struct Case {
        const char* what;
        std::function<void()> change;
        Strings notes;
    };
    // The cases run in order on the same controls, so each starts from the state the previous one
    // left. For example, the second select of combo item 0 finds it already current and raises
    // nothing, and the disabled click runs after the enabled one.
    const std::vector<Case> cases = {
        {"option selected with notification", [&] { option->Selected(true); }, {"selectchanged:check"}},
        {"option unselected silently", [&] { option->Selected(false, false); }, {}},
        {"combo select silently", [&] { combo->SelectItem(1, false, false); }, {}},
        {"combo select with notification", [&] { combo->SelectItem(0); }, {"itemselect:mode_combo"}},
        {"combo select of the current item", [&] { combo->SelectItem(0); }, {}},
        {"slider value from code", [&] { slider->SetValue(40); }, {}},
        {"slider value as a user", [&] { slider->SetValueAsUser(41); }, {"valuechanged:DPI_slider_3"}},
        {"edit text from code", [&] { edit->SetText("12"); }, {}},
        {"edit typing", [&] { edit->TypeText("3"); }, {"textchanged:value_edit"}},
        {"button click", [&] { Find<ui::Button>("ok_btn")->Click(); }, {"click:ok_btn"}},
        {"disabled button click",
         [&] {
             Find<ui::Button>("ok_btn")->SetEnabled(false);
             Find<ui::Button>("ok_btn")->Click();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drains anything left from the previous case, so only this change's notifications are
        // compared.
        Notes();
        c.change();
        EXPECT_EQ(Notes(), c.notes);
    }
    // The final state sums up the cases: the select of item 0 undid the silent select of item 1,
    // the user value 41 replaced the code value 40, and the typed "3" was added after the code-set
    // "12".
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetText(), "A");
    EXPECT_EQ(slider->GetValue(), 41);
    EXPECT_EQ(edit->GetText(), "123");
}

TEST_F(UiControls, OptionGroupsAcrossTheWindowAndBoundPages) {
    auto* first = Find<ui::Option>("mode_option_0");
    auto* second = Find<ui::Option>("mode_option_1");
    auto* pages = Find<ui::TabLayout>("pages");
    // A group member in another part of the window.
    auto* root = Find<ui::Container>("included_row");
    auto extra = std::make_unique<ui::Option>();
    extra->SetName("mode_option_2");
    extra->SetGroup("sample_mode");
    // This member is added to a different container but joins the same group by its group name, so
    // the group reaches across the window.
    auto* third = static_cast<ui::Option*>(root->Add(std::move(extra)));

    ASSERT_TRUE(first->IsSelected());
    // The click is reported first, then the deselection of the old member, then the selection of
    // the new one. The bound tab layout follows the selected option's index, showing page 1 and
    // hiding page 0.
    second->Click();
    EXPECT_EQ(Notes(),
              (Strings{"click:mode_option_1", "selectchanged:mode_option_0", "selectchanged:mode_option_1"}));
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(pages->GetCurSel(), 1);
    EXPECT_TRUE(Find<ui::Control>("page_1")->IsVisible());
    EXPECT_FALSE(Find<ui::Control>("page_0")->IsVisible());

    second->Click();  // a radio button stays selected
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(Notes(), (Strings{"click:mode_option_1"}));

    third->Selected(true, false);  // silently, the others too
    EXPECT_EQ(Notes(), Strings{});
    EXPECT_FALSE(second->IsSelected());

    // A member that leaves the window leaves the group.
    auto detached = root->Detach(third);
    // The detached option no longer belongs to the group, so selecting the first one leaves it
    // selected.
    first->Selected(true);
    EXPECT_TRUE(static_cast<ui::Option*>(detached.get())->IsSelected());

    auto* check = Find<ui::Option>("check");  // no group: a check box toggles
    check->Click();
    check->Click();
    // Two clicks toggle it on and back off, unlike the grouped options above.
    EXPECT_FALSE(check->IsSelected());
}

TEST_F(UiControls, SliderDragMovesThenReleases) {
    auto* slider = Find<ui::Slider>("DPI_slider_3");
    const ui::Rect r = slider->GetPos();  // 8,88,384,20; range 0-100
    auto event = [&](ui::EventType type, int x) {
        ui::UiEvent e{type, {x, r.y + 5}};
        slider->DoEvent(e);
    };
    event(ui::EventType::ButtonDown, r.x);  // at the left end: 0
    event(ui::EventType::MouseMove, r.x + (r.w - 1) / 2);
    event(ui::EventType::MouseMove, r.x + (r.w - 1) / 2);  // no move, no notification
    event(ui::EventType::MouseMove, r.Right() + 50);       // past the end: clamped
    // Four pointer events give three value moves. The press at the left end changes the value to
    // 0, and the move to x = 8 + 383 / 2 = 199 changes it again. The repeated move at 199 changes
    // nothing, and the move past the right edge clamps the value to 100. The press also takes
    // focus first.
    EXPECT_EQ(Notes(), (Strings{"setfocus:DPI_slider_3", "movevaluechanged:DPI_slider_3",
                                "movevaluechanged:DPI_slider_3", "movevaluechanged:DPI_slider_3"}));
    EXPECT_EQ(slider->GetValue(), 100);
    event(ui::EventType::ButtonUp, r.Right() + 50);
    // Only the release reports valuechanged, once for the whole drag.
    EXPECT_EQ(Notes(), (Strings{"valuechanged:DPI_slider_3"}));

    // A drag that ends where it began reports no change.
    slider->BeginDrag();
    slider->DragTo(20);
    slider->DragTo(100);
    slider->EndDrag();
    // The value starts and ends at 100, so the drag reports its two moves but no valuechanged at
    // EndDrag.
    EXPECT_EQ(Notes(), (Strings{"movevaluechanged:DPI_slider_3", "movevaluechanged:DPI_slider_3"}));
    // Steps snap a user's value; code is only clamped.
    slider->SetStep(25);
    slider->SetValueAsUser(62);
    // With a step of 25, the user's 62 lands on 50, a multiple of the step.
    EXPECT_EQ(slider->GetValue(), 50);
    slider->SetValue(-7);
    // A value from code ignores the step and is only clamped into the 0-100 range.
    EXPECT_EQ(slider->GetValue(), 0);
}

TEST_F(UiControls, ListRowsSelectActivateAndClick) {
    auto* list =
        static_cast<ui::List*>(Find<ui::Container>("included_row")->Add(std::make_unique<ui::List>()));
    list->SetName("macro_list");
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_unique<ui::ListContainerElement>();
        row->SetName("macro_action");
        row->SetFixedHeight(30);
        row->Add(std::make_unique<ui::Label>());
        list->Add(std::move(row));
    }
    auto* row1 = dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(1));
    Notes();
    // A click on a row focuses the list, selects the row through the list, then reports the click
    // under the row's own name. All three rows share the name macro_action.
    row1->Click();
    EXPECT_EQ(Notes(), (Strings{"setfocus:macro_list", "itemselect:macro_list", "itemclick:macro_action"}));
    EXPECT_EQ(list->GetCurSel(), 1);
    row1->DoubleClick();
    EXPECT_EQ(Notes(), (Strings{"itemactivate:macro_action"}));
    // The two false arguments select without notifying, as in the combo cases, yet row 1 still
    // loses its selection.
    list->SelectItem(2, false, false);
    EXPECT_FALSE(row1->IsSelected());
    EXPECT_EQ(Notes(), Strings{});
    // Removing the selected row leaves no selection behind.
    list->Remove(list->GetItemAt(2));
    EXPECT_EQ(list->GetCurSel(), -1);
    // After the removal only two rows remain, so index 5 is out of range and SelectItem returns
    // false.
    EXPECT_FALSE(list->SelectItem(5));
}

TEST_F(UiControls, ComboAsAUserOpensThenChoosesARow) {
    auto* combo = Find<ui::Combo>("mode_combo");
    combo->Click();
    EXPECT_TRUE(combo->IsDropped());
    auto* row = combo->GetItemAt(1);
    // The combo sits at 8,112,384,24, so its list starts at y = 112 + 24 = 136. With 30 px rows,
    // row 1 starts at 136 + 30 = 166.
    EXPECT_EQ(uitest::RectText(row->GetPos()), "8,166,384,30");  // below the combo, where the list drops
    row->Click();
    EXPECT_FALSE(combo->IsDropped());
    // Opening reports dropdown. Choosing a row reports the selection under the combo's name and
    // the click under the row's name, and it closes the list.
    EXPECT_EQ(Notes(), (Strings{"setfocus:mode_combo", "dropdown:mode_combo", "itemselect:mode_combo",
                                "itemclick:combo_item_1"}));
    EXPECT_EQ(combo->GetText(), "B");
}

TEST_F(UiControls, EditLimitsWhatAUserTypes) {
    auto* edit = Find<ui::Edit>("value_edit");  // maxchar 5, digits only
    struct Case {
        const char* typed;
        std::string text;
    };
    // The cases build on one another. "1a2b" keeps only its digits, giving "12". "34567" is cut
    // after three more characters to reach the limit of 5. After that "9" no longer fits and the
    // text stays "12345".
    const std::vector<Case> cases = {{"1a2b", "12"}, {"34567", "12345"}, {"9", "12345"}};
    for (const auto& c : cases) {
        edit->TypeText(c.typed);
        EXPECT_EQ(edit->GetText(), c.text) << c.typed;
    }
    edit->SetSel(0, 2);
    edit->Backspace();
    // Selecting the first two characters and pressing backspace deletes the whole selection,
    // leaving "345".
    EXPECT_EQ(edit->GetText(), "345");
    edit->SetReadOnly(true);
    // A read-only edit refuses typed text, and TypeText returns false.
    EXPECT_FALSE(edit->TypeText("1"));
    edit->SetText("anything");  // code is not limited
    EXPECT_EQ(edit->GetText(), "anything");
    Notes();
    // Return in a raw KeyDown event is reported as a return notification under the edit's name.
    ui::UiEvent enter{ui::EventType::KeyDown};
    enter.key = ui::kKeyReturn;
    edit->DoEvent(enter);
    EXPECT_EQ(Notes(), (Strings{"return:value_edit"}));

    // A standalone edit outside any window still applies its character limit. "äöüß" is four
    // characters but eight bytes in UTF-8, and a limit of 3 keeps three whole characters.
    ui::Edit wide;
    wide.SetMaxChar(3);
    wide.TypeText("äöüß");  // characters, not bytes
    EXPECT_EQ(wide.GetText(), "äöü");
}

TEST_F(UiControls, FocusMovesWithKillAndSetNotifications) {
    Find<ui::Edit>("value_edit")->Click();
    Find<ui::Slider>("DPI_slider_3")->SetFocus();
    // Moving focus reports the killfocus of the old holder before the setfocus of the new one.
    EXPECT_EQ(Notes(), (Strings{"setfocus:value_edit", "killfocus:value_edit", "setfocus:DPI_slider_3"}));
    Find<ui::Control>("included_row")->SetVisible(false);  // hiding does not touch a focus outside it
    EXPECT_TRUE(Find<ui::Slider>("DPI_slider_3")->IsFocused());
}

TEST_F(UiControls, PaletteNotifiesUserPicksOnly) {
    ui::Container* row = Find<ui::Container>("included_row");
    auto* attached = static_cast<ui::ColorPalette*>(row->Add(std::make_unique<ui::ColorPalette>()));
    attached->SetName("deng_Color_Pallet");
    Notes();
    // Setting the colour from code raises nothing; only PickColor, the user's choice, notifies.
    attached->SetSelectColor(0xFF102030);
    attached->PickColor(0xFF405060);
    EXPECT_EQ(Notes(), (Strings{"colorchanged:deng_Color_Pallet"}));
    EXPECT_EQ(attached->GetSelectColor(), 0xFF405060u);

    // A drag reports while it moves and once, on release; keys pick at once.
    attached->SetFixedWidth(360);  // a hue a pixel
    attached->SetFixedHeight(120);
    attached->SetSelectColor(0xFFFF0000);
    const ui::Rect field = attached->FieldRect();
    const ui::Rect bar = attached->BarRect();
    ASSERT_EQ(field.w, 360);
    ASSERT_EQ(field.h + bar.h + ui::ColorPalette::kGap, 120);  // the bar's default 12 px under the field
    // The bar fills the bottom of the control, with the field above it and kGap between them.
    ASSERT_EQ(bar.Bottom(), attached->GetPos().Bottom());
    const auto send = [&](ui::EventType type, ui::Point at) {
        ui::UiEvent e{type, at};
        attached->DoEvent(e);
    };
    // The field is 360 px wide, so an x offset from field.x maps straight to a hue. The top row of
    // the field has full saturation and the bottom row none, which gives white at full value.
    send(ui::EventType::ButtonDown, {field.x + 120, field.y});
    send(ui::EventType::MouseMove, {field.x + 240, field.Bottom() - 1});
    EXPECT_EQ(attached->GetSelectColor(), 0xFFFFFFFFu) << "no saturation at the bottom of the field";
    send(ui::EventType::MouseMove, {field.x + 240, field.y});
    send(ui::EventType::ButtonUp, {field.x + 240, field.y});
    // The press and each of the two moves report movecolorchanged; only the release reports
    // colorchanged.
    EXPECT_EQ(Notes(), (Strings{"setfocus:deng_Color_Pallet", "movecolorchanged:deng_Color_Pallet",
                                "movecolorchanged:deng_Color_Pallet", "movecolorchanged:deng_Color_Pallet",
                                "colorchanged:deng_Color_Pallet"}));
    EXPECT_EQ(attached->GetHsv(), (ui::Hsv{240, 255, 255}));
    // A press and release at the bar's left end set V to 0, giving black.
    send(ui::EventType::ButtonDown, {bar.x, bar.y});
    send(ui::EventType::ButtonUp, {bar.x, bar.y});
    EXPECT_EQ(attached->GetSelectColor(), 0xFF000000u);
    EXPECT_EQ(attached->GetHsv(), (ui::Hsv{240, 255, 0})) << "black keeps the hue and saturation it had";
    Notes();
    struct Key {
        int key;
        uint32_t modifiers;
        ui::Hsv after;
    };
    // Worked through: Home sets V to 255. Right adds 5 to the hue (240 to 245), and Shift+Left
    // takes off 1 (to 244). Down takes 8 off the saturation (255 to 247), Up adds it back, and a
    // second Up stays at 255. PageDown takes 16 off V (255 to 239), and End sets V to 0. Only the
    // second Up changes nothing, so the eight keys give seven notifications.
    for (const Key& k :
         {Key{ui::kKeyHome, 0, {240, 255, 255}}, Key{ui::kKeyRight, 0, {245, 255, 255}},
          Key{ui::kKeyLeft, ui::kModShift, {244, 255, 255}}, Key{ui::kKeyDown, 0, {244, 247, 255}},
          Key{ui::kKeyUp, 0, {244, 255, 255}}, Key{ui::kKeyUp, 0, {244, 255, 255}},
          Key{ui::kKeyPageDown, 0, {244, 255, 239}}, Key{ui::kKeyEnd, 0, {244, 255, 0}}}) {
        ui::UiEvent e{ui::EventType::KeyDown};
        e.key = k.key;
        e.modifiers = k.modifiers;
        attached->DoEvent(e);
        EXPECT_EQ(attached->GetHsv(), k.after) << k.key;
    }
    EXPECT_EQ(Notes().size(), 7u) << "one pick a key, none where nothing changes";
}

TEST(UiColors, HsvAndRgbTextRoundTrip) {
    struct Case {
        uint32_t argb;
        ui::Hsv hsv;
        const char* text;
    };
    // Each case is checked both ways: ARGB to HSV and back, and ARGB to "#RRGGBB" text and back.
    // Grey and black have zero saturation, and the test expects hue 0 for both.
    for (const Case& c :
         {Case{0xFFFF0000, {0, 255, 255}, "#FF0000"}, Case{0xFF00FF00, {120, 255, 255}, "#00FF00"},
          Case{0xFF0080FF, {210, 255, 255}, "#0080FF"}, Case{0xFF808080, {0, 0, 128}, "#808080"},
          Case{0xFF000000, {0, 0, 0}, "#000000"}}) {
        EXPECT_EQ(ui::ToHsv(c.argb), c.hsv) << c.text;
        EXPECT_EQ(ui::FromHsv(c.hsv), c.argb) << c.text;
        EXPECT_EQ(ui::RgbText(c.argb), c.text);
        EXPECT_EQ(ui::ParseRgbText(c.text), c.argb);
    }
    // Rejected: empty text, a lone '#', five or seven digits, a 0x prefix, an inner space, a
    // non-hex digit and a doubled '#'.
    for (const char* bad : {"", "#", "#12345", "#1234567", "0x123456", "#12 456", "12345g", "##123456"}) {
        EXPECT_EQ(ui::ParseRgbText(bad), std::nullopt) << bad;
    }
    // Surrounding whitespace is ignored, case does not matter and the '#' is optional. The parsed
    // colour gets full alpha, 0xFF.
    EXPECT_EQ(ui::ParseRgbText("  #a0B1c2\n"), 0xFFA0B1C2u);
    EXPECT_EQ(ui::ParseRgbText(" a0B1c2\t"), 0xFFA0B1C2u);
}

TEST(UiNames, PrefixAndIndex) {
    struct Case {
        std::string name;
        std::string prefix;  // "" = no split
        int index;
    };
    // SplitIndexedName takes a run of trailing digits as the index and keeps the rest, underscore
    // included, as the prefix: "key_007" gives "key_" and 7. A name with no digits, with no
    // prefix, or with an index too large for an int gives no split.
    const std::vector<Case> cases = {
        {"DPI_slider_3", "DPI_slider_", 3},
        {"color_option_12", "color_option_", 12},
        {"key_007", "key_", 7},
        {"device_select", "", 0},
        {"123", "", 0},
        {"key_99999999999", "", 0},
    };
    for (const auto& c : cases) {
        auto split = ui::SplitIndexedName(c.name);
        EXPECT_EQ(split.has_value(), !c.prefix.empty()) << c.name;
        if (split) {
            EXPECT_EQ(split->prefix, c.prefix);
            EXPECT_EQ(split->index, c.index);
        }
    }
    // MatchIndexedName compares the prefix without regard to case, and it needs digits, and only
    // digits, after the prefix.
    EXPECT_EQ(ui::MatchIndexedName("dpi_SLIDER_3", "DPI_slider_"), 3);
    EXPECT_EQ(ui::MatchIndexedName("DPI_slider_", "DPI_slider_"), std::nullopt);
    EXPECT_EQ(ui::MatchIndexedName("DPI_slider_3x", "DPI_slider_"), std::nullopt);
    EXPECT_EQ(ui::MatchIndexedName("DPI_slide_3", "DPI_slider_"), std::nullopt);
}

TEST_F(UiControls, FindByNameAndIndex) {
    ui::PaintManager& manager = window.GetPaintManager();
    // FindIndexedControl with a prefix and an index finds the same control as the joined name, and
    // index 4 names no control.
    EXPECT_EQ(manager.FindIndexedControl("DPI_slider_", 3), manager.FindControl("DPI_slider_3"));
    EXPECT_EQ(manager.FindIndexedControl("DPI_slider_", 4), nullptr);
    ui::Control* row = manager.FindControl("row");
    // FindSubControl searches only below the given control: check is inside row, while value_edit
    // sits in included_row.
    EXPECT_EQ(ui::PaintManager::FindSubControl(row, "check"), manager.FindControl("check"));
    EXPECT_EQ(ui::PaintManager::FindSubControl(row, "value_edit"), nullptr);  // not inside the row
}

}  // namespace
