// The shipped skin folder as the program reads it: every layout builds, every image and text it names
// exists (in every language), and the main window has what the program finds by name.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panels/CustomControls.h"
#include "platform/Folders.h"
#include "ui/Attributes.h"
#include "ui/Container.h"
#include "ui/LayoutBuilder.h"
#include "ui/Menu.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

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
    auto checkAttributes = [&](const ui::AttributeList& attributes, const std::string& where) {
        bool resourceText = false;
        for (const auto& [name, value] : attributes) {
            resourceText |= name == "textid" || (name == "resourcetext" && ui::attr::Bool(value) == true);
        }
        for (const auto& [name, value] : attributes) {
            if ((name.ends_with("image") || name == "icon") && !value.empty()) {
                checkImage(value, where);
            } else if (name == "textid" || (name == "tooltip" && resourceText)) {
                checkText(value, where);
            }
        }
    };
    for (const std::string& file : layouts_) {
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
                checkAttributes(*list, where + " " + node.attribute("name").value());
                return;
            }
            ui::AttributeList attributes;
            for (pugi::xml_attribute a : node.attributes()) {
                attributes.emplace_back(a.name(), a.value());
            }
            checkAttributes(attributes, where);
        };
        doc.traverse(walker);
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
    for (const char* name : {"device_select_prev", "device_select_next", "No_device_Link"}) {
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
