/*
 * Reads a popup menu from a skin XML file. Load resolves the file, requires a single <Menu> root,
 * and hands it to MenuReader: ReadLook takes the root's attributes into the MenuLook, and
 * ReadItems turns <MenuElement> and <MenuSeparator> children into the item tree, recursing into
 * each element for its submenu. Any unknown element or attribute, or any bad value, stops reading.
 * The reader keeps the first error with its file location, which Load passes back. Item texts are
 * translated while reading, and FindItem searches the finished tree depth first.
 */
#include "ui/Menu.h"

#include <pugixml.hpp>

#include "ui/Attributes.h"
#include "ui/ResourceManager.h"
#include "ui/XmlFile.h"

namespace ui {
namespace {

// The root's items are at depth 0, and ReadItems is entered for every <MenuElement>, even a leaf,
// so an element at the 17th level fails the load.
constexpr int kMaxDepth = 16;  // submenus nest a few levels; a runaway file stops here

std::string Quote(std::string_view text) {
    return "'" + std::string(text) + "'";
}

class MenuReader {
  public:
    MenuReader(const ResourceManager& resources, const XmlFile& file) : resources_(resources), file_(file) {}

    // Each root attribute is either a colour, the font name, or one of three non-negative
    // integers; the first unknown attribute or bad value stops reading.
    bool ReadLook(const pugi::xml_node& node, MenuLook& look) {
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string_view name = a.name();
            const std::string_view value = a.value();
            uint32_t* colour = ColourSlot(look, name);
            bool ok = true;
            if (colour != nullptr) {
                const auto parsed = attr::Color(value);
                ok = parsed.has_value();
                *colour = parsed.value_or(0);
            } else if (name == "fontname") {
                look.fontName = value;
            } else if (name == "fontsize" || name == "itemheight" || name == "minwidth") {
                const auto parsed = attr::Int(value);
                ok = parsed.has_value() && *parsed >= 0;
                (name == "fontsize"     ? look.fontSize
                 : name == "itemheight" ? look.itemHeight
                                        : look.minWidth) = parsed.value_or(0);
            } else {
                return Fail(node, "unknown attribute " + Quote(name) + " on <Menu>");
            }
            if (!ok) {
                return Fail(node, "bad value " + Quote(value) + " for " + Quote(name) + " on <Menu>");
            }
        }
        return true;
    }

    bool ReadItems(const pugi::xml_node& parent, std::vector<MenuItem>& items, int depth) {
        if (depth > kMaxDepth) {
            return Fail(parent, "menus nest too deeply");
        }
        for (pugi::xml_node child : parent.children()) {
            // Text and comment nodes between elements are skipped.
            if (child.type() != pugi::node_element) {
                continue;
            }
            const std::string_view element = child.name();
            MenuItem item;
            if (element == "MenuSeparator") {
                // A separator must be an empty element.
                if (child.first_attribute() || child.first_child()) {
                    return Fail(child, "<MenuSeparator> takes no attributes or children");
                }
                item.separator = true;
            } else if (element == "MenuElement") {
                // The element's own attributes are read first, then its child elements become its
                // submenu.
                if (!ReadItem(child, item) || !ReadItems(child, item.children, depth + 1)) {
                    return false;
                }
            } else {
                return Fail(child, "unknown element <" + std::string(element) + ">");
            }
            // An item is added only after it and its whole submenu were read.
            items.push_back(std::move(item));
        }
        return true;
    }

    const std::string& Error() const { return error_; }

  private:
    static uint32_t* ColourSlot(MenuLook& look, std::string_view name) {
        if (name == "bkcolor")
            return &look.bkColor;
        if (name == "textcolor")
            return &look.textColor;
        if (name == "hotbkcolor")
            return &look.hotBkColor;
        if (name == "hottextcolor")
            return &look.hotTextColor;
        if (name == "disabledtextcolor")
            return &look.disabledTextColor;
        if (name == "bordercolor")
            return &look.borderColor;
        if (name == "separatorcolor")
            return &look.separatorColor;
        return nullptr;
    }

    bool ReadItem(const pugi::xml_node& node, MenuItem& item) {
        bool hasText = false;
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string_view name = a.name();
            const std::string_view value = a.value();
            if (name == "name") {
                item.name = value;
            } else if (name == "text") {
                item.text = value;
                hasText = true;
            } else if (name == "textid") {
                item.textId = value;
            } else if (name == "userdata") {
                item.userData = value;
            } else if (name == "icon") {
                // An empty icon stays empty, meaning no image; any other value is stored as a
                // resolved path.
                item.icon = value.empty() ? std::string() : resources_.ResolvePath(value);
            } else if (name == "enabled" || name == "visible") {
                const auto flag = attr::Bool(value);
                if (!flag) {
                    return Fail(node,
                                "bad value " + Quote(value) + " for " + Quote(name) + " on <MenuElement>");
                }
                (name == "enabled" ? item.enabled : item.visible) = *flag;
            } else {
                return Fail(node, "unknown attribute " + Quote(name) + " on <MenuElement>");
            }
        }
        // A text attribute wins over textid whatever their order; otherwise the translation is
        // looked up by textId and name, falling back to textId itself, so textid="open" with no
        // translation shows "open".
        if (!hasText && !item.textId.empty()) {
            item.text = resources_.Translate(item.textId, item.name).value_or(item.textId);
        }
        return true;
    }

    bool Fail(const pugi::xml_node& node, const std::string& message) {
        // Only the first failure is recorded, so the message names the node where reading first
        // stopped rather than an outer one.
        if (error_.empty()) {
            error_ = file_.Where(node) + ": " + message;
        }
        return false;
    }

    const ResourceManager& resources_;
    const XmlFile& file_;
    std::string error_;
};

// Preorder search: an item is checked before its submenu, and the submenu before the item's later
// siblings. Separators never match by name.
MenuItem* Find(std::vector<MenuItem>& items, std::string_view name) {
    for (MenuItem& item : items) {
        if (!item.separator && item.name == name) {
            return &item;
        }
        if (MenuItem* found = Find(item.children, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Menu> Menu::Load(ResourceManager& resources, std::string_view file, std::string* error) {
    // The error text is optional; a null pointer just drops it.
    auto fail = [&](std::string message) -> std::optional<Menu> {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return std::nullopt;
    };
    XmlFile xml;
    if (!xml.Load(resources.ResolvePath(file))) {
        return fail(xml.Error());
    }
    const pugi::xml_node root = xml.Document().document_element();
    // document_element is the first element of the file, so any other root element is rejected
    // here.
    if (std::string_view(root.name()) != "Menu") {
        return fail(xml.Where(root) + ": a menu file holds one <Menu>, not <" + root.name() + ">");
    }
    Menu menu;
    MenuReader reader(resources, xml);
    if (!reader.ReadLook(root, menu.look_) || !reader.ReadItems(root, menu.items_, 0)) {
        return fail(reader.Error());
    }
    return menu;
}

MenuItem* Menu::FindItem(std::string_view name) {
    return Find(items_, name);
}

const MenuItem* Menu::FindItem(std::string_view name) const {
    // The non-const overload only searches and changes nothing, so calling it through const_cast
    // leaves this const menu unmodified.
    return const_cast<Menu*>(this)->FindItem(name);
}

}  // namespace ui
