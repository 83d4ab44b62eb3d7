/*
 * Builds one window from XML holding every custom panel control, made through the control factory,
 * then drives each control with synthetic events and checks its state and the notes the test
 * window records. The fixture registers the custom controls once for the whole suite. Before each
 * test it installs an image-size query, writes the gallery skin and the combo row's content file,
 * creates the window and clears the notes. Each test then looks up its control by name, sends
 * events straight to `DoEvent` or calls its methods, and reads back results through getters and
 * `Notes()`.
 */
#include <gtest/gtest.h>

#include "panels/CustomControls.h"
#include "panels/Displays.h"
#include "panels/ImageButtons.h"
#include "panels/KeyButtons.h"
#include "panels/ListItems.h"
#include "panels/NativeWindow.h"
#include "ui/ControlFactory.h"
#include "ui/List.h"
#include "ui_test_support.h"

namespace {

using Strings = std::vector<std::string>;

// Builds a pointer event in window coordinates. The key field and the three trailing fields stay
// zero; modifiers is the only optional extra, such as `ui::kModControl` for a ctrl press.
ui::UiEvent Mouse(ui::EventType type, int x, int y, uint32_t modifiers = 0) {
    return {type, {x, y}, 0, modifiers, 0, 0, 0};
}

// Every custom control in one window, built through the control factory.
const char* kGalleryXml = R"(
<VerticalLayout>
  <SelectPanel name="panel" height="200">
    <DeviceKeyButton name="key_0" float="true" pos="10,10,20,20" lightimage="light.svg" keysetimage="mark.svg" gmnametextcolor="#FF00FF00"/>
    <DeviceKeyButton name="key_1" float="true" pos="50,10,20,20"/>
    <DeviceKeyButton name="key_2" float="true" pos="10,100,20,20"/>
    <Button name="not_a_key" float="true" pos="50,100,20,20"/>
  </SelectPanel>
  <HorizontalLayout height="60">
    <CircleProgress name="circle" width="60" min="0" max="200" value="50" disccolor="#1B1F29"/>
    <HandImgButton name="hand" width="60" handimage="file='over.svg' dest='10,10,80,40'"/>
    <HandImgSelectButton name="pan" width="100" height="50" cursor="hand" handimage="big.svg"/>
    <RedioMacroButton name="macro" width="40" redioimage="radio.svg"/>
    <Wnd name="wnd" width="80"/>
    <ChartView name="chart" view="histpgram" shadowimageheight="4" showtext="true"/>
  </HorizontalLayout>
  <List name="list" itemlinecolor="#FF2A3040">
    <ComboEditContainerElement name="combo_row" height="30"/>
    <CloudShareListItemUI name="share_0" height="30"/>
    <CloudShareListItemUI name="share_1" height="30"/>
  </List>
</VerticalLayout>)";

// SetUp writes this under the skin path `XML/CustomControlXML/ComboEditElementItem.xml`. The combo
// row test expects `text1`, `text2` and `delay_edit` to be found among its content.
const char* kComboRowXml = R"(<HorizontalLayout>
  <Label name="text1"/><Label name="text2"/><Edit name="delay_edit"/>
</HorizontalLayout>)";

class Panels : public ::testing::Test {
  protected:
    // Runs once for the suite, before any window is created, so that the factory knows every
    // custom element name used in kGalleryXml.
    static void SetUpTestSuite() { ASSERT_TRUE(panels::RegisterCustomControls()); }
    void SetUp() override {
        // Only big.svg gets a size (300x200, larger than the 100x50 pan button). Every other name
        // yields nullopt, and the pan test relies on that for small.svg.
        panels::SetImageSizeQuery([](std::string_view name) -> std::optional<ui::Size> {
            if (name == "big.svg") {
                return ui::Size{300, 200};
            }
            return std::nullopt;
        });
        skin.Write("main.xml", uitest::WindowXml("600,400", kGalleryXml));
        skin.Write("XML/CustomControlXML/ComboEditElementItem.xml", kComboRowXml);
        ASSERT_TRUE(window.Create(loop, skin.resources)) << window.GetError();
        // Notes raised while the window was being built are dropped, so each test sees only the
        // notes its own actions cause.
        window.notes.clear();
    }
    // Removes the query installed in SetUp, so the big.svg size does not stay behind after the
    // test.
    void TearDown() override { panels::SetImageSizeQuery(nullptr); }
    template <typename T>
    T* Find(const char* name) {
        return window.Find<T>(name);
    }
    Strings Notes() { return window.TakeNotes(); }

