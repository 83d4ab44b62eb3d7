/*
 * Exercises the layout builder, which turns skin XML into one control tree. Each element is
 * resolved by the toolkit itself, then the callback, then the factory; class defaults, named
 * styles and includes apply along the way. A callback can return a whole sub-tree built by a
 * nested builder that uses the same callback again. Broken layouts must yield no tree and an error
 * that starts with the file path, and usually a line number. An error raised inside a nested build
 * is the one the outer builder reports.
 */
#include <gtest/gtest.h>

#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/ControlFactory.h"
#include "ui_test_support.h"

namespace {

using uitest::TempSkin;
using uitest::WindowXml;

// A control of the program's own: a button with an attribute of its own.
class KeyButton : public ui::Button {
  public:
    std::string_view GetClass() const override { return "KeyButton"; }
    // Handles only "lightimage" here and passes every other name to Button, so shared attributes
    // such as name, style and width still apply and unknown ones still fail.
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override {
        if (name == "lightimage") {
            lightImage = value;
            return ui::AttrResult::Ok;
        }
        return Button::SetAttribute(name, value);
    }
    std::string lightImage;
};

// Builds the program's elements as the main window does: new controls, or sub-trees from other files
// with a builder of its own and itself as callback again.
class Callback : public ui::IBuilderCallback {
  public:
    Callback(ui::PaintManager& manager, const ui::ResourceManager& resources)
        : manager_(manager), resources_(resources) {}
    // Every element the builder does not know is recorded here; returning null lets the builder
    // fall through to the factory, which is why "FactoryOnly" shows up in asked.
    std::unique_ptr<ui::Control> CreateControl(std::string_view element) override {
        asked.emplace_back(element);
        if (element == "KeyButton") {
            return std::make_unique<KeyButton>();
        }
        if (element == "PanelUI") {
            // The nested builder gets this callback again, so the KeyButton inside panel.xml comes
            // back here and is the second "KeyButton" in asked.
            ui::LayoutBuilder builder(manager_, resources_);
            return builder.Build("XML\\Custom\\panel.xml", this);
        }
        return nullptr;
    }
    std::vector<std::string> asked;

