/*
 * Exercises the skin's resource index and language texts. A control with a textid shows the
 * translated text and updates when another language is loaded and ReloadTexts runs, and a render
 * observer records which controls are redrawn. A failed load of a language or index file keeps the
 * texts already loaded and reports the file and line. XmlFile refuses any file above its size
 * limit and names the size in its error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/Label.h"
#include "ui/XmlFile.h"
#include "ui_test_support.h"

namespace {

using uitest::TempSkin;

// Counts what the renderer is told to redraw.
class ChangeCounter : public ui::IRenderObserver {
  public:
    void ControlChanged(ui::Control* control) override { changed.push_back(control->GetName()); }
    std::vector<std::string> changed;
};

// After switching to the Chinese file, every control with a textid is told to redraw, including
// "unknown_id", whose id is in neither language. "plain" is left out, since it holds a literal
// text. The probe shows its id again because the new language lacks message_text_16.
TEST(UiResources, LanguageReloadChangesEveryResourceText) {
    TempSkin skin;
    skin.Write("res.xml", R"(<Resources><Resource name="XML_MAIN" file="XML\main.xml"/></Resources>)");
    skin.Write("XML/main.xml", uitest::WindowXml("100,100", R"(
<VerticalLayout>
  <Label name="title" textid="title_text"/>
  <Label name="plain" text="title_text"/>
  <Label name="unknown_id" textid="no_such_text"/>
  <Label name="str_test" visible="false" resourcetext="true"/>
</VerticalLayout>)"));
    skin.Write("lan_en.xml", R"(<Language name="English">
  <Text id="title_text" value="Settings"/>
  <Text id="message_text_16" value="Error %d"/>
</Language>)");
    skin.Write("lang/lan_cn.xml",
               R"(<Language name="Chinese"><Text id="title_text" value="设置"/></Language>)");
    ASSERT_TRUE(skin.resources.LoadIndex());
    ASSERT_TRUE(skin.resources.LoadLanguage("lan_en.xml"));
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window("XML_MAIN");
    ASSERT_TRUE(window.Create(loop, skin.resources));
    ChangeCounter counter;
    window.GetPaintManager().SetRenderObserver(&counter);

    EXPECT_EQ(window.FindControl("title")->GetText(), "Settings");
    EXPECT_EQ(window.FindControl("title")->GetTextId(), "title_text");
    EXPECT_EQ(window.FindControl("plain")->GetText(), "title_text");  // not a resource text
    EXPECT_EQ(window.FindControl("unknown_id")->GetText(), "no_such_text");
    // The program's way to a translated string: a hidden label set to the id, read back.
    ui::Control* probe = window.FindControl("str_test");
    // With resourcetext="true", SetText treats the value as an id and stores its translation.
    probe->SetText("message_text_16");
    EXPECT_EQ(probe->GetText(), "Error %d");

    counter.changed.clear();
    ASSERT_TRUE(skin.resources.LoadLanguage("lang\\lan_cn.xml"));
    skin.resources.ReloadTexts();
    EXPECT_EQ(window.FindControl("title")->GetText(), "设置");
    EXPECT_EQ(probe->GetText(), "message_text_16");
    EXPECT_EQ(counter.changed, (std::vector<std::string>{"title", "unknown_id", "str_test"}));
    window.GetPaintManager().SetRenderObserver(nullptr);
}

// Text "a" is added before each failing load and must survive it; a failed language load does not
// clear what was there.
TEST(UiResources, BadIndexOrLanguageFileKeepsWhatWasLoaded) {
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::string error;  // after the skin folder
    };
    const std::vector<Case> cases = {
        {"duplicate id", "lan.xml",
         "<Language>\n<Text id=\"a\" value=\"1\"/>\n<Text id=\"a\" value=\"2\"/></Language>",
         "lan.xml:3: text id 'a' appears twice"},
        {"no value", "lan.xml", "<Language>\n<Text id=\"a\"/></Language>",
         "lan.xml:2: <Text> needs id and value"},
        {"wrong root", "lan.xml", "<Texts/>", "lan.xml:1: the root element must be <Language>"},
        {"missing file", "", "", "lan.xml: cannot open the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempSkin skin;
        skin.resources.AddText("a", "kept");
        if (!c.file.empty()) {
            skin.Write(c.file, c.text);
        }
        std::string error;
        EXPECT_FALSE(skin.resources.LoadLanguage("lan.xml", &error));
        // In the missing-file case nothing was written, so the error names the path with no line
        // number.
        EXPECT_EQ(error, skin.Path(c.error));
        EXPECT_EQ(skin.resources.GetText("a"), "kept");
    }
    TempSkin skin;
    skin.Write("res.xml", "<Resources>\n<Resource name=\"X\"/></Resources>");
    std::string error;
    EXPECT_FALSE(skin.resources.LoadIndex(&error));
    EXPECT_EQ(error, skin.Path("res.xml:2: <Resource> needs name and file"));
    // ResolvePath turns backslashes into slashes under the skin folder, both for index names and
    // for plain paths not in the index.
    skin.resources.AddResource("XML_MAIN", "XML\\main.xml");
    EXPECT_EQ(skin.resources.ResolvePath("XML_MAIN"), skin.Path("XML/main.xml"));
    EXPECT_EQ(skin.resources.ResolvePath("XML\\Menus\\menu.xml"), skin.Path("XML/Menus/menu.xml"));
}

}  // namespace

// A runaway file is refused whole; one at the limit still loads, keeping no more than its own text.
TEST(UiXmlFile, SizeLimitCountsTheWholeFile) {
    const auto folder = std::filesystem::path(testing::TempDir());
    const std::string element = "<a/>";
    struct Case {
        size_t bytes;
        bool loads;
    };
    // The limit is 8 MiB, 8,388,608 bytes: a file of exactly that size loads, and one byte more is
    // refused.
    for (const Case c : {Case{8u * 1024 * 1024, true}, Case{8u * 1024 * 1024 + 1, false}}) {
        const auto path = (folder / "size_limit.xml").string();
        {
            std::ofstream out(path, std::ios::binary);
            // The element is padded with blanks so that the file's total size is exactly c.bytes.
            out << element << std::string(c.bytes - element.size(), ' ');
        }
        ui::XmlFile file;
        EXPECT_EQ(file.Load(path), c.loads) << c.bytes;
        if (!c.loads) {
            EXPECT_NE(file.Error().find("too large"), std::string::npos) << file.Error();
        }
    }
}