    uitest::TempSkin skin;
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window{"main.xml"};
};

// Both creation paths must give the same class for each element; ChartView reports the generic
// class "Control". A stock element such as Button is not made by the custom callback.
TEST_F(Panels, EveryControlIsMadeUnderItsElementName) {
    const std::pair<const char*, const char*> expected[] = {
        {"DeviceOption", "DeviceOption"},
        {"DeviceKeyButton", "DeviceKeyButton"},
        {"SelectPanel", "SelectPanel"},
        {"CircleProgress", "CircleProgress"},
        {"HandImgButton", "HandImgButton"},
        {"HandImgSelectButton", "HandImgSelectButton"},
        {"RedioMacroButton", "RedioMacroButton"},
        {"ComboEditContainerElement", "ComboEditContainerElement"},
        {"CloudShareListItemUI", "CloudShareListItemUI"},
        {"Wnd", "Wnd"},
        {"ChartView", "Control"},
    };
    for (const auto& [element, className] : expected) {
        SCOPED_TRACE(element);
        auto fromFactory = ui::ControlFactory::Create(element);
        auto fromCallback = panels::CreateCustomControl(element);
        ASSERT_NE(fromFactory, nullptr);
        ASSERT_NE(fromCallback, nullptr);
        EXPECT_EQ(fromFactory->GetClass(), className);
        EXPECT_EQ(fromCallback->GetClass(), className);
    }
    EXPECT_EQ(panels::CreateCustomControl("Button"), nullptr);
}

TEST_F(Panels, KeyButtonOverlaysAndDoubleClick) {
    auto* key = Find<CDeviceKeyButtonUI>("key_0");
    EXPECT_EQ(key->GetImage("lightimage"), "light.svg");
    EXPECT_EQ(key->GetImage("keysetimage"), "mark.svg");
    EXPECT_EQ(key->GetNameTextColor(), 0xFF00FF00u);
    // "#GG" has non-hex digits, so the attribute is refused and the colour stays as read from XML.
    EXPECT_EQ(key->SetAttribute("gmnametextcolor", "#GG"), ui::AttrResult::BadValue);
    // Defaults before any overlay is set: light values 255 and 200, light off, key-set mark
    // hidden.
    EXPECT_EQ(key->GetLightValue1(), 255);
    EXPECT_EQ(key->GetLightValue2(), 200);
    EXPECT_FALSE(key->IsLightOn());
    EXPECT_TRUE(key->IsKeySetMarkHidden());
    key->SetLightOverlay(10, 20, true);
    key->SetKeySetMarkHidden(false);
    EXPECT_EQ(key->GetLightValue1(), 10);
    EXPECT_EQ(key->GetLightValue2(), 20);
    EXPECT_TRUE(key->IsLightOn());
    EXPECT_FALSE(key->IsKeySetMarkHidden());

    key->DoubleClick();
    EXPECT_TRUE(key->IsPushed());
    EXPECT_EQ(Notes(), Strings{"dbclick:key_0"});
    // A disabled key ignores the double click and raises no note.
    key->SetEnabled(false);
    key->DoubleClick();
    EXPECT_TRUE(Notes().empty());
}