  private:
    ui::PaintManager& manager_;
    const ui::ResourceManager& resources_;
};

TEST(UiBuilder, CallbackFactoryIncludesAndStylesBuildOneTree) {
    TempSkin skin;
    skin.Write("XML/main.xml", WindowXml("300,200", R"(
  <Font id="3" name="Inter" size="30" bold="true"/>
  <Default name="KeyButton" value="width=&quot;20&quot;"/>
  <Style name="big" value="height=&quot;40&quot; font=&quot;3&quot;"/>
  <VerticalLayout name="root">
    <KeyButton name="key_1" lightimage="light.png" style="big"/>
    <PanelUI name="panel_outer"/>
    <FactoryOnly name="from_factory"/>
    <Include source="XML\Custom\row.xml"/>
  </VerticalLayout>)"));
    skin.Write("XML/Custom/panel.xml",
               R"(<HorizontalLayout name="panel_root"><KeyButton name="key_2"/></HorizontalLayout>)");
    skin.Write(
        "XML/Custom/row.xml",
        R"(<Window><Style name="late" value="text=&quot;x&quot;"/><Label name="row_label" style="late"/></Window>)");
    skin.Write("res.xml", R"(<Resources><Resource name="XML_MAIN" file="XML\main.xml"/></Resources>)");
    ASSERT_TRUE(skin.resources.LoadIndex());
    // A second registration under the same name returns false and the first one stays, so
    // from_factory is built as a Label and not a Button.
    ASSERT_TRUE(ui::ControlFactory::Register("FactoryOnly", [] { return std::make_unique<ui::Label>(); }));
    EXPECT_FALSE(ui::ControlFactory::Register("FactoryOnly", [] { return std::make_unique<ui::Button>(); }));

    ui::PaintManager manager;
    Callback callback(manager, skin.resources);
    ui::LayoutBuilder builder(manager, skin.resources);
    // This lets main.xml's <Window> size reach the manager, giving an initial size of 300,200.
    builder.SetApplyWindowAttributes(true);
    auto root = builder.Build("XML_MAIN", &callback);
    // The factory entry is removed before the ASSERT below, so a failed build cannot leave it
    // registered after an early return.
    ui::ControlFactory::Unregister("FactoryOnly");
    ASSERT_TRUE(root) << builder.GetError();
    manager.AttachRoot(std::move(root));

    auto* key = dynamic_cast<KeyButton*>(manager.FindControl("key_1"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->lightImage, "light.png");
    // Width 20 comes from the <Default> for the KeyButton class; height 40 and font 3 (size 30)
    // come from the "big" style.
    EXPECT_EQ(key->GetFixedWidth(), 20);   // class default
    EXPECT_EQ(key->GetFixedHeight(), 40);  // named style
    EXPECT_EQ(manager.GetFont(key->GetFont())->size, 30);
    // The sub-tree's root takes the element's attributes and holds the sub-layout's controls.
    ui::Control* panel = manager.FindControl("panel_outer");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetClass(), "HorizontalLayout");
    EXPECT_NE(ui::PaintManager::FindSubControl(panel, "key_2"), nullptr);
    EXPECT_EQ(manager.FindControl("from_factory")->GetClass(), "Label");
    // The "late" style is declared inside the included file and is already usable by the control
    // that follows it there.
    EXPECT_EQ(manager.FindControl("row_label")->GetText(), "x");
    EXPECT_EQ(manager.GetInitialSize(), (ui::Size{300, 200}));  // the included <Window> sets no size
    // The toolkit's own elements never reach the callback; the factory's only after it.
    EXPECT_EQ(callback.asked, (std::vector<std::string>{"KeyButton", "PanelUI", "KeyButton", "FactoryOnly"}));
}

TEST(UiBuilder, BrokenLayoutsFailWithFileAndLine) {
    struct Case {
        const char* what;
        std::string xml;
        std::string error;  // expected after the skin folder
    };
    const std::vector<Case> cases = {
        {"unknown element", "<Window>\n<VerticalLayout>\n  <Bogus/>\n</VerticalLayout></Window>",
         "bad.xml:3: unknown element <Bogus>"},
        {"unknown attribute", "<Window>\n\n<Label colour=\"#fff\"/></Window>",
         "bad.xml:3: unknown attribute 'colour' on <Label>"},
        {"bad number", "<Window><VerticalLayout>\n<Control width=\"wide\"/></VerticalLayout></Window>",
         "bad.xml:2: bad value 'wide' for 'width' on <Control>"},
        {"bad colour", "<Window>\n<Label bkcolor=\"red\"/></Window>",
         "bad.xml:2: bad value 'red' for 'bkcolor' on <Label>"},
        {"unknown style", "<Window>\n<Label style=\"nope\"/></Window>",
         "bad.xml:2: unknown style 'nope' on <Label>"},
        {"children of a plain control", "<Window>\n<Label>\n<Label/></Label></Window>",
         "bad.xml:3: <Label> cannot hold <Label>"},
        {"two roots", "<Window><Label/>\n<Label/></Window>",
         "bad.xml:2: a window has one root control; <Label> is a second"},
        {"malformed XML", "<Window>\n<Label name=\"a\">\n</Window>", "bad.xml:3: "},
        {"missing include",
         "<Window>\n<VerticalLayout><Include source=\"XML\\none.xml\"/></VerticalLayout></Window>",
         "XML/none.xml: cannot open the file"},
        {"include cycle", "<Window><VerticalLayout><Include source=\"bad.xml\"/></VerticalLayout></Window>",
         "bad.xml: layouts include each other too deeply (a cycle?)"},
        {"bad font", "<Window>\n<Font id=\"1\" name=\"Inter\" size=\"-3\"/><Label/></Window>",
         "bad.xml:2: bad value '-3' for 'size' on <Font>"},
        {"bad window size", "<Window size=\"800\">\n<Label/></Window>",
         "bad.xml:1: bad value '800' for 'size' on <Window>"},
    };
    // Each case gets a fresh skin folder, so one case's bad.xml cannot affect another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempSkin skin;
        skin.Write("bad.xml", c.xml);
        ui::PaintManager manager;
        ui::LayoutBuilder builder(manager, skin.resources);
        EXPECT_EQ(builder.Build("bad.xml"), nullptr);
        // rfind at position 0 checks only the start of the message; the "malformed XML" case can
        // pin just "bad.xml:3: " this way and leave the parser's wording open.
        EXPECT_EQ(builder.GetError().rfind(skin.Path(c.error), 0), 0u) << builder.GetError();
    }
    TempSkin skin;
    ui::PaintManager manager;
    ui::LayoutBuilder builder(manager, skin.resources);
    EXPECT_EQ(builder.Build("missing.xml"), nullptr);
    // When the top file itself is missing, the error has the path but no line number.
    EXPECT_EQ(builder.GetError(), skin.Path("missing.xml") + ": cannot open the file");
}

// The top file is valid, and the failure comes from the nested build for PanelUI.
TEST(UiBuilder, SubTreeErrorFromTheCallbackIsKept) {
    TempSkin skin;
    skin.Write("main.xml", "<Window><VerticalLayout><PanelUI/></VerticalLayout></Window>");
    skin.Write("XML/Custom/panel.xml", "<HorizontalLayout>\n<Wrong/></HorizontalLayout>");
    ui::PaintManager manager;
    Callback callback(manager, skin.resources);
    ui::LayoutBuilder builder(manager, skin.resources);
    EXPECT_EQ(builder.Build("main.xml", &callback), nullptr);
    EXPECT_EQ(builder.GetError(), skin.Path("XML/Custom/panel.xml") + ":2: unknown element <Wrong>");
}

}  // namespace
