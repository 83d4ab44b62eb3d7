// The shipped skin folder as the program reads it: every layout builds, every image and text it names
// exists (in every language), and the main window has what the program finds by name.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/AboutWnd.h"
#include "app/MessageKeys.h"
#include "device/MouseKeys.h"
#include "devices/MouseKeyInfo.h"
#include "macro/KeyCodeTable.h"
#include "macro/KeyNames.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "panels/MpDevicePowerUI.h"
#include "platform/Folders.h"
#include "ui/Accessibility.h"
#include "ui/Attributes.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/LayoutBuilder.h"
#include "ui/List.h"
#include "ui/Menu.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/Slider.h"

namespace {

namespace fs = std::filesystem;

std::string SkinFolder() {
    return folders::DataFolder() + "skin/";
}

// Stands in for a control a window builds itself (its builder callback); the program's custom controls
// are the real ones.
class Placeholder : public ui::Container {
  public:
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override {
        const ui::AttrResult result = Container::SetAttribute(name, value);
        return result == ui::AttrResult::Unknown ? ui::AttrResult::Ok : result;
    }
};

class ProgramControls : public ui::IBuilderCallback {
  public:
    std::unique_ptr<ui::Control> CreateControl(std::string_view elementName) override {
        if (auto control = panels::CreateCustomControl(elementName)) {
            return control;
        }
        return std::make_unique<Placeholder>();
    }
};

class ShippedSkin : public ::testing::Test {
  protected:
    void SetUp() override {
        resources_.SetSkinFolder(SkinFolder());
        std::string error;
        ASSERT_TRUE(resources_.LoadIndex(&error)) << error;
        for (const auto& entry : fs::recursive_directory_iterator(SkinFolder())) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".xml" && name != "res.xml") {
                (name.starts_with("lan_") ? languages_ : layouts_).push_back(entry.path().string());
            }
        }
        ASSERT_GE(languages_.size(), 2u);
    }

    // A layout file as a window or a sub-tree builds it; nothing for the shared table a window imports.
    std::unique_ptr<ui::Control> Build(ui::PaintManager& manager, const std::string& file,
                                       std::string& error) {
        ui::LayoutBuilder builder(manager, resources_);
        builder.SetApplyWindowAttributes(true);
        auto root = builder.Build(file, &callback_);
        error = builder.GetError();
        return root;
    }

    ui::ResourceManager resources_;
    ProgramControls callback_;
    std::vector<std::string> layouts_;    // every other XML file of the skin: layouts, menus, tables
    std::vector<std::string> languages_;  // lan_*.xml
};

// The texts of a language file by id.
std::map<std::string, std::string> Texts(const std::string& file) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    std::map<std::string, std::string> texts;
    for (pugi::xml_node text : doc.document_element().children("Text")) {
        texts[text.attribute("id").value()] = text.attribute("value").value();
    }
    return texts;
}

// A repeated control's name: its prefix and index.
std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

bool IsImportedTable(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Window") {
        return false;
    }
    for (pugi::xml_node child : root.children()) {
        const std::string_view name = child.name();
        if (child.type() == pugi::node_element && name != "Font" && name != "Default" && name != "Style" &&
            name != "Import") {
            return false;
        }
    }
    return true;
}

TEST_F(ShippedSkin, EveryLayoutBuilds) {
    for (const std::string& file : layouts_) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str())) << file;
        const std::string_view root = doc.document_element().name();
        if (root == "Menu") {
            std::string error;
            EXPECT_TRUE(ui::Menu::Load(resources_, file, &error).has_value()) << error;
        } else if (root != "Resources" && !IsImportedTable(doc)) {
            // A sub-tree is built into a window that has the shared look already, as the program does.
            ui::PaintManager manager;
            std::string error;
            if (root != "Window") {
                ASSERT_NE(Build(manager, "XML_MAIN", error), nullptr) << error;
            }
            EXPECT_NE(Build(manager, file, error), nullptr) << error;
        }
    }
}