TEST_F(Panels, RubberBandSelectsTheKeysItTouches) {
    auto* panel = Find<CSelectPanelUI>("panel");
    const ui::Rect origin = panel->GetPos();
    // Each drag is a press, a single move and a release, all offset by the panel's origin. The
    // move alone must start dragging.
    auto drag = [&](ui::Point from, ui::Point to) {
        auto down = Mouse(ui::EventType::ButtonDown, origin.x + from.x, origin.y + from.y);
        panel->DoEvent(down);
        auto move = Mouse(ui::EventType::MouseMove, origin.x + to.x, origin.y + to.y);
        panel->DoEvent(move);
        EXPECT_TRUE(panel->IsDragging());
        auto up = Mouse(ui::EventType::ButtonUp, origin.x + to.x, origin.y + to.y);
        panel->DoEvent(up);
    };
    // One character per key, in key order: '1' when selected.
    auto selected = [&] {
        std::string s;
        for (const char* name : {"key_0", "key_1", "key_2"}) {
            s += Find<CDeviceKeyButtonUI>(name)->IsKeySelected() ? '1' : '0';
        }
        return s;
    };
    struct Case {
        ui::Point from, to;
        const char* keys;
    };
    const Case cases[] = {
        {{0, 0}, {60, 40}, "110"},    // the top row
        {{60, 40}, {0, 0}, "110"},    // dragged backwards: the same band
        {{15, 5}, {16, 150}, "101"},  // a thin band down the left column
        {{0, 0}, {5, 5}, "000"},      // touches none: everything cleared
        {{29, 29}, {45, 95}, "100"},  // corner overlap of one pixel
        {{30, 30}, {45, 95}, "000"},  // just past the corner: keys end at 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        drag(c.from, c.to);
        EXPECT_EQ(selected(), c.keys);
        EXPECT_EQ(Notes(), Strings{"click_select_end:panel"});
        EXPECT_FALSE(panel->IsDragging());
    }
    // A press and release without a move is no band.
    auto down = Mouse(ui::EventType::ButtonDown, origin.x + 1, origin.y + 1);
    // Without a move between press and release, the panel does not drag and raises no
    // click_select_end.
    panel->DoEvent(down);
    auto up = Mouse(ui::EventType::ButtonUp, origin.x + 1, origin.y + 1);
    panel->DoEvent(up);
    EXPECT_TRUE(Notes().empty());
    // A move with no button down is no band either.
    auto move = Mouse(ui::EventType::MouseMove, origin.x + 50, origin.y + 50);
    panel->DoEvent(move);
    EXPECT_FALSE(panel->IsDragging());
}

// The button is 100x50 and the image 300x200, so the source window starts at 0,0,100,50. Its left
// edge can range over 0..200 and its top over 0..150. The window moves opposite to the pointer and
// is clamped, keeping its size. Example: from 20,15 a move of +50,+40 would give -30,-25, which is
// clamped to 0,0.
TEST_F(Panels, PanningKeepsTheWindowInsideTheImage) {
    auto* pan = Find<CHandImgSelectButtonUI>("pan");
    EXPECT_EQ(pan->GetCursor(), "hand");
    EXPECT_EQ(pan->GetImageSize(), (ui::Size{300, 200}));
    EXPECT_EQ(pan->GetDescription(), "file='big.svg' source='0,0,100,50'");
    const ui::Rect r = pan->GetPos();
    struct Step {
        int dx, dy;        // pointer movement
        ui::Edges window;  // afterwards
    };
    const Step steps[] = {
        {-30, -20, {30, 20, 130, 70}},       // drag left and up: the window moves right and down
        {10, 5, {20, 15, 120, 65}},          // back a little
        {50, 40, {0, 0, 100, 50}},           // right past the left edge: left at 0, width kept
        {-500, -500, {200, 150, 300, 200}},  // far past the far edges: stops at the image's end
        {-10, -10, {200, 150, 300, 200}},    // at the end: nothing moves
    };
    // The press lands at the centre of the button and starts the pan.
    ui::Point p{r.x + 50, r.y + 25};
    auto down = Mouse(ui::EventType::ButtonDown, p.x, p.y);
    pan->DoEvent(down);
    EXPECT_TRUE(pan->IsPushed());
    // Each step's movement is relative to the previous pointer position, not to the press.
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.dx) + "," + std::to_string(s.dy));
        p = {p.x + s.dx, p.y + s.dy};
        auto move = Mouse(ui::EventType::MouseMove, p.x, p.y);
        pan->DoEvent(move);
        EXPECT_EQ(pan->GetWindow(), s.window);
        EXPECT_EQ(pan->GetWindow().right - pan->GetWindow().left, 100);
    }
    EXPECT_EQ(pan->GetDescription(), "file='big.svg' source='200,150,300,200'");
    // Panning went on after the pointer left the button, even though the pushed state was dropped.
    EXPECT_FALSE(pan->IsPushed());  // the pointer left the button
    auto up = Mouse(ui::EventType::ButtonUp, p.x, p.y);
    pan->DoEvent(up);
    auto after = Mouse(ui::EventType::MouseMove, p.x + 50, p.y);
    pan->DoEvent(after);
    // After the release, pointer movement no longer pans.
    EXPECT_EQ(pan->GetWindow(), (ui::Edges{200, 150, 300, 200}));  // no drag: no pan
    EXPECT_TRUE(Notes().empty());                                  // panning is no click

    // An image no larger than the button is shown whole.
    pan->SetHandImage("small.svg");
    EXPECT_EQ(pan->GetDescription(), "small.svg");
    EXPECT_EQ(pan->SetAttribute("cursor", "pointer"), ui::AttrResult::Unknown);
}

