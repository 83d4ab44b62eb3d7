// The lines "ui tree" prints for a window's controls: depth, state inherited from the parents, screen
// rectangles, and texts and names that cannot break a line apart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/LayoutBuilder.h"
#include "ui/LiveTree.h"
#include "ui/PaintManager.h"
#include "ui_test_support.h"

namespace {

using uitest::TempSkin;
using uitest::WindowXml;

// The {1000, 500} origin is added to every rectangle, so the unnamed Button sits at x 1100 (1000
// plus the 100-wide Label) and "off" at y 540, under the 40-high row, because the hidden Container
// takes no height. Each line reads depth, class, name or "-", x,y,w,h, visible, enabled, then
// text. Children of a hidden or disabled parent report 0 too. The Label's line feed and carriage
// return each become one blank, and the Combo's list item gets no line.
TEST(UiLiveTree, ControlsAreListedOnTheScreenWithTheirParentsState) {
    TempSkin skin;
    skin.Write("layout.xml", WindowXml("200,200", R"(
<VerticalLayout name="root">
  <HorizontalLayout name="row" height="40">
    <Label name="two" text="first&#10;second&#13;&#10;third" width="100" />
    <Button />
  </HorizontalLayout>
  <Container name="hidden" visible="false" height="20"><Label name="in_hidden" text="x" /></Container>
  <Container name="off" enabled="false" height="20"><Button name="in_off" /></Container>
  <Combo name="combo" height="30"><ListLabelElement name="row_0" text="a" /></Combo>
</VerticalLayout>)"));
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    builder.SetApplyWindowAttributes(true);
    auto root = builder.Build("layout.xml");
    ASSERT_TRUE(root) << builder.GetError();
    manager.AttachRoot(std::move(root));
    manager.SetClientSize({200, 200});

    std::vector<std::string> lines;
    // DescribeControls appends to the vector rather than returning one, so the expected list is
    // the whole output for this tree.
    ui::DescribeControls(*manager.GetRoot(), {1000, 500}, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "0 VerticalLayout root 1000,500,200,200 1 1",
                         "1 HorizontalLayout row 1000,500,200,40 1 1",
                         "2 Label two 1000,500,100,40 1 1 first second  third",
                         "2 Button - 1100,500,100,40 1 1",
                         "1 Container hidden 1000,500,0,0 0 1",
                         "2 Label in_hidden 1000,500,0,0 0 1 x",
                         "1 Container off 1000,540,200,20 1 0",
                         "2 Button in_off 1000,540,200,20 1 0",
                         "1 Combo combo 1000,560,200,30 1 1",
                     }));

    // A blank in a name or class would shift the fields after it.
    EXPECT_EQ(ui::FormatTreeEntry({3, "My Class", "a name", {1, 2, 3, 4}, false, true, "tab\there"}),
              "3 My_Class a_name 1,2,3,4 0 1 tab here");
    // A window line starts with the word "window", and negative coordinates stay as they are.
    EXPECT_EQ(ui::FormatTreeWindow("MainWnd", {-5, 6, 7, 8}), "window MainWnd -5,6,7,8");
}

}  // namespace
