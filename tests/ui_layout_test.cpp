/*
 * Checks the control rectangles the layout engine computes from skin XML, at 96 and 144 dpi. Most
 * cases write a small window file into a temporary skin, build it with a LayoutBuilder into a
 * PaintManager and size the client area. They then compare each named control's position as
 * "x,y,w,h" text. Other tests load the sample skin into a test window, and some change rows,
 * visibility or DPI after the first layout to check that positions follow.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/Folders.h"
#include "ui/Container.h"
#include "ui_test_support.h"

namespace {

using uitest::RectText;
using uitest::TempSkin;
using uitest::WindowXml;

// One layout case: the window size in 96 dpi units, the dpi to lay out at, the window body, and
// the rectangle expected for each control name.
struct LayoutCase {
    const char* what;
    std::string size;
    int dpi;
    std::string body;
    std::map<std::string, std::string> rects;  // name -> "x,y,w,h"
};

// Horizontal cases worked through: 300 px over three children gives 100 each, but a's maximum
// keeps it at 50 and b's minimum raises it to 120, so c gets 300 - 50 - 120 = 130. Three
// stretching children in 100 px get 33 each, and the last one also takes the leftover pixel, 34. A
// 25 px child centred in a 30 px row starts at (30 - 25) / 2 = 2.
TEST(UiLayout, RectanglesFollowSizesPaddingInsetFloatAndDpi) {
    // The fixed child starts at inset 10 plus padding 5, which is 15. The float child is placed at
    // its pos from the box's own corner, with no inset. At 144 dpi the 15 px offset becomes 23 and
    // 40 by 30 becomes 60 by 45.
    const std::string floatBox = R"(
<Container name="box" inset="10,10,10,10">
  <Control name="fixed" width="40" height="30" padding="5,5,0,0"/>
  <Control name="float" float="true" pos="100,50,20,10"/>
</Container>)";
    // Vertical case: the inset leaves 180 by 260. After two 5 px gaps, a's 50 px and b's 4 px of
    // vertical padding, 196 px remain for b and c, 98 each. So b starts at 20 + 50 + 5 + 3 = 78,
    // and c at 78 + 98 + 1 + 5 = 182. The hidden child takes neither room nor a gap. In the last
    // case inner starts at 10 + 5 = 15, and f's pos counts from inner's corner, giving 18,19
    // without inner's inset.
    const std::vector<LayoutCase> cases = {
        {"vertical: fixed, padding, inset, gap; hidden takes no room",
         "200,300",
         96,
         R"(
<VerticalLayout name="v" inset="10,20,10,20" childpadding="5">
  <Control name="a" height="50"/>
  <Control name="b" padding="4,3,2,1"/>
  <Control name="hidden" height="70" visible="false"/>
  <Control name="c"/>
</VerticalLayout>)",
         {{"v", "0,0,200,300"}, {"a", "10,20,180,50"}, {"b", "14,78,174,98"}, {"c", "10,182,180,98"}}},
        {"horizontal: min and max pass their share on",
         "300,40",
         96,
         R"(
<HorizontalLayout name="h">
  <Control name="a" maxwidth="50"/>
  <Control name="b" minwidth="120"/>
  <Control name="c"/>
</HorizontalLayout>)",
         {{"a", "0,0,50,40"}, {"b", "50,0,120,40"}, {"c", "170,0,130,40"}}},
        {"children of a fixed height centred across a row",
         "100,30",
         96,
         R"(
<HorizontalLayout childvalign="vcenter"><Control name="a" width="40" height="25"/><Control name="b"/></HorizontalLayout>)",
         {{"a", "0,2,40,25"}, {"b", "40,0,60,30"}}},
        {"remainder pixels go to the last stretching child",
         "100,10",
         96,
         R"(
<HorizontalLayout name="h"><Control name="a"/><Control name="b"/><Control name="c"/></HorizontalLayout>)",
         {{"a", "0,0,33,10"}, {"b", "33,0,33,10"}, {"c", "66,0,34,10"}}},
        {"container: fixed size at top left, float at pos from the parent",
         "200,100",
         96,
         floatBox,
         {{"box", "0,0,200,100"}, {"fixed", "15,15,40,30"}, {"float", "100,50,20,10"}}},
        {"the same at 144 dpi: every size scaled once",
         "200,100",
         144,
         floatBox,
         {{"box", "0,0,300,150"}, {"fixed", "23,23,60,45"}, {"float", "150,75,30,15"}}},
        {"tab layout: only the selected page is laid out",
         "100,50",
         96,
         R"(
<TabLayout name="tab" selectedid="1">
  <Control name="p0"/>
  <VerticalLayout name="p1" inset="5,5,5,5"><Control name="in1"/></VerticalLayout>
</TabLayout>)",
         {{"p0", "0,0,0,0"}, {"p1", "0,0,100,50"}, {"in1", "5,5,90,40"}}},
        {"float inside a padded, inset child is relative to that child",
         "100,100",
         96,
         R"(
<VerticalLayout inset="10,10,10,10">
  <Container name="inner" padding="5,5,5,5" inset="20,20,20,20">
    <Control name="f" float="true" pos="3,4,10,10"/>
  </Container>
</VerticalLayout>)",
         {{"inner", "15,15,70,70"}, {"f", "18,19,10,10"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempSkin skin;
        skin.Write("layout.xml", WindowXml(c.size, c.body));
        ui::PaintManager manager;
        manager.SetDpi(c.dpi);
        ui::LayoutBuilder builder(manager, skin.resources);
        // Window attributes let the builder pass the file's window size to the manager, which
        // GetInitialSize then returns.
        builder.SetApplyWindowAttributes(true);
        auto root = builder.Build("layout.xml");
        ASSERT_TRUE(root) << builder.GetError();
        manager.AttachRoot(std::move(root));
        const ui::Size size = manager.GetInitialSize();
        // The initial size is in 96 dpi units, so it is scaled before it becomes the client size:
        // 200 by 100 gives 300 by 150 at 144 dpi.
        manager.SetClientSize({manager.Scale(size.cx), manager.Scale(size.cy)});
        for (const auto& [name, rect] : c.rects) {
            ui::Control* control = manager.FindControl(name);
            ASSERT_NE(control, nullptr) << name;
            EXPECT_EQ(RectText(control->GetPos()), rect) << name;
        }
    }
}

TEST(UiLayout, ChangesRelayoutAndScrollingKeepsRowsInView) {
    TempSkin skin;
    skin.Write("list.xml", WindowXml("100,100", R"(
<VerticalLayout name="root">
  <Control name="top" height="20"/>
  <List name="list"/>
</VerticalLayout>)"));
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    builder.SetApplyWindowAttributes(true);
    manager.AttachRoot(builder.Build("list.xml"));
    manager.SetClientSize({100, 100});
    auto* list = dynamic_cast<ui::Container*>(manager.FindControl("list"));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 5; ++i) {
        auto row = std::make_unique<ui::Control>();
        row->SetName("row" + std::to_string(i));
        row->SetFixedHeight(30);
        list->Add(std::move(row));
    }
    // The list gets the 80 px below top. Five 30 px rows need 150, so the scroll range is 150 - 80
    // = 70, and row4 starts unscrolled at 20 + 4 × 30 = 140.
    EXPECT_EQ(RectText(list->GetPos()), "0,20,100,80");
    EXPECT_EQ(RectText(manager.FindControl("row4")->GetPos()), "0,140,100,30");
    EXPECT_EQ(list->GetScrollRange(), 70);
    list->EnsureVisible(manager.FindControl("row4"));
    // EnsureVisible scrolls the full range, 70, which moves row4 to y 70, ending at the list's
    // bottom edge, 100.
    EXPECT_EQ(list->GetScrollPos(), 70);
    EXPECT_EQ(RectText(manager.FindControl("row4")->GetPos()), "0,70,100,30");

    // Hiding a control hands its room to the others at the next look.
    manager.FindControl("top")->SetVisible(false);
    // The list takes over top's 20 px.
    EXPECT_EQ(RectText(list->GetPos()), "0,0,100,100");
    EXPECT_EQ(list->GetScrollPos(), 50);  // the range shrank to 150 - 100
    // With the scroll position now 50, row1 spans y -20 to 10, so the point at y 5 falls in it.
    EXPECT_EQ(manager.FindControlAt({50, 5}), manager.FindControl("row1"));
}

TEST(UiLayout, SampleSkinAtBothDpis) {
    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    std::string error;
    ASSERT_TRUE(resources.LoadIndex(&error)) << error;
    ui::DeterministicEventLoop loop;
    struct Case {
        int dpi;
        std::string window;
        std::map<std::string, std::string> rects;
    };
    const std::vector<Case> cases = {
        {96,
         "0,0,400,300",
         {{"title", "8,8,384,32"},
          {"ok_btn", "8,44,80,24"},
          {"mode_option_1", "164,44,60,40"},
          {"check", "236,44,156,40"},
          {"pages", "8,140,384,60"},
          {"included_row", "8,204,384,88"},
          {"value_edit", "8,204,100,88"},
          {"value_label", "108,204,284,88"}}},
        {144, "0,0,600,450", {{"title", "12,12,576,48"}, {"ok_btn", "12,66,120,36"}}},
    };
    // Each dpi gets a new window with the dpi set before Create, so the first layout already uses
    // it; 144 dpi multiplies every value by 1.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        uitest::TestWindow window("XML_SAMPLE");
        window.GetPaintManager().SetDpi(c.dpi);
        ASSERT_TRUE(window.Create(loop, resources)) << window.GetError();
        EXPECT_EQ(RectText(window.GetWindowRect()), c.window);
        for (const auto& [name, rect] : c.rects) {
            ASSERT_NE(window.FindControl(name), nullptr) << name;
            EXPECT_EQ(RectText(window.FindControl(name)->GetPos()), rect) << name;
        }
    }
}

TEST(UiLayout, WindowDpiChangeScalesTheWindowAndTheTree) {
    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    ASSERT_TRUE(resources.LoadIndex());
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window("XML_SAMPLE");
    ASSERT_TRUE(window.Create(loop, resources));
    // As the main window's placement does: size at 96 dpi, then let the DPI scale it.
    window.ResizeClient(1000, 640);
    window.SetDpi(144);
    // 1000 by 640 times 1.5 gives 1500 by 960. The title keeps a 12 px margin on each side, so it
    // is 1500 - 24 = 1476 wide.
    EXPECT_EQ(RectText(window.GetWindowRect()), "0,0,1500,960");
    EXPECT_EQ(RectText(window.FindControl("title")->GetPos()), "12,12,1476,48");
}

}  // namespace