TEST_F(Panels, HandImageOverlayEnterLeaveAndDest) {
    auto* hand = Find<CHandImgButtonUI>("hand");
    auto enter = Mouse(ui::EventType::MouseEnter, 0, 0);
    hand->DoEvent(enter);
    EXPECT_TRUE(hand->IsHot());
    auto leave = Mouse(ui::EventType::MouseLeave, 0, 0);
    hand->DoEvent(leave);
    EXPECT_FALSE(hand->IsHot());
    hand->Click();
    // The notes keep event order: enter, leave, then the click.
    EXPECT_EQ(Notes(), (Strings{"msenter:hand", "msleave:hand", "click:hand"}));

    auto d = ui::ParseImageDescription(hand->GetHandImage());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->file, "over.svg");
    const ui::Rect control{100, 50, 60, 30};
    // dest 10,10,80,40 inside a 60x30 control: right and bottom are clipped to it.
    EXPECT_EQ(ui::OverlayDestRect(control, d->dest), (ui::Rect{110, 60, 50, 20}));
    EXPECT_EQ(ui::OverlayDestRect(control, std::nullopt), control);
    // The left edge lands at 170, past the control's right edge at 160, so the width drops to
    // zero.
    EXPECT_EQ(ui::OverlayDestRect(control, ui::Edges{70, 0, 90, 10}).w, 0);  // wholly outside
    // A third argument of 192 doubles each dest edge: 10,10,80,40 becomes 20,20,160,80, giving
    // width 140 and height 60.
    EXPECT_EQ(ui::OverlayDestRect({0, 0, 200, 200}, d->dest, 192), (ui::Rect{20, 20, 140, 60}));

    struct Case {
        const char* text;
        bool ok;
    };
    // A bare file name is accepted. dest needs four numbers, fade 300 is refused while 128 passes,
    // unknown keys are refused, and an unclosed quote fails the whole text.
    const Case cases[] = {
        {"plain.svg", true},
        {"res='a.svg' restype='svg' source='0,0,4,4' corner='1,1,1,1' mask='#FF00FF' fade='128' hole='true'",
         true},
        {"file='a.svg' dest='1,2,3'", false},
        {"file='a.svg' fade='300'", false},
        {"file='a.svg' colour='red'", false},
        {"file='a.svg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::ParseImageDescription(c.text).has_value(), c.ok);
    }
    auto full = ui::ParseImageDescription(cases[1].text);
    EXPECT_EQ(full->file, "a.svg");
    // The mask keeps the six-digit value as written, with no alpha added. Colour attributes such
    // as disccolor do gain an FF alpha, as in 0xFF1B1F29.
    EXPECT_EQ(full->mask, 0xFF00FFu);
    EXPECT_EQ(full->fade, 128);
    EXPECT_TRUE(full->hole);
    EXPECT_EQ(full->source, (ui::Edges{0, 0, 4, 4}));
    EXPECT_EQ(Find<CRedioMacroButtonUI>("macro")->GetRedioImage(), "radio.svg");
}