// A screen reader names every control a user operates, and every value shown, in every window and page of
// the skin (hidden ones too: they show later): its text, its tooltip or its "accname". Names the program
// sets at run time are not counted on: the layout gives one. Rows are the program's data, named by what
// it fills in.
TEST_F(ShippedSkin, EveryControlAUserOperatesHasAName) {
    std::string error;
    ASSERT_TRUE(resources_.LoadLanguage("lan_en.xml", &error)) << error;
    for (const std::string& file : layouts_) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str())) << file;
        const std::string_view root = doc.document_element().name();
        if (root == "Menu" || root == "Resources" || IsImportedTable(doc)) {
            continue;
        }
        ui::PaintManager manager;
        manager.SetResources(&resources_);
        if (root != "Window") {
            ASSERT_NE(Build(manager, "XML_MAIN", error), nullptr) << error;
        }
        auto tree = Build(manager, file, error);
        ASSERT_NE(tree, nullptr) << error;
        std::function<void(const ui::Control&)> check = [&](const ui::Control& control) {
            const ui::AccessRole role = ui::AccessRoleOf(control);
            if ((ui::IsOperable(role) || role == ui::AccessRole::ProgressBar) &&
                role != ui::AccessRole::ListItem && dynamic_cast<const Placeholder*>(&control) == nullptr) {
                EXPECT_NE(ui::AccessibleName(control), "")
                    << file << ": " << control.GetClass() << " '" << control.GetName() << "'";
            }
            if (const auto* container = dynamic_cast<const ui::Container*>(&control)) {
                for (int i = 0; i < container->GetCount(); ++i) {
                    check(*container->GetItemAt(i));
                }
            }
        };
        check(*tree);
    }
}

// Calls visit with every attribute list of a skin file and where it stands: each element's own, and the
// value of each <Style> and <Default>.
void ForEachAttributeList(const std::string& file,
                          const std::function<void(const ui::AttributeList&, const std::string&)>& visit) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str())) << file;
    struct Walker : pugi::xml_tree_walker {
        std::function<void(const pugi::xml_node&)> visit;
        bool for_each(pugi::xml_node& node) override {
            visit(node);
            return true;
        }
    } walker;
    walker.visit = [&](const pugi::xml_node& node) {
        if (node.type() != pugi::node_element) {
            return;
        }
        const std::string where = file + ": <" + node.name() + ">";
        const std::string_view element = node.name();
        if (element == "Style" || element == "Default") {
            auto list = ui::attr::ParseList(node.attribute("value").value());
            ASSERT_TRUE(list.has_value()) << where;
            visit(*list, where + " " + node.attribute("name").value());
            return;
        }
        ui::AttributeList attributes;
        for (pugi::xml_attribute a : node.attributes()) {
            attributes.emplace_back(a.name(), a.value());
        }
        visit(attributes, where);
    };
    doc.traverse(walker);
}

// The text ids an attribute list shows: its textid and accname, and its tooltip where the text is a
// resource text.
std::vector<std::string> TextIdsOf(const ui::AttributeList& attributes) {
    bool resourceText = false;
    for (const auto& [name, value] : attributes) {
        resourceText |= name == "textid" || (name == "resourcetext" && ui::attr::Bool(value) == true);
    }
    std::vector<std::string> ids;
    for (const auto& [name, value] : attributes) {
        if (name == "textid" || name == "accname" || (name == "tooltip" && resourceText)) {
            ids.push_back(value);
        }
    }
    return ids;
}

TEST_F(ShippedSkin, EveryImageAndTextItNamesExists) {
    std::vector<std::map<std::string, std::string>> languages;
    for (const std::string& file : languages_) {
        std::string error;
        EXPECT_TRUE(resources_.LoadLanguage(file, &error)) << error;
        languages.push_back(Texts(file));
    }
    auto checkText = [&](const std::string& id, const std::string& where) {
        for (size_t i = 0; i < languages.size(); ++i) {
            EXPECT_TRUE(languages[i].count(id))
                << where << ": text '" << id << "' missing in " << languages_[i];
        }
    };
    // An image value is a skin-relative file, or a description whose file='...' names it.
    auto checkImage = [&](std::string value, const std::string& where) {
        if (auto at = value.find("file='"); at != std::string::npos) {
            value = value.substr(at + 6, value.find('\'', at + 6) - at - 6);
        }
        EXPECT_TRUE(fs::is_regular_file(resources_.ResolvePath(value)))
            << where << ": image '" << value << "'";
    };
    for (const std::string& file : layouts_) {
        ForEachAttributeList(file, [&](const ui::AttributeList& attributes, const std::string& where) {
            for (const auto& [name, value] : attributes) {
                if ((name.ends_with("image") || name == "icon") && !value.empty()) {
                    checkImage(value, where);
                }
            }
            for (const std::string& id : TextIdsOf(attributes)) {
                checkText(id, where);
            }
        });
    }
}

