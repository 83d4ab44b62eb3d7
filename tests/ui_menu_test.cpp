// Menu files of the skin: items, separators, submenus, translated texts, the look, and errors that name
// the file and line.
#include <gtest/gtest.h>

#include "ui/Menu.h"
#include "ui_test_support.h"

namespace {

using uitest::TempSkin;

// Separators show as "|"; every other item shows as name=text, which makes the order and
// translation of a level easy to compare.
std::vector<std::string> Names(const std::vector<ui::MenuItem>& items) {
    std::vector<std::string> names;
    for (const ui::MenuItem& item : items) {
        names.push_back(item.separator ? "|" : item.name + "=" + item.text);
    }
    return names;
}

// The menu loads both by file name and by its index name MENU_TRAY. An item with both text and
// textid keeps its text, and an unknown textid shows the id itself. A backslash in the icon path
// becomes a slash under the skin folder. Colours are accepted in #RRGGBB, #AARRGGBB and 0x forms,
// and the six-digit form gets an opaque alpha. hotTextColor, which is not set, reads 0.
TEST(UiMenu, LoadsItemsSeparatorsSubmenusAndTranslatedTexts) {
    TempSkin skin;
    skin.Write("res.xml", R"(<Resources><Resource name="MENU_TRAY" file="menu.xml"/></Resources>)");
    skin.Write("lan_en.xml", R"(<Language name="English">
  <Text id="about_menu" value="About"/>
  <Text id="exit" value="Exit"/>
</Language>)");
    skin.Write("menu.xml", R"(<Menu bkcolor="#1B1F29" textcolor="#E6E8EE" hotbkcolor="#FF0099FF"
      bordercolor="0xFF2A3040" fontname="Inter" fontsize="14" itemheight="28">
  <MenuElement name="about_menu" textid="about_menu" icon="images\about.svg"/>
  <MenuElement name="plain" text="Plain text" textid="about_menu" userdata="7" enabled="false"/>
  <MenuElement name="untranslated" textid="no_such_text" visible="0"/>
  <MenuSeparator/>
  <MenuElement name="more" text="More">
    <MenuElement name="left_click" text="Left click" userdata="x"/>
    <MenuSeparator/>
    <MenuElement name="deeper" text="Deeper"><MenuElement name="deepest" text="Deepest"/></MenuElement>
  </MenuElement>
  <MenuElement name="exit" textid="exit"/>
</Menu>)");
    ASSERT_TRUE(skin.resources.LoadIndex());
    ASSERT_TRUE(skin.resources.LoadLanguage("lan_en.xml"));

    for (const char* file : {"menu.xml", "MENU_TRAY"}) {
        SCOPED_TRACE(file);
        std::string error;
        auto menu = ui::Menu::Load(skin.resources, file, &error);
        ASSERT_TRUE(menu) << error;
        EXPECT_EQ(Names(menu->GetItems()),
                  (std::vector<std::string>{"about_menu=About", "plain=Plain text",
                                            "untranslated=no_such_text", "|", "more=More", "exit=Exit"}));
        const ui::MenuItem& about = menu->GetItems()[0];
        EXPECT_EQ(about.textId, "about_menu");
        EXPECT_EQ(about.icon, skin.Path("images/about.svg"));
        EXPECT_TRUE(about.enabled && about.visible && !about.IsSubmenu());
        const ui::MenuItem& plain = menu->GetItems()[1];
        EXPECT_EQ(plain.userData, "7");
        EXPECT_FALSE(plain.enabled);
        EXPECT_FALSE(menu->GetItems()[2].visible);

        const ui::MenuItem& more = menu->GetItems()[4];
        ASSERT_TRUE(more.IsSubmenu());
        EXPECT_EQ(Names(more.children),
                  (std::vector<std::string>{"left_click=Left click", "|", "deeper=Deeper"}));
        // FindItem searches submenus too: "deepest" is two levels down, and an unknown name gives
        // null.
        ASSERT_NE(menu->FindItem("deepest"), nullptr);
        EXPECT_EQ(menu->FindItem("deepest")->text, "Deepest");
        EXPECT_EQ(menu->FindItem("left_click")->userData, "x");
        EXPECT_EQ(menu->FindItem("nothing"), nullptr);

        const ui::MenuLook& look = menu->GetLook();
        EXPECT_EQ(look.bkColor, 0xFF1B1F29u);
        EXPECT_EQ(look.textColor, 0xFFE6E8EEu);
        EXPECT_EQ(look.hotBkColor, 0xFF0099FFu);
        EXPECT_EQ(look.borderColor, 0xFF2A3040u);
        EXPECT_EQ(look.hotTextColor, 0u);
        EXPECT_EQ(look.fontName, "Inter");
        EXPECT_EQ(look.fontSize, 14);
        EXPECT_EQ(look.itemHeight, 28);
    }
}

TEST(UiMenu, BrokenFilesAreErrorsNamingFileAndLine) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file at all
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"missing file", nullptr, "menu.xml: cannot open the file"},
        {"malformed", "<Menu>\n<MenuElement name=\"a\">\n</Menu>", "menu.xml:3: "},
        {"wrong root", "<Window/>", "menu.xml:1: a menu file holds one <Menu>, not <Window>"},
        {"unknown element", "<Menu>\n  <MenuElement name=\"a\"/>\n  <MenuItem name=\"b\"/>\n</Menu>",
         "menu.xml:3: unknown element <MenuItem>"},
        {"unknown element in a submenu",
         "<Menu>\n<MenuElement name=\"a\">\n<Lable/>\n</MenuElement>\n</Menu>",
         "menu.xml:3: unknown element <Lable>"},
        {"unknown item attribute", "<Menu>\n<MenuElement name=\"a\" colour=\"red\"/>\n</Menu>",
         "menu.xml:2: unknown attribute 'colour' on <MenuElement>"},
        {"bad flag", "<Menu>\n\n<MenuElement name=\"a\" enabled=\"maybe\"/>\n</Menu>",
         "menu.xml:3: bad value 'maybe' for 'enabled' on <MenuElement>"},
        {"bad colour", "<Menu bkcolor=\"dark\"/>", "menu.xml:1: bad value 'dark' for 'bkcolor' on <Menu>"},
        {"unknown look attribute", "<Menu shadow=\"1\"/>",
         "menu.xml:1: unknown attribute 'shadow' on <Menu>"},
        {"separator with attributes", "<Menu>\n<MenuSeparator name=\"s\"/>\n</Menu>",
         "menu.xml:2: <MenuSeparator> takes no attributes or children"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempSkin skin;
        if (c.text != nullptr) {
            skin.Write("menu.xml", c.text);
        }
        std::string error;
        EXPECT_FALSE(ui::Menu::Load(skin.resources, "menu.xml", &error));
        EXPECT_EQ(error.rfind(skin.Path(c.expected), 0), 0u) << error;
    }
}

// Forty nested MenuElements are refused, so the bound on menu depth lies below that.
TEST(UiMenu, NestingIsBounded) {
    TempSkin skin;
    std::string text = "<Menu>";
    for (int i = 0; i < 40; ++i) {
        text += "<MenuElement name=\"n\">";
    }
    for (int i = 0; i < 40; ++i) {
        text += "</MenuElement>";
    }
    skin.Write("menu.xml", text + "</Menu>");
    std::string error;
    EXPECT_FALSE(ui::Menu::Load(skin.resources, "menu.xml", &error));
    EXPECT_NE(error.find("menus nest too deeply"), std::string::npos) << error;
}

}  // namespace