TEST_F(Panels, CircleProgressAndChartGeometry) {
    auto* circle = Find<CCircleProgressUI>("circle");
    EXPECT_EQ(circle->GetDiscColor(), 0xFF1B1F29u);
    struct Case {
        int min, max, value;
        double sweep;
    };
    const Case cases[] = {
        {0, 200, 50, 90}, {0, 100, 100, 360}, {0, 100, 0, 0}, {50, 100, 75, 180}, {5, 5, 5, 0}};
    for (const Case& c : cases) {
        circle->SetMinValue(c.min);
        circle->SetMaxValue(c.max);
        circle->SetValue(c.value);
        EXPECT_DOUBLE_EQ(circle->GetSweepDegrees(), c.sweep) << c.min << ".." << c.max << " " << c.value;
    }
    const ui::Rect pos = circle->GetPos();
    // The inner disc is inset by 10 on every side.
    EXPECT_EQ(circle->GetInnerDiscRect(), (ui::Rect{pos.x + 10, pos.y + 10, pos.w - 20, pos.h - 20}));

    auto* chart = Find<CChartViewUI>("chart");
    // The attribute value "histpgram" selects the Bars view.
    EXPECT_EQ(chart->GetView(), CChartViewUI::View::Bars);
    EXPECT_TRUE(chart->IsShowText());
    EXPECT_TRUE(chart->PieSlices().empty());
    chart->AddItem("a", 1);
    chart->AddItem("b", 0);
    chart->AddItem("c", 3);
    // Zero-valued items get no pie slice, but they do count toward the item index. The 18 zeros
    // push "last" to index 21, so its colour index wraps to 21 % 18.
    for (int i = 0; i < 18; ++i) {
        chart->AddItem("x", 0.0);
    }
    chart->AddItem("last", 4);
    const auto slices = chart->PieSlices();
    // Only the non-zero items a, c and last become slices. They total 8, so a sweeps 45 degrees, c
    // sweeps 135 starting at 45, and last closes the circle at 360.
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_DOUBLE_EQ(slices[0].sweepDegrees, 45);
    EXPECT_DOUBLE_EQ(slices[1].startDegrees, 45);
    EXPECT_DOUBLE_EQ(slices[1].sweepDegrees, 135);
    EXPECT_EQ(slices[2].colorIndex, 21 % 18);
    EXPECT_DOUBLE_EQ(slices[2].startDegrees + slices[2].sweepDegrees, 360);
    const auto bars = chart->BarHeights();
    // Bar heights are relative to the largest value, 4: a is 1/4 and last is 1.
    EXPECT_DOUBLE_EQ(bars[0], 0.25);
    EXPECT_DOUBLE_EQ(bars.back(), 1.0);
    EXPECT_EQ(chart->SetAttribute("view", "donut"), ui::AttrResult::BadValue);
}