// Every text id the program can show has a text in every language, whoever names it: the layouts and
// menus, the name of every key code (by the general rules and by the mouse's own), the macro event and
// mouse key tables, and the ids the program's code hands the language.
TEST_F(ShippedSkin, EveryTextIdTheProgramShowsIsInEveryLanguage) {
    std::map<std::string, std::string> used;  // id, and the first place that uses it
    for (const std::string& file : layouts_) {
        ForEachAttributeList(file, [&](const ui::AttributeList& attributes, const std::string& where) {
            for (const std::string& id : TextIdsOf(attributes)) {
                used.emplace(id, where);
            }
        });
    }
    const keycodes::Translate untranslated = [](std::string_view) { return std::string(); };
    for (const auto rules : {keycodes::KeyNameRules::General, keycodes::KeyNameRules::Mouse}) {
        for (int type = 0; type < 256; ++type) {
            for (int p1 = 0; p1 < 256; ++p1) {
                for (int p2 = 0; p2 < 256; ++p2) {
                    const KeyCode code{static_cast<uint8_t>(type), static_cast<uint8_t>(p1),
                                       static_cast<uint8_t>(p2)};
                    if (auto name = keycodes::KeyCodeDisplayName(code, {}, untranslated, rules)) {
                        for (const std::string_view id : name->textIds) {
                            used.emplace(
                                id, fmt::format("the name of key code {:02x} {:02x} {:02x}", type, p1, p2));
                        }
                    }
                }
            }
        }
    }
    for (const auto& row : keycodes::MouseEventTable()) {
        used.emplace(row.textId, "the mouse event table");
    }
    for (const auto& key : MouseKeyTable()) {
        if (!key.nameId.empty()) {
            used.emplace(key.nameId, "the mouse key table");
        }
    }
    for (const char* id : app::kMessageKeys) {
        used.emplace(id, "a message box");
    }
    for (const char* id : {MouseKeyInfo::kLightSetTextId, MouseKeyInfo::kOverallLightSetTextId}) {
        used.emplace(id, "the mouse's logo button");
    }
    used.emplace(CAboutWnd::kVersionTextId, "the About window");
    for (const std::string_view id : CMpDevicePowerUI::PhoneTextIds()) {
        used.emplace(id, "the power panel");
    }
    for (int kind = 0; kind < 8; ++kind) {
        for (int variant = 0; variant < 3; ++variant) {
            if (const std::string id = panels::DeviceNameTextId(kind, variant); !id.empty()) {
                used.emplace(id, "a device entry");
            }
        }
    }
    for (const std::string& file : languages_) {
        const auto texts = Texts(file);
        for (const auto& [id, where] : used) {
            EXPECT_TRUE(texts.count(id)) << where << ": text '" << id << "' missing in " << file;
        }
    }
}

TEST_F(ShippedSkin, EveryLanguageTranslatesTheSameTexts) {
    const auto first = Texts(languages_.front());
    for (size_t i = 1; i < languages_.size(); ++i) {
        const auto other = Texts(languages_[i]);
        for (const auto& [id, text] : first) {
            EXPECT_TRUE(other.count(id))
                << id << " of " << languages_.front() << " missing in " << languages_[i];
        }
        for (const auto& [id, text] : other) {
            EXPECT_TRUE(first.count(id))
                << id << " of " << languages_[i] << " missing in " << languages_.front();
        }
    }
}

// The sub-layouts the program builds for every device entry: each holds the names its code looks up.
TEST_F(ShippedSkin, TheDeviceListLayoutsHoldWhatTheirCodeFinds) {
    struct Case {
        const char* file;
        const char* rootClass;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"XML\\CustomControlXML\\DeviceOption.xml",
         "DeviceOption",
         {"device_select", "synchro_device_select", "device_select_name"}},
        {"XML\\CustomControlXML\\MpDevicePower.xml",
         "",  // built by the program's own control, a placeholder here
         {"device_power_Layout", "device_power_value", "device_wuxian_logo", "device_Power_progress",
          "device_power_status", "device_phone_type"}},
    };
    for (const Case& c : cases) {
        // Built into the main window, which has the shared look.
        ui::PaintManager manager;
        std::string error;
        ASSERT_NE(Build(manager, "XML_MAIN", error), nullptr) << error;
        manager.AttachRoot(Build(manager, c.file, error));
        ASSERT_NE(manager.GetRoot(), nullptr) << c.file << ": " << error;
        if (*c.rootClass != '\0') {
            EXPECT_EQ(manager.GetRoot()->GetClass(), c.rootClass) << c.file;
        }
        for (const char* name : c.names) {
            EXPECT_NE(manager.FindControl(name), nullptr) << c.file << ": " << name;
        }
    }
    // The images the power panel and the resolution sliders are given by name.
    for (const char* name :
         {"power/powered.png", "power/powering.png", "power/wuxian_powering.png", "power/power.png",
          "power/Phone_type_iphone.png", "power/Phone_type_samsung.png", "power/Phone_type_other.png",
          "power/Phone_type_no_device.png", "Control/SliderBar_BK1.png", "Control/SliderBar1_Thumb.png",
          "Control/SliderBar_BK3.png", "Control/SliderBar2_Thumb.png"}) {
        EXPECT_TRUE(fs::is_regular_file(resources_.ResolvePath(name))) << name;
    }
}

bool IsInside(const ui::Control* control, const ui::Control* ancestor) {
    for (const ui::Control* c = control; c != nullptr; c = c->GetParent()) {
        if (c == ancestor) {
            return true;
        }
    }
    return false;
}

// The mouse page as the mouse finds its controls: the picture with every key and light on the drawing,
// five resolution stages whose checks stay usable while their stage is off, five polling rates, the
// pointer controls, the settings pages and the function pages the profile tabs choose.
TEST_F(ShippedSkin, TheMousePageHoldsWhatTheMouseFinds) {
    ui::PaintManager manager;
    std::string error;
    manager.AttachRoot(Build(manager, "XML\\DeviceXml\\mousedevice.xml", error));
    ASSERT_NE(manager.GetRoot(), nullptr) << error;
    manager.SetClientSize({544, 491});  // the page's room in the main window
    manager.UpdateLayout();
    auto find = [&](const std::string& name) { return manager.FindControl(name); };

    const ui::Control* settings = find("mouse_device_seting_layout");
    ASSERT_NE(settings, nullptr);
    for (const char* name :
         {"DeviceProfileItem", "mouse_option_layout", "device_function_switch", "default_btn"}) {
        EXPECT_TRUE(IsInside(find(name), settings)) << name;
    }
    EXPECT_NE(dynamic_cast<ui::Button*>(find("default_btn")), nullptr);
    EXPECT_NE(dynamic_cast<ui::List*>(find("device_setkeyinfo_list")), nullptr);
    for (const char* name : {"device_tishi_info", "text_test"}) {
        EXPECT_NE(find(name), nullptr) << name;
    }
    auto* functions = dynamic_cast<ui::TabLayout*>(find("device_function_switch"));
    auto* keyFunctions = dynamic_cast<ui::TabLayout*>(find("device_key_function_switch"));
    ASSERT_NE(functions, nullptr);
    ASSERT_NE(keyFunctions, nullptr);
    EXPECT_EQ(functions->GetCount(), 4);  // light and keys, macros, pointer, system
    EXPECT_EQ(keyFunctions->GetCount(), 3);
    // The key list's rows, which the mouse makes with these styles, fit the list.
    int rowWidth = 0;
    for (const char* style : {"mouse_keyinfo_name", "mouse_keyinfo_value"}) {
        const ui::AttributeList* attributes = manager.GetStyle(style);
        ASSERT_NE(attributes, nullptr) << style;
        for (const auto& [name, value] : *attributes) {
            rowWidth += name == "width" ? ui::attr::Int(value).value_or(0) : 0;
        }
    }
    EXPECT_GT(rowWidth, 0);
    functions->SelectItem(0);  // the page of the list
    keyFunctions->SelectItem(1);
    manager.UpdateLayout();
    EXPECT_LE(rowWidth, find("device_setkeyinfo_list")->GetPos().w);

    // One picture; every key and light button lies on it.
    const ui::Control* picture = nullptr;
    std::function<void(const ui::Control*)> visit = [&](const ui::Control* control) {
        if (control->GetClass() == "SelectPanel") {
            EXPECT_EQ(picture, nullptr) << "a second picture: " << control->GetName();
            picture = control;
        }
        if (auto* container = dynamic_cast<const ui::Container*>(control)) {
            for (int i = 0; i < container->GetCount(); ++i) {
                visit(container->GetItemAt(i));
            }
        }
    };
    visit(manager.GetRoot());
    ASSERT_NE(picture, nullptr);
    std::vector<std::string> buttons = {"logo"};
    for (int n = 0; n < 8; ++n) {
        buttons.push_back(Numbered("key_", n));
    }
    for (int n = 0; n < 7; ++n) {
        buttons.push_back(Numbered("light_", n));
    }
    const ui::Rect area = picture->GetPos();
    for (const std::string& name : buttons) {
        const ui::Control* button = find(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->GetClass(), "DeviceKeyButton") << name;
        EXPECT_EQ(button->GetParent(), picture) << name;
        const ui::Rect r = button->GetPos();
        EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w &&
                    r.y + r.h <= area.y + area.h)
            << name << " lies off the picture";
    }

    // Exactly five stages. A stage's check sits outside the layout the stage switches off, or an
    // unchecked stage could never be switched on again.
    for (int n = 0; n < 6; ++n) {
        const ui::Control* layout = find(Numbered("DPI_layout_", n));
        auto* check = dynamic_cast<ui::Option*>(find(Numbered("DPI_enable_check_", n)));
        auto* slider = dynamic_cast<ui::Slider*>(find(Numbered("DPI_slider_", n)));
        auto* edit = dynamic_cast<ui::Edit*>(find(Numbered("DPI_edit_", n)));
        if (n == 5) {
            EXPECT_TRUE(layout == nullptr && check == nullptr && slider == nullptr && edit == nullptr);
            break;
        }
        ASSERT_TRUE(layout != nullptr && check != nullptr && slider != nullptr && edit != nullptr)
            << "stage " << n;
        EXPECT_FALSE(IsInside(check, layout)) << "stage " << n;
        EXPECT_TRUE(IsInside(slider, layout) && IsInside(edit, layout)) << "stage " << n;
        EXPECT_EQ(slider->GetMaxValue() - slider->GetMinValue(), 91) << "stage " << n;
    }

    // Five polling rates in one group, one of them chosen.
    int chosen = 0;
    std::set<std::string> groups;
    for (int n = 0; n < 5; ++n) {
        auto* option = dynamic_cast<ui::Option*>(find(Numbered("polling_rate_option_", n)));
        ASSERT_NE(option, nullptr) << n;
        chosen += option->IsSelected() ? 1 : 0;
        groups.insert(option->GetGroup());
    }
    EXPECT_EQ(find("polling_rate_option_5"), nullptr);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(groups.size(), 1u);

    for (const char* name : {"pointer_speed_slider", "scroll_speed_slider", "double_click_slider"}) {
        EXPECT_NE(dynamic_cast<ui::Slider*>(find(name)), nullptr) << name;
    }
    for (const char* name : {"pointer_precision_check", "scrolls_page_check"}) {
        EXPECT_NE(dynamic_cast<ui::Option*>(find(name)), nullptr) << name;
    }

    // The settings page buttons are the options of their row, named with their page number.
    auto* options = dynamic_cast<ui::Container*>(find("mouse_option_layout"));
    ASSERT_NE(options, nullptr);
    ASSERT_GT(options->GetCount(), 0);
    for (int i = 0; i < options->GetCount(); ++i) {
        const ui::Control* option = options->GetItemAt(i);
        EXPECT_NE(dynamic_cast<const ui::Option*>(option), nullptr);
        EXPECT_EQ(option->GetName(), Numbered("mouse_device_seting_option_", i));
    }
}