// The row builds its content from the skin file written in SetUp, giving one child layout holding
// the three named children. The hotimage attribute is accepted but leaves no image behind.
TEST_F(Panels, ComboEditRowBuildsItsContentAndHandlesEvents) {
    auto* row = Find<CComboEditContainerElementUI>("combo_row");
    EXPECT_EQ(row->GetContentError(), "");
    EXPECT_EQ(row->GetCount(), 1);
    EXPECT_NE(row->GetText1(), nullptr);
    EXPECT_NE(row->GetText2(), nullptr);
    EXPECT_NE(row->GetDelayEdit(), nullptr);
    EXPECT_EQ(row->SetAttribute("hotimage", "x.svg"), ui::AttrResult::Ok);
    EXPECT_EQ(row->GetImage("hotimage"), "");

    auto* list = Find<ui::List>("list");
    struct Case {
        const char* what;
        ui::UiEvent event;
        Strings notes;
    };
    // Each case is sent in order to the same row, so state carries over. The ctrl press undoes the
    // selection made by the first press, which leaves the list with no current selection
    // afterwards.
    const std::vector<Case> cases = {
        {"press selects", Mouse(ui::EventType::ButtonDown, 0, 0), {"itemselect:list"}},
        {"release", Mouse(ui::EventType::ButtonUp, 0, 0), {"itemclick:combo_row"}},
        {"move is ignored", Mouse(ui::EventType::MouseMove, 0, 0), {}},
        {"double click", Mouse(ui::EventType::DoubleClick, 0, 0), {"itemactivate:combo_row"}},
        {"return",
         {ui::EventType::KeyDown, {}, ui::kKeyReturn, 0, 0, 0, 0},
         {"itemactivate:combo_row", "return:combo_row"}},
        {"ctrl press toggles off",
         Mouse(ui::EventType::ButtonDown, 0, 0, ui::kModControl),
         {"itemselect:list"}},
        {"timer", {ui::EventType::Timer, {}, 0, 0, 7, 0, 0}, {"timer:combo_row"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // DoEvent takes a mutable event, while the cases are const, so each case is copied.
        ui::UiEvent e = c.event;
        row->DoEvent(e);
        EXPECT_EQ(Notes(), c.notes);
    }
    EXPECT_EQ(list->GetCurSel(), -1);
    auto enter = Mouse(ui::EventType::MouseEnter, 0, 0);
    row->DoEvent(enter);
    EXPECT_TRUE(row->IsHot());

    // Without mouse input of its own, a press goes to the list and selects nothing.
    row->SetMouseEnabled(false);
    auto press = Mouse(ui::EventType::ButtonDown, 0, 0);
    row->DoEvent(press);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(Panels, CloudShareRowHoverFrame) {
    auto* row = Find<CCloudShareListItemUI>("share_0");
    // The hover frame colour is empty unless the row is hot and not selected. When shown it is the
    // list's itemlinecolor.
    EXPECT_FALSE(row->GetHoverFrameColor());
    auto enter = Mouse(ui::EventType::MouseEnter, 0, 0);
    row->DoEvent(enter);
    EXPECT_EQ(row->GetHoverFrameColor(), 0xFF2A3040u);
    row->Select(true);
    EXPECT_FALSE(row->GetHoverFrameColor());  // selected rows show no frame
    row->Select(false);
    auto leave = Mouse(ui::EventType::MouseLeave, 0, 0);
    row->DoEvent(leave);
    EXPECT_FALSE(row->GetHoverFrameColor());
    // Discards the notes from the enter and leave above.
    Notes();
    EXPECT_TRUE(row->Activate());
    // The context menu note appears only after the menu has been enabled.
    row->SetContextMenuEnabled(true);
    ui::UiEvent menu{ui::EventType::ContextMenu, {}, 0, 0, 3, 4, 0};
    row->DoEvent(menu);
    EXPECT_EQ(Notes(), (Strings{"itemactivate:share_0", "menu:share_0"}));
}

// Records the last placement and counts calls. `child` decides whether the Wnd control passes
// client coordinates or adds the fixed screen origin 1000,500.
class FakeNative : public panels::INativeWindow {
  public:
    void Place(const ui::Rect& rect, bool shown) override {
        placed = rect;
        this->shown = shown;
        ++calls;
    }
    bool IsChildOfPaintWindow() const override { return child; }
    ui::Point ClientOriginOnScreen() const override { return {1000, 500}; }
    bool child = true;
    ui::Rect placed{};
    bool shown = false;
    int calls = 0;
};

TEST_F(Panels, WndKeepsItsNativeWindowAtItsRectangle) {
    auto* wnd = Find<CWndUI>("wnd");
    const ui::Rect pos = wnd->GetPos();
    FakeNative native;
    // Attaching places the native window at once, at the control's rectangle and shown.
    wnd->Attach(&native);
    EXPECT_EQ(native.placed, pos);
    EXPECT_TRUE(native.shown);
    wnd->SetVisible(false);
    EXPECT_FALSE(native.shown);
    wnd->SetVisible(true);
    // Placement is recomputed on the resize, so the new rule for a non-child window applies there.
    native.child = false;  // a top-level window takes screen coordinates
    window.ResizeClient(700, 400);
    (void)wnd->GetPos();
    EXPECT_EQ(native.placed,
              (ui::Rect{wnd->GetPos().x + 1000, wnd->GetPos().y + 500, wnd->GetPos().w, wnd->GetPos().h}));
    EXPECT_TRUE(native.shown);
}

}  // namespace