// The names the program finds in the main window, and the title buttons it shows: the ones with an action.
TEST_F(ShippedSkin, TheMainWindowHasWhatTheProgramFinds) {
    ui::PaintManager manager;
    std::string error;
    manager.AttachRoot(Build(manager, "XML_MAIN", error));
    ASSERT_NE(manager.GetRoot(), nullptr) << error;
    EXPECT_EQ(manager.GetInitialSize(), (ui::Size{800, 572}));
    EXPECT_EQ(manager.GetRoot()->GetName(), "root");
    const std::map<std::string, bool> titleButtons = {
        {"closebtn", true},     {"minbtn", true},    {"skinbtn", true},
        {"setbtn", true},       {"maxbtn", false},   {"restorebtn", false},
        {"gamemodebtn", false}, {"cloudbtn", false}, {"smarteyesbtn", false}};
    for (const auto& [name, shown] : titleButtons) {
        const ui::Control* button = manager.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->GetClass(), "Button") << name;
        EXPECT_EQ(button->IsVisible(), shown) << name;
    }
    EXPECT_NE(dynamic_cast<ui::TabLayout*>(manager.FindControl("device_switch")), nullptr);
    EXPECT_NE(dynamic_cast<ui::TabLayout*>(manager.FindControl("device_power_switch")), nullptr);
    EXPECT_NE(dynamic_cast<ui::VerticalLayout*>(manager.FindControl("device_select_layout")), nullptr);
    for (const char* name : {"device_select_prev", "device_select_next", "No_device_Link", "str_test"}) {
        EXPECT_NE(manager.FindControl(name), nullptr) << name;
    }

    std::vector<std::string> items;
    auto menu = ui::Menu::Load(resources_, "menu.xml", &error);
    ASSERT_TRUE(menu.has_value()) << error;
    for (const ui::MenuItem& item : menu->GetItems()) {
        items.push_back(item.separator ? "-" : item.name);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"about_menu", "setwnd_menu", "-", "exit"}));
}

}  // namespace
